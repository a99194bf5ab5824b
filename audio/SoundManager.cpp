/*
 * Plays the game's sounds through three separate players. SoundManager asks GameManager for the
 * player's settings at each call, while Sound and Music store their own switches and apply them to
 * their audio sources. The first SoundManager stays across scene loads and later ones remove
 * themselves; for Sound and Music the newest object takes over the shared handle.
 */
#include "audio/SoundManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "state/CUtils.h"
#include "state/GameManager.h"

eng::Ref<SoundManager> SoundManager::instance;
eng::Ref<Sound> Sound::instance;
eng::Ref<Music> Music::instance;

void SoundManager::OnCreate() {
  if (!instance) {
    instance = this;
    engine().KeepAcrossLoads(node());
    eng::Log::Info("Assigned");
  } else if (instance.get() != this) {
    // Destroys this object's own node, so nothing may touch the object after this call.
    engine().DestroyImmediate(node());
  }
}

void SoundManager::PlaySingle(const ClipRef& clip, float vol) {
  if (!GameManager::Sound() || !clip) return;
  eng::Camera* cam = engine().mainCamera();
  // Played at the camera's position, or at the origin when there is no camera.
  eng::Vec3 at = cam && cam->node() ? cam->node()->position() : eng::Vec3{};
  eng::Audio::PlayClipAtPoint(clip, at, vol);
}

void SoundManager::PlaySingleIfAny(const ClipRef& clip, float vol) {
  if (SoundManager* sm = instance.get()) sm->PlaySingle(clip, vol);
}

void SoundManager::PlayTimerSound() {
  if (!GameManager::Sound() || !efxSource) return;
  efxSource->SetClip(timeSfx);
  efxSource->Play();
}

// Unlike starting, stopping does not ask for the sound setting, so a timer sound still ends if the
// player switched sound off meanwhile.
void SoundManager::StopTimerSound() {
  if (!efxSource) return;
  efxSource->Stop();
  efxSource->SetClip(nullptr);
}

void SoundManager::playVibrate() {
  if (GameManager::Vibration()) engine().services().Vibrate();
}

// --- Sound ---

bool Sound::IsEnabled() { return CUtils::GetBool("sound_enabled", true); }

void Sound::SetEnabled(bool enabled) {
  // Stored first, because UpdateSetting reads the value back.
  CUtils::SetBool("sound_enabled", enabled);
  UpdateSetting();
}

void Sound::UpdateSetting() {
  bool muted = !IsEnabled();
  if (audioSource) audioSource->SetMute(muted);
  if (loopAudioSource) loopAudioSource->SetMute(muted);
}

// The clip goes straight to the mixer and not through audioSource, so the source's mute and volume
// have to be passed on by hand.
void Sound::PlayButton(Button type) {
  size_t i = static_cast<size_t>(type);
  if (audioSource && i < buttonClips.size())
    eng::Audio::mixer().PlayOneShot(buttonClips[i],
                                    audioSource->mute() ? 0.0f : audioSource->volume());
}

void Sound::Play(const ClipRef& clip) {
  if (audioSource && clip)
    eng::Audio::mixer().PlayOneShot(clip, audioSource->mute() ? 0.0f : audioSource->volume());
}

void Sound::Play(eng::AudioSource* source) {
  if (source && IsEnabled()) source->Play();
}

void Sound::Play(Others type, float volume) {
  // A negative value becomes a huge index here, so the one upper bound test catches it as well.
  size_t i = static_cast<size_t>(type);
  if (!audioSource || i >= otherClips.size()) return;
  // The volume stays on the shared source: after a sound played at 0.3, a button click also plays
  // at 0.3.
  audioSource->SetVolume(volume);
  Play(otherClips[i]);
}

void Sound::PlayLooping(Others type, float volume) {
  size_t i = static_cast<size_t>(type);
  if (!loopAudioSource || i >= otherClips.size()) return;
  loopAudioSource->SetVolume(volume);
  loopAudioSource->SetClip(otherClips[i]);
  loopAudioSource->SetLoop(true);
  loopAudioSource->Play();
}

void Sound::StopLooping() {
  if (loopAudioSource) loopAudioSource->Stop();
}

// --- Music ---

bool Music::IsEnabled() { return CUtils::GetBool("music_enabled", true); }

void Music::SetEnabled(bool enabled, bool updateMusic) {
  CUtils::SetBool("music_enabled", enabled);
  if (updateMusic) UpdateSetting();
}

void Music::UpdateSetting() {
  if (!audioSource) return;
  if (IsEnabled())
    Play(currentType);
  else
    audioSource->Stop();
}

void Music::Play(Type type) {
  if (type == Type::None) return;
  // Asking for the track already playing changes nothing; without this test it would fade out and
  // start over.
  if (type == currentType && audioSource && audioSource->isPlaying()) return;
  StartRoutine(PlayNewMusic(type));
}

void Music::Stop() {
  if (audioSource) audioSource->Stop();
}

eng::Routine Music::PlayNewMusic(Type type) {
  if (!audioSource) co_return;
  // From full volume this takes five steps, 0.8, 0.6, 0.4, 0.2 and about 0, or half a second in
  // all.
  while (audioSource->volume() >= 0.1f) {
    audioSource->SetVolume(audioSource->volume() - 0.2f);
    co_await eng::WaitSeconds(0.1);
  }
  audioSource->Stop();
  // Changed only after the fade, so until then currentType still names the old track.
  currentType = type;
  size_t i = static_cast<size_t>(type);
  audioSource->SetClip(i < musicClips.size() ? musicClips[i] : nullptr);
  // With music switched off the track is still recorded and its clip set, so UpdateSetting can
  // start it later. The volume is restored in either case, as the fade left it near zero.
  if (IsEnabled()) audioSource->Play();
  audioSource->SetVolume(1.0f);
}
