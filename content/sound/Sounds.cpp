#include "content/sound/Sounds.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/sound/Synth.h"

namespace ww {
namespace {

using namespace synth;

float TimeOf(size_t i) { return static_cast<float>(i) / kRate; }

// A decaying sine partial added into buf, from phase zero. A short attack (seconds) softens the
// kink at the onset; leave it at zero where the click is the point (knocks, ticks).
void AddPartial(Buffer& buf, int offset, float hz, float amp, float tau, float attack = 0) {
  if (hz >= kRate * 0.42f) return;  // would only alias or hiss
  const int len = std::min(static_cast<int>(buf.size()) - offset, Frames(tau * 7.0f));
  const int rise = Frames(attack);
  const float fall = DecayStep(tau);
  Phasor osc(hz);
  float a = amp;
  for (int i = 0; i < len; ++i, a *= fall, osc.Advance()) {
    const float ramp = i < rise ? static_cast<float>(i) / static_cast<float>(rise) : 1.0f;
    if (offset + i >= 0) buf[static_cast<size_t>(offset + i)] += osc.Sin() * a * ramp;
  }
}

// White noise through a band pass, decaying from offset.
void AddNoiseBurst(Buffer& buf, Noise& noise, int offset, float hz, float q, float amp, float tau) {
  Biquad bp = Biquad::BandPass(hz, q);
  const int len = std::min(static_cast<int>(buf.size()) - offset, Frames(tau * 7.0f));
  const float fall = DecayStep(tau);
  float a = amp;
  for (int i = 0; i < len; ++i, a *= fall) {
    const float y = bp.Process(noise.White());
    if (offset + i >= 0) buf[static_cast<size_t>(offset + i)] += y * a;
  }
}

// A sine whose pitch falls from startHz toward endHz: the body of every thud and drum.
void AddDroppingSine(Buffer& buf, int offset, float startHz, float endHz, float sweepTau, float amp,
                     float tau, float attack = 0) {
  const int len = std::min(static_cast<int>(buf.size()) - offset, Frames(tau * 7.0f));
  const int rise = Frames(attack);
  const float fall = DecayStep(tau), sweepFall = DecayStep(sweepTau);
  float a = amp, sweep = startHz - endHz;
  Phasor osc;
  for (int i = 0; i < len; ++i, a *= fall, sweep *= sweepFall, osc.Advance()) {
    if (i % 16 == 0) osc.SetHz(endHz + sweep);
    const float ramp = i < rise ? static_cast<float>(i) / static_cast<float>(rise) : 1.0f;
    if (offset + i >= 0) buf[static_cast<size_t>(offset + i)] += osc.Sin() * a * ramp;
  }
}

void FadeTail(Buffer& buf, float seconds) {
  const size_t n = std::min(buf.size(), static_cast<size_t>(Frames(seconds)));
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i + 1) / static_cast<float>(n);
    buf[buf.size() - n + i] *= 0.5f + 0.5f * std::cos(kPi * t);
  }
}

eng::ClipPtr Clip(const std::string& name, Buffer buf) {
  return eng::MakeClip(name, std::move(buf));
}

// ---- instruments ---------------------------------------------------------------------------

// Brassy note: three detuned saws through a low pass that opens with the breath, a small scoop
// up into pitch, and vibrato that only arrives on held notes.
Buffer Brass(float hz, float hold, float release, float bright, uint32_t seed) {
  Noise noise(seed);
  Buffer out = Silence(hold + release * 4.0f);
  Saw a(noise.Range(0, 1)), b(noise.Range(0, 1)), c(noise.Range(0, 1));
  Adsr env(0.025f, 0.16f, 0.72f, release, hold);
  const float detuneLo = Cents(-8), detuneHi = Cents(7);
  Svf lp;
  for (size_t i = 0; i < out.size(); ++i) {
    const float level = env.Next();
    if (i % 8 == 0) {
      // Pitch and filter move slowly enough to update every few frames.
      const float t = TimeOf(i);
      const float vibDepth = std::clamp((t - 0.28f) / 0.25f, 0.0f, 1.0f) * 10.0f;
      const float f =
          hz * Cents(-40.0f * std::exp(-t / 0.035f) + vibDepth * std::sin(kTwoPi * 5.3f * t));
      a.SetHz(f * detuneLo);
      b.SetHz(f);
      c.SetHz(f * detuneHi);
      lp.Set(hz * (1.3f + bright * 7.0f * level * std::sqrt(level)), 0.85f);
    }
    const float x = (a.Next() + b.Next() + c.Next()) * (1.0f / 3.0f);
    lp.Process(x);
    out[i] = SoftClip(1.25f * lp.low) * level;
  }
  FadeTail(out, 0.02f);
  return out;
}

