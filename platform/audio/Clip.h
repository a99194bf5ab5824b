#pragma once
// A finished, immutable sound: mono float samples in [-1, 1]. Shared by the bank, the mixer's
// voices and sources, so it lives behind a shared_ptr to const.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioClip {
 public:
  static constexpr int kSampleRate = 44100;

  AudioClip(std::string name, std::vector<float> samples, int sampleRate = kSampleRate);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  const std::vector<float>& Samples() const { return samples_; }
  size_t Frames() const { return samples_.size(); }
  // Seconds.
  float Length() const;
  // Largest absolute sample.
  float Peak() const;

 private:
  std::string name_;
  int sampleRate_;
  std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

inline ClipPtr MakeClip(std::string name, std::vector<float> samples,
                        int sampleRate = AudioClip::kSampleRate) {
  return std::make_shared<const AudioClip>(std::move(name), std::move(samples), sampleRate);
}

}  // namespace eng
