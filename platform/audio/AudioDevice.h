#pragma once
// Feeds a Mixer to the default SDL audio output. Without a usable output (no sound card, a CI
// box, SDL refusing to start audio) it logs once and the game carries on silently; the mixer
// still takes every call, so nothing upstream needs to know. The mixer must outlive the device
// (closing waits for the callback, which runs inside the mixer).
#include <cstdint>
#include <string>

namespace eng {

class Mixer;

class AudioDevice {
 public:
  explicit AudioDevice(Mixer& mixer);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Starts SDL audio if needed and opens the output at the mixer's rate, stereo float (SDL
  // converts if the hardware wants something else). Returns false, and stays silent, on failure.
  bool Open();
  void Close();
  bool IsOpen() const { return device_ != 0; }
  // Rate and block size the hardware runs at; 0 while closed.
  int DeviceRate() const { return deviceRate_; }
  int BlockFrames() const { return blockFrames_; }

 private:
  static void Callback(void* user, uint8_t* stream, int len);
  void WarnOnce(const std::string& why);

  Mixer& mixer_;
  uint32_t device_ = 0;
  bool startedSubsystem_ = false;
  bool warned_ = false;
  int deviceRate_ = 0, blockFrames_ = 0;
};

}  // namespace eng