// Big low drum: membrane modes over a falling pitch, plus skin and beater noise.
Buffer Drum(float hz, float tau, uint32_t seed) {
  Noise noise(seed);
  Buffer out = Silence(tau * 4.5f);
  struct Mode {
    float ratio, amp, tau;
  };
  const Mode modes[] = {
      {1.0f, 1.0f, 1.0f}, {1.59f, 0.4f, 0.45f}, {2.14f, 0.25f, 0.3f}, {2.65f, 0.12f, 0.2f}};
  Phasor osc[4];
  float amps[4], falls[4];
  for (int m = 0; m < 4; ++m) {
    amps[m] = modes[m].amp;
    falls[m] = DecayStep(tau * modes[m].tau);
  }
  OnePole skin(700.0f);
  Biquad beater = Biquad::BandPass(2200.0f, 1.0f);
  const float bendFall = DecayStep(0.05f), skinFall = DecayStep(0.03f),
              beaterFall = DecayStep(0.004f);
  float bend = 0.7f, skinAmp = 1.6f, beaterAmp = 0.35f;
  for (size_t i = 0; i < out.size(); ++i) {
    float y = 0;
    for (int m = 0; m < 4; ++m) {
      if (i % 32 == 0) osc[m].SetHz(hz * modes[m].ratio * (1.0f + bend));
      y += osc[m].Sin() * amps[m];
      osc[m].Advance();
      amps[m] *= falls[m];
    }
    bend *= bendFall;
    const float n = noise.White();
    y += skin.Process(n) * skinAmp + beater.Process(n) * beaterAmp;
    skinAmp *= skinFall;
    beaterAmp *= beaterFall;
    out[i] = y;
  }
  FadeTail(out, 0.05f);
  return out;
}

// Glockenspiel-like bar: its inharmonic modes ring shorter the higher they sit.
Buffer Bell(float hz, float tau) {
  Buffer out = Silence(tau * 6.0f);
  constexpr float kMallet = 0.0015f;
  AddPartial(out, 0, hz, 1.0f, tau, kMallet);
  AddPartial(out, 0, hz * 2.0f, 0.18f, tau * 0.5f, kMallet);
  AddPartial(out, 0, hz * 2.76f, 0.3f, tau * 0.3f, kMallet);
  AddPartial(out, 0, hz * 5.4f, 0.12f, tau * 0.12f, kMallet);
  if (hz < 1500.0f) AddPartial(out, 0, hz * 8.93f, 0.05f, tau * 0.06f, kMallet);
  FadeTail(out, 0.03f);
  return out;
}

// Plucked string (Karplus-Strong) tuned exactly with an allpass in the loop.
Buffer Pluck(float hz, float seconds, float ringSeconds, float bright, Noise& noise) {
  Buffer out = Silence(seconds);
  const float period = kRate / hz;
  const int n = std::max(2, static_cast<int>(std::floor(period - 0.6f)));
  const float d = period - static_cast<float>(n) - 0.5f;  // what the allpass must add
  const float c = (1.0f - d) / (1.0f + d);
  // Loss per trip round the loop, so the note falls 60 dB in about ringSeconds.
  const float loss = std::exp(std::log(0.001f) / (ringSeconds * hz));
  Buffer line(static_cast<size_t>(n));
  OnePole soften(600.0f + bright * 6000.0f);
  for (float& s : line) s = soften.Process(noise.White());
  float mean = 0;
  for (float s : line) mean += s;
  mean /= static_cast<float>(n);
  for (float& s : line) s -= mean;
  float prev = 0, apIn = 0, apOut = 0;
  size_t pos = 0;
  for (float& o : out) {
    const float y = line[pos];
    const float avg = 0.5f * (y + prev) * loss;
    prev = y;
    apOut = c * avg + apIn - c * apOut;
    apIn = avg;
    line[pos] = apOut;
    if (++pos == line.size()) pos = 0;
    o = y;
  }
  const size_t in = static_cast<size_t>(Frames(0.002f));
  for (size_t i = 0; i < in && i < out.size(); ++i) out[i] *= static_cast<float>(i) / in;
  FadeTail(out, 0.03f);
  return out;
}

