#pragma once
// Audio as scene objects see it: an audio source component (clip, volume, mute, loop, play,
// stop) and one-shots played at a point. Both feed the process-wide mixer.
#include "platform/audio/Clip.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace eng {

class Audio {
 public:
  static Mixer& mixer();
  // A free-standing one-shot. The game is 2D and the listener sits at the camera, so the
  // point does not attenuate it.
  static void PlayClipAtPoint(const ClipPtr& clip, Vec3 point, float volume = 1.0f);
};

class AudioSource : public Cloneable<AudioSource> {
 public:
  bool playOnCreate = false;
  AudioSource() = default;
  AudioSource(const AudioSource& o)
      : Cloneable(o),
        playOnCreate(o.playOnCreate),
        clip_(o.clip_),
        volume_(o.volume_),
        mute_(o.mute_),
        loop_(o.loop_) {}
  ~AudioSource() override;

  ClipPtr clip() const { return clip_; }
  void SetClip(ClipPtr clip);
  float volume() const { return volume_; }
  void SetVolume(float v);
  bool mute() const { return mute_; }
  void SetMute(bool m);
  bool loop() const { return loop_; }
  void SetLoop(bool l);
  void Play();
  void Stop();
  bool isPlaying() const;

  void OnAttach() override;
  void OnDetach() override;

 private:
  ClipPtr clip_;
  float volume_ = 1.0f;
  bool mute_ = false;
  bool loop_ = false;
  SourceId id_ = kNoSource;
  bool hasId_ = false;
};

}  // namespace eng
