#include "platform/audio/AudioDevice.h"

#include <SDL.h>

#include <string>

#include "platform/audio/Mixer.h"
#include "platform/engine/Log.h"

namespace eng {
AudioDevice::AudioDevice(Mixer& mixer) : mixer_(mixer) {}

AudioDevice::~AudioDevice() { Close(); }

void AudioDevice::WarnOnce(const std::string& why) {
  // One line: a machine without sound should not fill the log on every retry.
  if (warned_) return;
  warned_ = true;
  Log::Warn("audio: no output (" + why + "), continuing without sound");
}

bool AudioDevice::Open() {
  if (device_ != 0) return true;
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      WarnOnce(std::string("SDL audio: ") + SDL_GetError());
      return false;
    }
    startedSubsystem_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = mixer_.SampleRate();
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 23 ms at 44.1 kHz: short enough that a thrown knife sounds when it leaves the hand,
  // long enough for phones and the browser's audio thread not to starve.
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: whatever the hardware runs, SDL converts from our stereo float.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    WarnOnce(std::string("open failed: ") + SDL_GetError());
    if (startedSubsystem_) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      startedSubsystem_ = false;
    }
    return false;
  }
  device_ = id;
  deviceRate_ = have.freq;
  blockFrames_ = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  Log::Info("audio: " + std::string(driver ? driver : "?") + " output, " +
            std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) + " frames");
  SDL_PauseAudioDevice(id, 0);
  return true;
}

void AudioDevice::Close() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    deviceRate_ = blockFrames_ = 0;
  }
  if (startedSubsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    startedSubsystem_ = false;
  }
}

void AudioDevice::Callback(void* user, uint8_t* stream, int len) {
  auto* self = static_cast<AudioDevice*>(user);
  // Opened as stereo float with no allowed changes, so the buffer is always in that format.
  self->mixer_.Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(2 * sizeof(float)));
}

}  // namespace eng