// Tiny high pings scattered over a window: glitter on top of chimes and fanfares.
void AddSparkles(Buffer& buf, Noise& noise, int count, float start, float span, float amp) {
  for (int k = 0; k < count; ++k) {
    const float t0 = start + span * std::pow(noise.Range(0, 1), 1.3f);
    const float fade = 1.0f - 0.6f * (t0 - start) / span;
    AddPartial(buf, Frames(t0), noise.Range(3000, 8000), amp * fade * noise.Range(0.4f, 1.0f),
               noise.Range(0.02f, 0.06f), 0.001f);
  }
}

// ---- one-shots -----------------------------------------------------------------------------

Buffer ThrowWhoosh() {
  constexpr float kLen = 0.26f;
  Buffer out = Silence(kLen);
  Noise noise(0x7701);
  Svf body, air;
  Biquad top = Biquad::LowPass(8000.0f, 0.7f);  // keeps the air from turning into hiss
  for (size_t i = 0; i < out.size(); ++i) {
    const float u = TimeOf(i) / kLen;
    // The band sweeps up and back down as the blade passes the ear.
    const float sweep = std::sin(kPi * std::pow(u, 0.75f));
    if (i % 8 == 0) {
      body.Set(380.0f + 2100.0f * sweep, 2.4f);
      air.Set(1500.0f + 3800.0f * sweep, 1.1f);
    }
    const float x = noise.White();
    body.Process(x);
    air.Process(x);
    const float env =
        u < 0.3f ? std::pow(u / 0.3f, 1.6f) : std::pow(1.0f - (u - 0.3f) / 0.7f, 2.4f);
    out[i] = top.Process(body.band + 0.22f * air.band) * env;
  }
  Finish(out, -3.0f, -13.0f, 15.0f);
  return out;
}

Buffer WoodThunk() {
  Buffer out = Silence(0.2f);
  Noise noise(0x7702);
  AddDroppingSine(out, 0, 230.0f, 92.0f, 0.012f, 0.9f, 0.042f);
  // Short-lived wood modes: wood damps fast, which is what makes it sound like wood.
  AddPartial(out, 0, 385.0f, 0.45f, 0.028f);
  AddPartial(out, 0, 612.0f, 0.32f, 0.02f);
  AddPartial(out, 0, 1047.0f, 0.22f, 0.013f);
  AddPartial(out, 0, 1730.0f, 0.14f, 0.008f);
  AddNoiseBurst(out, noise, 0, 3200.0f, 1.1f, 1.3f, 0.0025f);  // the bite of the point
  AddNoiseBurst(out, noise, 0, 7000.0f, 3.0f, 0.5f, 0.003f);
  Finish(out, -3.0f, -12.0f, 20.0f);
  return out;
}

Buffer LastHitCrack() {
  Buffer out = Silence(0.78f);
  Noise noise(0x7703);
  AddDroppingSine(out, 0, 190.0f, 58.0f, 0.02f, 1.0f, 0.09f);
  AddPartial(out, 0, 280.0f, 0.45f, 0.05f);
  AddPartial(out, 0, 468.0f, 0.35f, 0.035f);
  AddPartial(out, 0, 815.0f, 0.25f, 0.02f);
  // The split runs as a few fast cracks, not one.
  const float cracks[][2] = {
      {0.0f, 1.0f}, {0.011f, 0.75f}, {0.026f, 0.85f}, {0.043f, 0.55f}, {0.068f, 0.4f}};
  for (const auto& c : cracks)
    AddNoiseBurst(out, noise, Frames(c[0]), noise.Range(1800, 4200), 1.4f, 1.6f * c[1], 0.006f);
  AddNoiseBurst(out, noise, 0, 2400.0f, 0.6f, 0.6f, 0.05f);  // splintering fibres
  // Debris: chips clattering down, dense at first and thinning out.
  for (int k = 0; k < 46; ++k) {
    const float t0 = 0.05f + 0.6f * std::pow(noise.Range(0, 1), 1.7f);
    const float level = 0.45f * (1.0f - t0 / 0.75f) * noise.Range(0.35f, 1.0f);
    const int at = Frames(t0);
    const float hz = noise.Range(900, 4200);
    AddPartial(out, at, hz, level * 0.8f, noise.Range(0.0015f, 0.004f));
    AddNoiseBurst(out, noise, at, hz * 1.4f, 1.5f, level, 0.0015f);
  }
  AddRoom(out, 0.15f, 0.35f, 0.5f);
  Finish(out, -3.0f, -11.0f, 40.0f);
  return out;
}

