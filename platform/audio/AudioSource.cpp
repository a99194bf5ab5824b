/*
 * Keeps a component's sound settings locally and mirrors them into a mixer source that exists only
 * between OnAttach and OnDetach. Setters store the value at any time and forward it only while
 * there is a source; OnAttach replays what was stored. Play and Stop do nothing while detached.
 */
#include "platform/audio/AudioSource.h"

namespace eng {

Mixer& Audio::mixer() {
  static Mixer m;
  return m;
}

void Audio::PlayClipAtPoint(const ClipPtr& clip, Vec3, float volume) {
  if (clip) mixer().PlayOneShot(clip, volume);
}

AudioSource::~AudioSource() {
  if (hasId_) Audio::mixer().DestroySource(id_);
}

void AudioSource::OnAttach() {
  if (hasId_) return;
  Mixer& m = Audio::mixer();
  id_ = m.CreateSource();
  hasId_ = true;
  m.SetClip(id_, clip_);
  m.SetVolume(id_, volume_);
  m.SetMute(id_, mute_);
  m.SetLoop(id_, loop_);
  // Has to come last: SetClip stops the source, and Play takes its starting gain and looping from
  // the settings above.
  if (playOnCreate && clip_) m.Play(id_);
}

void AudioSource::OnDetach() {
  if (!hasId_) return;
  Audio::mixer().DestroySource(id_);
  hasId_ = false;
}

void AudioSource::SetClip(ClipPtr clip) {
  clip_ = std::move(clip);
  if (hasId_) Audio::mixer().SetClip(id_, clip_);
}
void AudioSource::SetVolume(float v) {
  volume_ = v < 0 ? 0 : (v > 1 ? 1 : v);
  if (hasId_) Audio::mixer().SetVolume(id_, volume_);
}
void AudioSource::SetMute(bool m) {
  mute_ = m;
  if (hasId_) Audio::mixer().SetMute(id_, m);
}
void AudioSource::SetLoop(bool l) {
  loop_ = l;
  if (hasId_) Audio::mixer().SetLoop(id_, l);
}
void AudioSource::Play() {
  if (hasId_ && clip_) Audio::mixer().Play(id_);
}
void AudioSource::Stop() {
  if (hasId_) Audio::mixer().Stop(id_);
}
bool AudioSource::isPlaying() const { return hasId_ && Audio::mixer().IsPlaying(id_); }

}  // namespace eng
