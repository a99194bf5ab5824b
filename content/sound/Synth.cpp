/*
 * Builds filter coefficients, runs the two delay effects, and mixes and levels mono float buffers.
 * Echo and Room keep their delay lines, positions and filter states between Process calls, so a
 * long signal can be fed in consecutive pieces. AddAt, AddWrapped and AddRoom add into a buffer
 * that already holds sound. Finish belongs last, since it scales by the level it measures and
 * later additions would undo that.
 */
#include "content/sound/Synth.h"

#include <algorithm>
#include <utility>

namespace ww::synth {
namespace {

// Returns b0, b1, b2, a0, a1, a2 in the order the Biquad constructor expects; that constructor
// divides by a0. The clamp keeps hz between 10 and 21609, so w stays below pi, its sine stays
// positive, and a positive q gives a positive alpha. A q of zero would divide by zero.
Biquad Rbj(int kind, float hz, float q, float gainDb) {
  const float w = kTwoPi * std::clamp(hz, 10.0f, kRate * 0.49f) / kRate;
  const float cw = std::cos(w), sw = std::sin(w);
  const float alpha = sw / (2.0f * q);
  switch (kind) {
    case 0:  // low pass
      return {(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case 1:  // high pass
      return {(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha};
    case 2:  // band pass, 0 dB peak
      return {alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha};
    default: {  // peaking
      // Dividing by 40 rather than 20 gives the square root of the linear gain, because the centre
      // gain is a * a. For 12 dB, a is about 2.0 and the centre is raised about 4 times.
      const float a = std::pow(10.0f, gainDb / 40.0f);
      return {1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a};
    }
  }
}

}  // namespace

Biquad Biquad::LowPass(float hz, float q) { return Rbj(0, hz, q, 0); }
Biquad Biquad::HighPass(float hz, float q) { return Rbj(1, hz, q, 0); }
Biquad Biquad::BandPass(float hz, float q) { return Rbj(2, hz, q, 0); }
Biquad Biquad::Peak(float hz, float q, float gainDb) { return Rbj(3, hz, q, gainDb); }

// The line holds at least one frame: with an empty one, Process would compute runs of length zero
// and never finish.
Echo::Echo(float seconds, float feedback, float toneHz)
    : line_(static_cast<size_t>(std::max(1, Frames(seconds))), 0.0f),
      feedback_(feedback),
      toneCoef_(1.0f - std::exp(-kTwoPi * toneHz / kRate)) {}

void Echo::Process(const float* in, float* wet, size_t frames) {
  // Locals, so stores into the line cannot be taken to alias the filter state.
  const float feedback = feedback_, coef = toneCoef_;
  float tone = toneState_;
  for (size_t k = 0; k < frames;) {
    // Each run stops at the end of the line, so the inner loop needs no wrap test. With a line of
    // 100 frames, pos_ at 90 and 30 frames to do, the runs are 10 and 20.
    const size_t run = std::min(frames - k, line_.size() - pos_);
    float* b = line_.data() + pos_;
    for (size_t j = 0; j < run; ++j) {
      const float y = b[j];
      tone += coef * (y - tone);
      // The input is read before wet is written, which is what lets both be the same array. The
      // repeat passes through the tone filter before it is stored, so each round comes back
      // duller.
      b[j] = in[k + j] + tone * feedback;
      wet[k + j] = y;
    }
    k += run;
    pos_ += run;
    if (pos_ == line_.size()) pos_ = 0;
  }
  toneState_ = tone;
}

// Feedback runs from 0.7 to 0.98, always below 1, so the tail dies away even at full size.
Room::Room(float size, float damping)
    : feedback_(0.7f + 0.28f * std::clamp(size, 0.0f, 1.0f)),
      damp_(0.4f * std::clamp(damping, 0.0f, 1.0f)) {
  // Mutually prime lengths so the echoes never line up into a pitch.
  static constexpr int kComb[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr int kAllpass[4] = {556, 441, 341, 225};
  for (int i = 0; i < 8; ++i) combs_[i].buf.assign(kComb[i], 0.0f);
  for (int i = 0; i < 4; ++i) allpasses_[i].buf.assign(kAllpass[i], 0.0f);
}

void Room::Process(const float* in, float* wet, size_t frames) {
  // Block-wise, one delay line at a time over wrap-free runs: the feedback state lives in
  // registers instead of bouncing through memory on every frame.
  constexpr size_t kBlock = 256;
  float sum[kBlock], x[kBlock];
  for (size_t done = 0; done < frames; done += kBlock) {
    const size_t n = std::min(kBlock, frames - done);
    for (size_t k = 0; k < n; ++k) {
      // The block is copied and scaled down before any of wet is written, so in and wet may share
      // memory.
      x[k] = in[done + k] * 0.015f;
    }
    // All eight combs step together so their feedback chains overlap in the pipeline; runs
    // stop at the next wrap of any line so the inner loop has no branches.
    // Locals, not members: a store through b[] could otherwise alias them and force reloads.
    const float damp = damp_, keep = 1.0f - damp_, feedback = feedback_;
    float store[8];
    for (int m = 0; m < 8; ++m) store[m] = combs_[m].store;
    for (size_t k = 0; k < n;) {
      size_t run = n - k;
      // Every pos is below its line's length here, so run is at least 1. On a fresh room the fifth
      // block starts at frame 1024, and its first run is 92 frames, up to the wrap of the
      // 1116-frame line.
      for (const Comb& c : combs_) run = std::min(run, c.buf.size() - c.pos);
      float* b[8];
      for (int m = 0; m < 8; ++m) b[m] = combs_[m].buf.data() + combs_[m].pos;
      for (size_t j = 0; j < run; ++j) {
        const float in = x[k + j];
        float acc = 0;
        // Spelled out per line (a fold over 0..7) so the eight states stay in registers.
        [&]<size_t... M>(std::index_sequence<M...>) {
          ((acc += b[M][j], store[M] = b[M][j] * keep + store[M] * damp,
            b[M][j] = in + store[M] * feedback),
           ...);
        }
        (std::make_index_sequence<8>{});
        sum[k + j] = acc;
      }
      k += run;
      for (Comb& c : combs_) {
        c.pos += run;
        if (c.pos == c.buf.size()) c.pos = 0;
      }
    }
    for (int m = 0; m < 8; ++m) combs_[m].store = store[m];
    // The allpasses work in series, each rewriting sum for the next. A single 1 entering an empty
    // one comes out as -1 at once, then as 1, 0.5, 0.25 at each further line length.
    for (Allpass& a : allpasses_) {
      for (size_t k = 0; k < n;) {
        const size_t run = std::min(n - k, a.buf.size() - a.pos);
        float* b = a.buf.data() + a.pos;
        for (size_t j = 0; j < run; ++j) {
          const float d = b[j];
          const float v = sum[k + j];
          b[j] = v + d * 0.5f;
          sum[k + j] = d - v;
        }
        k += run;
        a.pos += run;
        if (a.pos == a.buf.size()) a.pos = 0;
      }
    }
    for (size_t k = 0; k < n; ++k) wet[done + k] = sum[k] * 3.0f;
  }
}

void AddAt(Buffer& dst, const Buffer& src, int offset, float gain) {
  for (size_t i = 0; i < src.size(); ++i) {
    // A negative offset drops the head of src: at -2, src[2] lands on dst[0].
    const long j = offset + static_cast<long>(i);
    if (j < 0) continue;
    if (j >= static_cast<long>(dst.size())) break;
    dst[static_cast<size_t>(j)] += src[i] * gain;
  }
}

void AddWrapped(Buffer& dst, const Buffer& src, int offset, float gain) {
  const long n = static_cast<long>(dst.size());
  if (n == 0) return;
  // The remainder of a negative offset is negative, so n is added and the remainder taken again:
  // -3 in a loop of 10 becomes 7.
  long j = ((offset % n) + n) % n;
  for (float s : src) {
    dst[static_cast<size_t>(j)] += s * gain;
    if (++j == n) j = 0;
  }
}

void AddRoom(Buffer& buf, float wet, float size, float damping) {
  Room room(size, damping);
  Buffer reply(buf.size());
  room.Process(buf.data(), reply.data(), buf.size());
  for (size_t i = 0; i < buf.size(); ++i) buf[i] += wet * reply[i];
}

float PeakOf(const Buffer& buf) {
  float p = 0;
  for (float s : buf) p = std::max(p, std::fabs(s));
  return p;
}

float LoudestRms(const Buffer& buf) {
  const size_t window = static_cast<size_t>(Frames(0.05f));
  if (buf.empty()) return 0.0f;
  if (buf.size() <= window) {
    // A short buffer is still divided by the full 2205-frame window, as if padded with silence. A
    // steady 1.0 lasting 441 frames therefore reads about 0.45, not 1.
    double sum = 0;
    for (float s : buf) sum += double(s) * s;
    return static_cast<float>(std::sqrt(sum / static_cast<double>(window)));
  }
  double sum = 0, loudest = 0;
  for (size_t i = 0; i < buf.size(); ++i) {
    sum += double(buf[i]) * buf[i];
    // Sliding sum: the frame leaving the window is taken out, so the cost does not grow with the
    // window length.
    if (i >= window) sum -= double(buf[i - window]) * buf[i - window];
    if (i + 1 >= window) loudest = std::max(loudest, sum);
  }
  return static_cast<float>(std::sqrt(std::max(0.0, loudest) / static_cast<double>(window)));
}

void Finish(Buffer& buf, float peakDb, float maxRmsDb, float fadeOutMs) {
  if (buf.empty()) return;
  // 20 Hz high pass: pitch-swept thuds leave a slow offset the speaker cannot play anyway.
  const float a = std::exp(-kTwoPi * 20.0f / kRate);
  float prevX = 0, prevY = 0;
  for (float& s : buf) {
    const float y = a * (prevY + s - prevX);
    prevX = s;
    prevY = y;
    s = y;
  }
  const size_t in = std::min(buf.size() / 4, static_cast<size_t>(Frames(0.001f)));
  for (size_t i = 0; i < in; ++i)
    buf[i] *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(i) / static_cast<float>(in));
  // The fades cover at most a quarter and a half of the buffer, so they cannot overlap, however
  // short the clip.
  const size_t out = std::min(buf.size() / 2, static_cast<size_t>(Frames(fadeOutMs * 0.001f)));
  for (size_t i = 0; i < out; ++i) {
    // Counting from i + 1 brings the last frame to zero.
    const float t = static_cast<float>(i + 1) / static_cast<float>(out);
    buf[buf.size() - out + i] *= 0.5f + 0.5f * std::cos(kPi * t);
  }
  const float peak = PeakOf(buf);
  // A silent buffer has no peak to scale by; going on would divide by zero.
  if (peak <= 0) return;
  float gain = DbToGain(peakDb) / peak;
  const float rms = LoudestRms(buf) * gain;
  // Turns the whole clip down when its loudest window is over the limit. At the defaults the peak
  // is 0.71 and the limit 0.25, so a scaled RMS of 0.5 halves the gain and the peak ends near
  // 0.36.
  if (rms > DbToGain(maxRmsDb)) gain *= DbToGain(maxRmsDb) / rms;
  for (float& s : buf) s *= gain;
}

}  // namespace ww::synth