Buffer KnifeClang() {
  Buffer out = Silence(0.65f);
  Noise noise(0x7704);
  constexpr float f0 = 1180.0f;
  // Inharmonic plate/bar modes; the near-twin of the fundamental gives the ring its shimmer.
  const float partials[][3] = {
      {1.0f, 1.0f, 0.2f},    {1.0041f, 0.7f, 0.19f}, {2.32f, 0.55f, 0.13f},  {2.91f, 0.32f, 0.1f},
      {4.11f, 0.36f, 0.07f}, {5.37f, 0.22f, 0.05f},  {6.94f, 0.15f, 0.035f}, {8.6f, 0.1f, 0.02f}};
  for (const auto& p : partials) AddPartial(out, 0, f0 * p[0], p[1], p[2]);
  // A bright FM burst for the strike itself, kept below the very top octave.
  Biquad tame = Biquad::LowPass(9000.0f, 0.7f);
  for (size_t i = 0; i < static_cast<size_t>(Frames(0.12f)); ++i) {
    const float t = TimeOf(i);
    const float index = 2.2f * std::exp(-t / 0.01f);
    const float mod = std::sin(kTwoPi * f0 * 1.73f * t) * index;
    out[i] += tame.Process(std::sin(kTwoPi * f0 * 3.1f * t + mod)) * 0.45f * Decay(t, 0.018f);
  }
  AddNoiseBurst(out, noise, 0, 5000.0f, 0.8f, 0.9f, 0.003f);
  AddRoom(out, 0.12f, 0.3f, 0.4f);
  Finish(out, -3.0f, -12.0f, 40.0f);
  return out;
}

Buffer AppleSplat() {
  Buffer out = Silence(0.36f);
  Noise noise(0x7705);
  AddNoiseBurst(out, noise, 0, 4200.0f, 0.9f, 0.9f, 0.007f);  // crisp skin
  AddDroppingSine(out, 0, 160.0f, 70.0f, 0.03f, 0.55f, 0.04f);
  // The squelch: noise through a resonant low pass that closes, with a wet gurgle on it.
  Svf lp;
  for (size_t i = 0; i < out.size(); ++i) {
    const float t = TimeOf(i);
    if (i % 8 == 0) lp.Set(350.0f + 2600.0f * std::exp(-t / 0.06f), 3.0f);
    lp.Process(noise.White());
    const float gurgle = 0.65f + 0.35f * std::sin(kTwoPi * 31.0f * t + 4.0f * t * t * 60.0f);
    out[i] += lp.low * 0.8f * std::min(1.0f, t / 0.004f) * Decay(t, 0.075f) * gurgle;
  }
  // Juice droplets: short blips falling in pitch.
  for (int k = 0; k < 8; ++k) {
    const int at = Frames(noise.Range(0.01f, 0.2f));
    const float start = noise.Range(900, 1700);
    AddDroppingSine(out, at, start, start * 0.4f, 0.012f, noise.Range(0.15f, 0.35f), 0.016f,
                    0.002f);
  }
  Finish(out, -3.0f, -12.0f, 25.0f);
  return out;
}

Buffer ButtonClick() {
  Buffer out = Silence(0.06f);
  Noise noise(0x7706);
  AddDroppingSine(out, 0, 1800.0f, 880.0f, 0.004f, 1.0f, 0.008f);
  AddNoiseBurst(out, noise, 0, 5200.0f, 1.5f, 0.5f, 0.0012f);
  Finish(out, -3.0f, -12.0f, 10.0f);
  return out;
}

