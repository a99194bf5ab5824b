#pragma once
// Mixes one-shot voices and long-lived sources into interleaved stereo float.
//
// Every public call is safe from any thread: the game thread plays and stops while the audio
// device's callback thread calls Mix(). Without a device (tests, headless runs) nothing calls
// Mix() by itself, and the probe still tells what the game asked to hear.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/Clip.h"

namespace eng {

using SourceId = uint32_t;
constexpr SourceId kNoSource = 0;

class Mixer {
 public:
  // Most one-shots heard at once; the oldest gives way (with a short fade) to a new one.
  static constexpr int kMaxOneShots = 24;
  // Volume, mute, stop and pause changes ramp over this many frames so they never click.
  static constexpr int kRampFrames = 256;
  // The limiter keeps the summed output at or below this level.
  static constexpr float kLimit = 0.9f;
  // A clip whose first sample is louder than this fades in over kRampFrames when started.
  static constexpr float kQuietStart = 1.0f / 256;
  // How many started clip names RecentlyStarted() remembers.
  static constexpr size_t kProbeLength = 64;

  explicit Mixer(int sampleRate = AudioClip::kSampleRate);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  int SampleRate() const { return sampleRate_; }

  // Fire and forget. pitch 1 is the clip as recorded; 2 is an octave up and twice as short.
  void PlayOneShot(ClipPtr clip, float volume = 1.0f, float pitch = 1.0f);
  int ActiveOneShots() const;

  // Sources keep their settings between plays (music, a looping countdown). Unknown or
  // destroyed ids are ignored by every call.
  SourceId CreateSource();
  void DestroySource(SourceId id);
  // Changing the clip stops the source.
  void SetClip(SourceId id, ClipPtr clip);
  void SetVolume(SourceId id, float volume);
  // A muted source keeps playing (and looping) unheard.
  void SetMute(SourceId id, bool mute);
  void SetLoop(SourceId id, bool loop);
  void SetPitch(SourceId id, float pitch);
  // Plays from the start, restarting if it already plays.
  void Play(SourceId id);
  void Stop(SourceId id);
  bool IsPlaying(SourceId id) const;
  ClipPtr Clip(SourceId id) const;
  float Volume(SourceId id) const;
  bool IsMuted(SourceId id) const;
  bool IsLooping(SourceId id) const;

  void SetMasterVolume(float volume);
  float MasterVolume() const;
  // Paused output is silent and nothing advances; sources stay "playing" and carry on after.
  void SetPaused(bool paused);
  bool IsPaused() const;
  // Stops every source and one-shot.
  void StopAll();

  // Renders the next block: frames * 2 floats, left then right.
  void Mix(float* interleavedStereo, int frames);

  // Probe for tests and diagnostics: what was started, oldest first.
  std::vector<std::string> RecentlyStarted() const;
  int StartCount(const std::string& clipName) const;
  // Frames rendered by Mix() so far (paused blocks included).
  int64_t FramesMixed() const;
  void ClearProbe();

 private:
  struct Voice {
    ClipPtr clip;
    double pos = 0;  // frames into the clip
    double step = 1;
    float gain = 0;    // what is applied now, ramping toward target
    float target = 0;  // volume, or 0 when muted or released
    bool loop = false;
    bool released = false;  // fading out, dropped once silent
    uint64_t serial = 0;
  };
  struct Source {
    SourceId id = kNoSource;
    ClipPtr clip;
    float volume = 1, pitch = 1;
    bool mute = false, loop = false, playing = false;
    Voice voice;
  };
  static constexpr int kChunk = 512;
  static constexpr size_t kPoolSize = kMaxOneShots * 2;

  Source* Find(SourceId id);
  const Source* Find(SourceId id) const;
  double StepFor(const AudioClip& clip, float pitch) const;
  static float StartGain(const AudioClip& clip, float volume);
  void Release(Voice voice);  // hands a playing voice to the pool to fade out
  void Record(const std::string& name);
  // Adds one voice into acc; false once it has finished.
  static bool Render(Voice& v, float* acc, int frames);

  const int sampleRate_;
  mutable std::mutex mutex_;
  std::vector<Voice> pool_;  // one-shots and released tails; capacity never grows
  std::vector<Source> sources_;
  SourceId nextId_ = 1;
  uint64_t nextSerial_ = 1;
  float master_ = 1, outGain_ = 1, limiterEnv_ = 0, limiterRelease_ = 0;
  bool paused_ = false;
  int64_t framesMixed_ = 0;
  std::vector<std::string> recent_;
  std::unordered_map<std::string, int> counts_;
  float acc_[kChunk] = {};
};

}  // namespace eng
