#pragma once
// Building blocks for the game's synthesized sounds: noise, filters, envelopes, oscillators,
// echo and room. Everything is deterministic (seeded noise) and works at 44.1 kHz mono.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ww::synth {

constexpr float kRate = 44100.0f;
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

using Buffer = std::vector<float>;

inline int Frames(float seconds) { return static_cast<int>(std::lround(seconds * kRate)); }
inline Buffer Silence(float seconds) { return Buffer(static_cast<size_t>(Frames(seconds)), 0.0f); }
inline float MidiHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }
inline float DbToGain(float db) { return std::pow(10.0f, db / 20.0f); }
inline float Cents(float cents) { return std::exp2(cents / 1200.0f); }
// exp(-t / tau): the natural decay of anything struck.
inline float Decay(float t, float tau) { return t < 0 ? 0.0f : std::exp(-t / tau); }

// Seeded white noise (xorshift); the same seed always gives the same sound.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9e3779b9u) {}
  uint32_t NextU32() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Uniform in [-1, 1].
  float White() { return static_cast<float>(NextU32() >> 8) * (2.0f / 16777215.0f) - 1.0f; }
  // Uniform in [lo, hi].
  float Range(float lo, float hi) { return lo + (hi - lo) * 0.5f * (White() + 1.0f); }

 private:
  uint32_t state_;
};

// A sine by rotating a unit vector: two multiply-adds per frame instead of a sin() call.
// Starts at phase zero. Retuning costs a sin and a cos, so sweeps retune every few frames.
class Phasor {
 public:
  explicit Phasor(float hz = 0) { SetHz(hz); }
  void SetHz(float hz) {
    const float w = kTwoPi * hz / kRate;
    cw_ = std::cos(w);
    sw_ = std::sin(w);
    // Rounding slowly changes the vector's length; retuning is a cheap moment to fix it.
    const float len = std::sqrt(re_ * re_ + im_ * im_);
    re_ /= len;
    im_ /= len;
  }
  float Sin() const { return im_; }
  float Cos() const { return re_; }
  void Advance() {
    const float r = re_ * cw_ - im_ * sw_;
    im_ = re_ * sw_ + im_ * cw_;
    re_ = r;
  }

 private:
  float re_ = 1, im_ = 0, cw_ = 1, sw_ = 0;
};

// RBJ cookbook biquad, transposed direct form II.
class Biquad {
 public:
  Biquad() = default;
  // Raw coefficients; a0 is divided out.
  Biquad(float b0, float b1, float b2, float a0, float a1, float a2)
      : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}
  static Biquad LowPass(float hz, float q);
  static Biquad HighPass(float hz, float q);
  // Unity gain at the centre.
  static Biquad BandPass(float hz, float q);
  static Biquad Peak(float hz, float q, float gainDb);
  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }
  void ProcessBuffer(Buffer& buf) {
    for (float& s : buf) s = Process(s);
  }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Trapezoidal state-variable filter: stays stable and smooth while its cutoff sweeps.