Buffer CountdownTick() {
  // Exactly one second so a looping source ticks on every second.
  Buffer out(static_cast<size_t>(kRate), 0.0f);
  Noise noise(0x7707);
  AddNoiseBurst(out, noise, 0, 3600.0f, 3.0f, 1.0f, 0.002f);
  AddPartial(out, 0, 2350.0f, 0.6f, 0.01f);
  AddPartial(out, 0, 3920.0f, 0.35f, 0.006f);
  AddPartial(out, 0, 1120.0f, 0.4f, 0.014f);
  Finish(out, -3.0f, -12.0f, 10.0f);
  return out;
}

// ---- stingers ------------------------------------------------------------------------------

struct Stab {
  float at, hold;
  std::vector<float> notes;  // MIDI
};

Buffer BossIntro(const std::vector<float>& drumHits, float drumHz, const std::vector<Stab>& stabs,
                 float length, uint32_t seed) {
  Buffer out = Silence(length);
  Noise noise(seed);
  for (size_t k = 0; k < drumHits.size(); ++k) {
    const bool last = k + 1 == drumHits.size();
    const Buffer hit = Drum(drumHz, last ? 0.45f : 0.2f, noise.NextU32());
    AddAt(out, hit, Frames(drumHits[k]), last ? 1.0f : 0.55f + 0.1f * static_cast<float>(k));
  }
  for (const Stab& stab : stabs)
    for (float note : stab.notes) {
      const Buffer b =
          Brass(MidiHz(note), stab.hold, 0.22f, note < 50 ? 0.5f : 0.9f, noise.NextU32());
      AddAt(out, b, Frames(stab.at), 0.32f);
    }
  AddRoom(out, 0.3f, 0.7f, 0.45f);
  Finish(out, -3.0f, -11.0f, 80.0f);
  return out;
}

Buffer BossOutro(const std::vector<float>& arpeggio, float step, float sparkleAt, float length,
                 uint32_t seed) {
  Buffer out = Silence(length);
  Noise noise(seed);
  // Each note keeps sounding after the next comes in, so the run blooms into the chord.
  const float end = step * static_cast<float>(arpeggio.size() - 1) + 0.45f;
  for (size_t k = 0; k < arpeggio.size(); ++k) {
    const float at = step * static_cast<float>(k);
    const float hz = MidiHz(arpeggio[k]);
    AddAt(out, Brass(hz, end - at, 0.25f, 1.0f, noise.NextU32()), Frames(at), 0.28f);
    AddAt(out, Bell(hz * 2.0f, 0.35f), Frames(at), 0.16f);
  }
  AddAt(out, Drum(MidiHz(arpeggio.front()) * 0.5f, 0.3f, noise.NextU32()),
        Frames(step * static_cast<float>(arpeggio.size() - 1)), 0.5f);
  AddSparkles(out, noise, 14, sparkleAt, 0.5f, 0.08f);
  AddRoom(out, 0.28f, 0.6f, 0.4f);
  Finish(out, -3.0f, -11.0f, 80.0f);
  return out;
}

Buffer UnlockChime() {
  Buffer out = Silence(1.4f);
  Noise noise(0x7710);
  const float run[] = {84, 86, 88, 91, 93, 96};  // C major pentatonic, upward
  for (size_t k = 0; k < std::size(run); ++k)
    AddAt(out, Bell(MidiHz(run[k]), 0.32f), Frames(0.055f * static_cast<float>(k)),
          0.5f + 0.06f * static_cast<float>(k));
  AddSparkles(out, noise, 22, 0.05f, 0.6f, 0.12f);
  Echo echo(0.16f, 0.35f, 5000.0f);
  Buffer echoes(out.size());
  echo.Process(out.data(), echoes.data(), out.size());
  for (size_t i = 0; i < out.size(); ++i) out[i] += 0.3f * echoes[i];
  AddRoom(out, 0.25f, 0.55f, 0.3f);
  Finish(out, -3.0f, -12.0f, 80.0f);
  return out;
}

