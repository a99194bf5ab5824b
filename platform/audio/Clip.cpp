#include "platform/audio/Clip.h"

#include <algorithm>
#include <cmath>

namespace eng {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)),
      sampleRate_(sampleRate > 0 ? sampleRate : kSampleRate),
      samples_(std::move(samples)) {
  // Anything outside [-1, 1] or not finite would reach the speaker as a crack; clamp it here
  // once rather than on every mix.
  for (float& s : samples_) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
}

float AudioClip::Length() const {
  return static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_);
}

float AudioClip::Peak() const {
  float peak = 0;
  for (float s : samples_) peak = std::max(peak, std::fabs(s));
  return peak;
}

}  // namespace eng
