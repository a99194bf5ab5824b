#pragma once
// The game's effect player, gated by the player's sound and vibration settings.
#include "audio/Clip.h"
#include "platform/engine/Component.h"

namespace eng {
class AudioSource;
}

class SoundManager : public eng::Cloneable<SoundManager, eng::Behaviour> {
 public:
  static eng::Ref<SoundManager> instance;
  eng::AudioSource* efxSource = nullptr;  // the timer sound's source (on this object)
  ClipRef btnSfx;
  ClipRef timeSfx;

  void OnCreate() override;

  void PlaySingle(const ClipRef& clip, float vol = 1.0f);
  void PlaybtnSfx() { PlaySingle(btnSfx, 1.0f); }
  void PlayTimerSound();
  void StopTimerSound();
  void playVibrate();

  // PlaySingle on the live instance, if there is one.
  static void PlaySingleIfAny(const ClipRef& clip, float vol = 1.0f);
};

// A second, self-contained effect player with its own on/off preference.
class Sound : public eng::Cloneable<Sound, eng::Behaviour> {
 public:
  enum class Button { Default = 0 };
  enum class Others { Other1 = 0, Other2 = 1 };
  static eng::Ref<Sound> instance;
  eng::AudioSource* audioSource = nullptr;
  eng::AudioSource* loopAudioSource = nullptr;
  std::vector<ClipRef> buttonClips;
  std::vector<ClipRef> otherClips;

  void OnCreate() override { instance = this; }
  void OnStart() override { UpdateSetting(); }
  bool IsEnabled();
  bool IsMuted() { return !IsEnabled(); }
  void SetEnabled(bool enabled);
  void UpdateSetting();
  void PlayButton(Button type = Button::Default);
  void Play(const ClipRef& clip);
  void Play(eng::AudioSource* source);
  void Play(Others type, float volume = 1.0f);
  void PlayLooping(Others type, float volume = 1.0f);
  void StopLooping();
};

// Background music with a fade-out-then-switch; present and complete, idle in this game.
class Music : public eng::Cloneable<Music, eng::Behaviour> {
 public:
  enum class Type { None = 0, MainMusic = 1 };
  static eng::Ref<Music> instance;
  eng::AudioSource* audioSource = nullptr;
  std::vector<ClipRef> musicClips;  // indexed by Type
  Type currentType = Type::None;

  void OnCreate() override { instance = this; }
  bool IsEnabled();
  bool IsMuted() { return !IsEnabled(); }
  void SetEnabled(bool enabled, bool updateMusic = false);
  void UpdateSetting();
  void Play(Type type);
  void Play() { Play(currentType); }
  void Stop();

 private:
  eng::Routine PlayNewMusic(Type type);
};