Buffer GiftFanfare() {
  Buffer out = Silence(1.7f);
  Noise noise(0x7711);
  // Three pickups and a held landing, with the harmony a third below.
  const Stab notes[] = {{0.0f, 0.07f, {67, 64}},
                        {0.13f, 0.07f, {67, 64}},
                        {0.26f, 0.07f, {67, 64}},
                        {0.39f, 0.7f, {72, 67, 64, 60}}};
  for (const Stab& s : notes) {
    const bool pickup = s.hold < 0.1f;  // short and detached, so the three are heard as three
    for (float note : s.notes)
      AddAt(out, Brass(MidiHz(note), s.hold, pickup ? 0.05f : 0.2f, 1.0f, noise.NextU32()),
            Frames(s.at), pickup ? 0.36f : 0.3f);
  }
  AddAt(out, Drum(65.0f, 0.25f, noise.NextU32()), Frames(0.39f), 0.45f);
  AddAt(out, Bell(MidiHz(84), 0.4f), Frames(0.39f), 0.2f);
  AddAt(out, Bell(MidiHz(88), 0.4f), Frames(0.45f), 0.16f);
  AddSparkles(out, noise, 18, 0.4f, 0.7f, 0.09f);
  AddRoom(out, 0.25f, 0.55f, 0.4f);
  Finish(out, -3.0f, -11.0f, 80.0f);
  return out;
}

// ---- music ---------------------------------------------------------------------------------

// Echoes and the room die away (below -100 dB) well within this; see ThroughLoop.
constexpr float kTailSeconds = 4.0f;

// Primes fx with the loop's last seconds, then runs it over the whole loop: the tail of the
// end is in the effect's memory as the start comes round, as it will be when it plays looped.
template <class Fx>
Buffer ThroughLoop(const Buffer& loop, Fx& fx) {
  const size_t tail = std::min(loop.size(), static_cast<size_t>(Frames(kTailSeconds)));
  Buffer out(loop.size());
  fx.Process(loop.data() + loop.size() - tail, out.data(), tail);  // only primes
  fx.Process(loop.data(), out.data(), loop.size());
  return out;
}