class Svf {
 public:
  // Inline on purpose: a filter whose address never leaves the caller keeps its state in
  // registers, which matters in per-frame loops that also store samples.
  void Set(float hz, float q) {
    const float g = std::tan(kPi * std::clamp(hz, 10.0f, kRate * 0.45f) / kRate);
    k_ = 1.0f / q;
    a1_ = 1.0f / (1.0f + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
  }
  void Process(float x) {
    const float v3 = x - ic2_;
    const float v1 = a1_ * ic1_ + a2_ * v3;
    const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    low = v2;
    band = v1;
    high = x - k_ * v1 - v2;
  }
  float low = 0, band = 0, high = 0;

 private:
  float k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// One-pole smoother / low pass.
class OnePole {
 public:
  explicit OnePole(float hz = 1000.0f) { Set(hz); }
  void Set(float hz) { a_ = 1.0f - std::exp(-kTwoPi * hz / kRate); }
  float Process(float x) { return y_ += a_ * (x - y_); }

 private:
  float a_ = 0, y_ = 0;
};

// Band-limited sawtooth (polyBLEP): bright without the aliasing whine of a naive ramp.
class Saw {
 public:
  explicit Saw(float phase = 0, float hz = 0) : phase_(phase) { SetHz(hz); }
  // Divides once here rather than every frame; sweeps retune every few frames.
  void SetHz(float hz) {
    dt_ = std::max(hz, 1.0f) / kRate;
    invDt_ = 1.0f / dt_;
  }
  float Next() {
    float y = 2.0f * phase_ - 1.0f;
    if (phase_ < dt_) {
      const float t = phase_ * invDt_;
      y -= t + t - t * t - 1.0f;
    } else if (phase_ > 1.0f - dt_) {
      const float t = (phase_ - 1.0f) * invDt_;
      y -= t * t + t + t + 1.0f;
    }
    phase_ += dt_;
    if (phase_ >= 1.0f) phase_ -= 1.0f;
    return y;
  }

 private:
  float phase_, dt_ = 0, invDt_ = 0;
};

// Attack, decay to sustain, and release from note-off (seconds), stepped one frame at a time:
// a linear attack then exponential decay and release, as a struck or blown instrument does.
class Adsr {
 public:
  Adsr(float attack, float decay, float sustain, float release, float noteOff)
      : attackFrames_(std::max(1, Frames(attack))),
        offFrame_(Frames(noteOff)),
        sustain_(sustain),
        decayCoef_(std::exp(-1.0f / (std::max(decay, 1e-4f) * kRate))),
        releaseCoef_(std::exp(-1.0f / (std::max(release, 1e-4f) * kRate))) {}
  float Next() {
    if (frame_ >= offFrame_)
      level_ *= releaseCoef_;
    else if (frame_ < attackFrames_)
      level_ = static_cast<float>(frame_ + 1) / static_cast<float>(attackFrames_);
    else
      level_ = sustain_ + (level_ - sustain_) * decayCoef_;
    ++frame_;
    return level_;
  }

 private:
  int frame_ = 0, attackFrames_, offFrame_;
  float level_ = 0, sustain_, decayCoef_, releaseCoef_;
};

// Per-frame multiplier for an exp(-t / tau) decay.
inline float DecayStep(float tau) { return std::exp(-1.0f / (tau * kRate)); }

// Cheap smooth saturation: cubic, flat (and continuous in slope) from |x| = 1 on.
inline float SoftClip(float x) {
  x = std::clamp(x, -1.0f, 1.0f);
  return 1.5f * x - 0.5f * x * x * x;
}

// Feedback echo with a darkening loop.
class Echo {
 public:
  Echo(float seconds, float feedback, float toneHz);
  // wet[i] = the echoes of everything up to in[i]; in and wet may be the same array.
  void Process(const float* in, float* wet, size_t frames);

 private:
  Buffer line_;
  size_t pos_ = 0;
  float feedback_, toneCoef_, toneState_ = 0;
};

// A small room (parallel damped combs into series allpasses). Returns the wet signal only.
class Room {
 public:
  // size 0..1 sets the tail length, damping 0..1 how fast the highs die.
  Room(float size, float damping);
  // wet[i] = the room's answer to everything up to in[i]; in and wet may be the same array.
  void Process(const float* in, float* wet, size_t frames);

 private:
  struct Comb {
    Buffer buf;
    size_t pos = 0;
    float store = 0;
  };
  struct Allpass {
    Buffer buf;
    size_t pos = 0;
  };
  Comb combs_[8];
  Allpass allpasses_[4];
  float feedback_, damp_;
};

// Adds src into dst starting at frame offset (clipped to dst's end).
void AddAt(Buffer& dst, const Buffer& src, int offset, float gain = 1.0f);
// Adds src into a loop of dst.size() frames, wrapping past the end back to the start.
void AddWrapped(Buffer& dst, const Buffer& src, int offset, float gain = 1.0f);
// Mixes room reverb into buf: wet share 0..1. The buffer should already include the tail space.
void AddRoom(Buffer& buf, float wet, float size, float damping);

float PeakOf(const Buffer& buf);
// Loudest RMS over any 50 ms window.
float LoudestRms(const Buffer& buf);

// The last step for every one-shot: removes DC, fades the first and last few milliseconds so
// the clip starts and ends at rest, then scales so it peaks at peakDb (or lower, if the loudest
// 50 ms would otherwise sit above maxRmsDb, which keeps dense sounds from shouting).
void Finish(Buffer& buf, float peakDb = -3.0f, float maxRmsDb = -12.0f, float fadeOutMs = 10.0f);

}  // namespace ww::synth