Buffer Music() {
  // 126 bpm puts a beat on exactly 21000 frames, so the grid never drifts off the sample clock.
  constexpr int kBeat = 21000, kEighth = kBeat / 2, kBar = kBeat * 4, kBars = 8;
  constexpr int kLength = kBar * kBars;
  Noise noise(0x7720);

  // I V vi IV I V IV V: the last bar leans back into the first.
  struct Chord {
    int root;                // bass, MIDI
    std::vector<float> pad;  // MIDI
  };
  const Chord chords[kBars] = {{48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {57, 60, 64}},
                               {41, {57, 60, 65}}, {48, {60, 64, 67}}, {43, {59, 62, 67}},
                               {41, {57, 60, 65}}, {43, {59, 62, 65}}};
  struct Note {
    int step;  // eighths from the loop start
    float midi;
    float len;  // eighths
  };
  const Note melody[] = {
      {0, 76, 2},  {2, 79, 2},  {4, 84, 2},  {6, 79, 1},  {7, 81, 1},   // C
      {8, 79, 2},  {10, 74, 1}, {11, 76, 1}, {12, 74, 2}, {14, 71, 2},  // G
      {16, 72, 2}, {18, 76, 2}, {20, 81, 2}, {22, 79, 1}, {23, 76, 1},  // Am
      {24, 77, 2}, {26, 81, 2}, {28, 84, 4},                            // F
      {32, 76, 2}, {34, 79, 2}, {36, 84, 2}, {38, 86, 1}, {39, 84, 1},  // C
      {40, 83, 2}, {42, 79, 2}, {44, 74, 2}, {46, 79, 2},               // G
      {48, 81, 2}, {50, 77, 2}, {52, 84, 2}, {54, 81, 2},               // F
      {56, 79, 2}, {58, 83, 1}, {59, 81, 1}, {60, 79, 2}, {62, 74, 2},  // G
  };

  Buffer lead(kLength, 0.0f), pads(kLength, 0.0f), bass(kLength, 0.0f), drums(kLength, 0.0f);

  for (const Note& n : melody) {
    const float accent = n.step % 8 == 0 ? 1.0f : (n.step % 2 == 0 ? 0.85f : 0.7f);
    const float ring = 0.5f + 0.12f * n.len;
    AddWrapped(lead, Pluck(MidiHz(n.midi), ring + 0.15f, ring, 0.55f, noise), n.step * kEighth,
               2.4f * accent);
    // A music-box glint an octave up on the beats.
    if (n.step % 2 == 0)
      AddWrapped(lead, Bell(MidiHz(n.midi + 12), 0.16f), n.step * kEighth, 0.12f);
  }

  // Soft pads: two detuned saws per chord tone, darkened, breathing in and out over each bar.
  // The tones share one filter and envelope, so the chord is summed first and filtered once.
  for (int bar = 0; bar < kBars; ++bar) {
    const float hold = static_cast<float>(kBar) / kRate - 0.1f;
    Buffer chord = Silence(hold + 0.9f);
    // One oscillator at a time over the whole bar keeps its phase in a register.
    for (float note : chords[bar].pad)
      for (float cents : {-6.0f, 6.0f}) {
        Saw saw(noise.Range(0, 1), MidiHz(note) * Cents(cents));
        for (float& v : chord) v += saw.Next();
      }
    Biquad lp = Biquad::LowPass(1300.0f, 0.7f);
    Adsr env(0.25f, 0.6f, 0.8f, 0.3f, hold);
    for (float& v : chord) v = lp.Process(v) * env.Next();
    FadeTail(chord, 0.05f);
    AddWrapped(pads, chord, bar * kBar, 0.045f);
  }

  // Bass: round sine with a little second harmonic, on a bouncy root-fifth figure.
  for (int bar = 0; bar < kBars; ++bar) {
    const int root = chords[bar].root;
    const float figure[][3] = {{0, 0, 3}, {3, 0, 1}, {4, 7, 2}, {6, 0, 2}};  // step, interval, len
    for (const auto& f : figure) {
      const float hz = MidiHz(static_cast<float>(root + static_cast<int>(f[1])));
      const float hold = f[2] * kEighth / kRate - 0.03f;
      Buffer b = Silence(hold + 0.12f);
      Adsr env(0.006f, 0.35f, 0.0f, 0.025f, hold);
      Phasor osc(hz);
      for (float& s : b) {
        // sin 2x = 2 sin x cos x: the second harmonic for free.
        s = osc.Sin() * (1.0f + 0.5f * osc.Cos()) * env.Next();
        osc.Advance();
      }
      FadeTail(b, 0.01f);
      AddWrapped(bass, b, bar * kBar + static_cast<int>(f[0]) * kEighth, 0.22f);
    }
  }

  // A gentle beat: soft kick on 1 and 3, a light snare on 2 and 4, hats on the eighths.
  Buffer kick = Silence(0.3f);
  AddDroppingSine(kick, 0, 130.0f, 52.0f, 0.025f, 1.0f, 0.09f);
  FadeTail(kick, 0.05f);
  Buffer snare = Silence(0.25f);
  AddNoiseBurst(snare, noise, 0, 1900.0f, 0.8f, 0.9f, 0.05f);
  AddDroppingSine(snare, 0, 260.0f, 185.0f, 0.01f, 0.5f, 0.04f);
  FadeTail(snare, 0.04f);
  Buffer hat = Silence(0.07f);
  {
    Biquad hp = Biquad::HighPass(7000.0f, 0.7f);
    for (size_t i = 0; i < hat.size(); ++i)
      hat[i] = hp.Process(noise.White()) * Decay(TimeOf(i), 0.014f);
    FadeTail(hat, 0.01f);
  }
  for (int bar = 0; bar < kBars; ++bar) {
    const int at = bar * kBar;
    AddWrapped(drums, kick, at, 0.48f);
    AddWrapped(drums, kick, at + 2 * kBeat, 0.4f);
    if (bar % 2 == 1) AddWrapped(drums, kick, at + 3 * kBeat + kEighth, 0.26f);
    AddWrapped(drums, snare, at + kBeat, 0.22f);
    AddWrapped(drums, snare, at + 3 * kBeat, 0.22f);
    for (int e = 0; e < 8; ++e) AddWrapped(drums, hat, at + e * kEighth, e % 2 ? 0.16f : 0.09f);
  }

  // Dotted-eighth echo on the lead, then one shared room for everything.
  Echo echo(3.0f * kEighth / kRate, 0.32f, 3500.0f);
  const Buffer echoes = ThroughLoop(lead, echo);

  Buffer mix(kLength, 0.0f), send(kLength, 0.0f);
  for (int i = 0; i < kLength; ++i) {
    mix[i] = lead[i] + 0.28f * echoes[i] + pads[i] + bass[i] + drums[i];
    send[i] = 0.35f * lead[i] + 0.3f * echoes[i] + 0.6f * pads[i] + 0.1f * drums[i];
  }
  Room room(0.6f, 0.5f);
  const Buffer wet = ThroughLoop(send, room);
  double mean = 0;
  for (int i = 0; i < kLength; ++i) {
    mix[i] += 0.4f * wet[i];
    mean += mix[i];
  }
  // Subtracting the mean removes DC without a filter, so the loop stays exactly periodic.
  mean /= kLength;
  for (float& s : mix) s -= static_cast<float>(mean);
  const float peak = PeakOf(mix);
  float gain = DbToGain(-3.0f) / peak;
  const float rms = LoudestRms(mix) * gain;
  if (rms > DbToGain(-14.0f)) gain *= DbToGain(-14.0f) / rms;
  for (float& s : mix) s *= gain;
  return mix;
}

}  // namespace

std::vector<eng::ClipPtr> SoundBank::All() const {
  std::vector<eng::ClipPtr> all = {throwWhoosh, woodThunk,   lastHitCrack, knifeClang,
                                   appleSplat,  buttonClick, countdownTick};
  all.insert(all.end(), bossIntro.begin(), bossIntro.end());
  all.insert(all.end(), bossOutro.begin(), bossOutro.end());
  all.push_back(unlockChime);
  all.push_back(giftFanfare);
  all.push_back(music);
  return all;
}

SoundBank MakeSoundBank() {
  SoundBank bank = MakePlaySounds();
  AddLaterSounds(bank);
  return bank;
}

SoundBank MakePlaySounds() {
  SoundBank bank;
  bank.throwWhoosh = Clip("throwWhoosh", ThrowWhoosh());
  bank.woodThunk = Clip("woodThunk", WoodThunk());
  bank.lastHitCrack = Clip("lastHitCrack", LastHitCrack());
  bank.knifeClang = Clip("knifeClang", KnifeClang());
  bank.appleSplat = Clip("appleSplat", AppleSplat());
  bank.buttonClick = Clip("buttonClick", ButtonClick());
  bank.countdownTick = Clip("countdownTick", CountdownTick());
  return bank;
}

void AddLaterSounds(SoundBank& bank) {
  if (bank.music) return;
  // D minor hit; a diminished push into D minor; a roll into E minor.
  bank.bossIntro.push_back(Clip(
      "bossIntro1", BossIntro({0.0f}, 52.0f, {{0.0f, 0.9f, {38, 50, 57, 62, 65}}}, 2.1f, 0x7730)));
  bank.bossIntro.push_back(Clip(
      "bossIntro2", BossIntro({0.0f, 0.2f}, 55.0f,
                              {{0.0f, 0.1f, {49, 55, 61, 64}}, {0.2f, 0.85f, {38, 50, 57, 62, 65}}},
                              2.2f, 0x7731)));
  bank.bossIntro.push_back(
      Clip("bossIntro3", BossIntro({0.0f, 0.13f, 0.23f, 0.31f, 0.38f}, 48.0f,
                                   {{0.38f, 0.9f, {40, 52, 59, 64, 67}}}, 2.3f, 0x7732)));

  bank.bossOutro.push_back(
      Clip("bossOutro1", BossOutro({60, 64, 67, 72, 76}, 0.085f, 0.34f, 1.6f, 0x7740)));
  bank.bossOutro.push_back(
      Clip("bossOutro2", BossOutro({55, 59, 62, 67, 71, 74, 79}, 0.06f, 0.36f, 1.7f, 0x7741)));

  bank.unlockChime = Clip("unlockChime", UnlockChime());
  bank.giftFanfare = Clip("giftFanfare", GiftFanfare());
  bank.music = Clip("music", Music());
}

}  // namespace ww
