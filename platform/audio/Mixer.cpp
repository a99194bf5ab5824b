/*
 * Turns clips into limited stereo output, with one mutex shared by the control calls and Mix. The
 * pool holds one-shots and fading tails, while each source holds its own current voice. Stopping
 * or restarting a source moves that voice to the pool with target 0, so the tail fades while the
 * source is already free to play again. Mix works in chunks: it sums the voices into a mono
 * buffer, applies the output gain and limiter, and writes the result to both channels.
 */
#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// Volume may go up to 4, leaving the limiter to hold the sum down; a non-finite value becomes
// silence.
float SaneVolume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 4.0f) : 0.0f; }
// The lower bound keeps the step above zero, so a voice keeps moving toward its clip's end.
float SanePitch(float p) { return std::isfinite(p) ? std::clamp(p, 0.05f, 8.0f) : 1.0f; }

}  // namespace

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : AudioClip::kSampleRate) {
  // Reserved up front so adding a voice does not reallocate; Release and PlayOneShot overwrite a
  // voice once kPoolSize is reached.
  pool_.reserve(kPoolSize);
  // One slot extra, because Record adds the new name before it drops the oldest.
  recent_.reserve(kProbeLength + 1);
  // Release of the peak follower: long enough that the gain does not pump on every cycle of a
  // low note, short enough that a loud burst does not duck what follows for long.
  limiterRelease_ = std::exp(-1.0f / (0.08f * static_cast<float>(sampleRate_)));
}

double Mixer::StepFor(const AudioClip& clip, float pitch) const {
  // Clip frames to advance per output frame: a 22050 Hz clip at pitch 2 in a 44100 Hz mixer gives
  // 2 * 22050 / 44100 = 1.
  return static_cast<double>(SanePitch(pitch)) * clip.SampleRate() / sampleRate_;
}

// Needs at least one sample, since front() is undefined on an empty vector; PlayOneShot and Play
// turn empty clips away first.
float Mixer::StartGain(const AudioClip& clip, float volume) {
  // A clip that starts mid-wave (a music loop entered at its top) would jump from silence:
  // fade it in over the ramp instead. Clips that start at rest play from their first sample.
  return std::fabs(clip.Samples().front()) > kQuietStart ? 0.0f : volume;
}

// Expects mutex_ to be held. The pointer lasts only until sources_ changes, so callers use it
// within the same lock.
Mixer::Source* Mixer::Find(SourceId id) {
  for (Source& s : sources_)
    if (s.id == id) return &s;
  return nullptr;
}

const Mixer::Source* Mixer::Find(SourceId id) const {
  for (const Source& s : sources_)
    if (s.id == id) return &s;
  return nullptr;
}

void Mixer::Record(const std::string& name) {
  recent_.push_back(name);
  if (recent_.size() > kProbeLength) recent_.erase(recent_.begin());
  // Names drop out of recent_ after 64 starts, but the count per name keeps growing until
  // ClearProbe.
  ++counts_[name];
}

void Mixer::Release(Voice voice) {
  voice.released = true;
  voice.target = 0;
  // A voice already at zero gain, such as a muted source's, has no tail to fade.
  if (voice.gain <= 0) return;
  if (pool_.size() >= kPoolSize) {
    // Only reachable when many tails fade at once: cut the oldest rather than grow the pool
    // (which would allocate while the audio thread may be waiting on the lock).
    auto oldest = std::min_element(pool_.begin(), pool_.end(), [](const Voice& a, const Voice& b) {
      // Released voices sort before live ones, then lower serials first: a tail with serial 9 is
      // overwritten before a live voice with serial 3.
      return a.released != b.released ? a.released : a.serial < b.serial;
    });
    *oldest = std::move(voice);
    return;
  }
  pool_.push_back(std::move(voice));
}

void Mixer::PlayOneShot(ClipPtr clip, float volume, float pitch) {
  if (!clip || clip->Frames() == 0) return;
  const float v = SaneVolume(volume);
  std::lock_guard lock(mutex_);
  Record(clip->Name());
  int live = 0;
  Voice* oldest = nullptr;
  for (Voice& voice : pool_) {
    if (voice.released) continue;
    ++live;
    if (!oldest || voice.serial < oldest->serial) oldest = &voice;
  }
  // The new voice is not counted yet, so 24 live ones means one must go. It is only marked
  // released here and fades out in the pool.
  if (live >= kMaxOneShots && oldest) {
    oldest->released = true;
    oldest->target = 0;
  }
  Voice voice;
  voice.clip = clip;
  voice.step = StepFor(*clip, pitch);
  voice.target = v;
  voice.gain = StartGain(*clip, v);
  voice.serial = nextSerial_++;
  // The live limit alone does not bound the pool, since tails share it. When it is full, the same
  // order as in Release picks the voice to overwrite.
  if (pool_.size() >= kPoolSize) {
    auto victim = std::min_element(pool_.begin(), pool_.end(), [](const Voice& a, const Voice& b) {
      return a.released != b.released ? a.released : a.serial < b.serial;
    });
    *victim = std::move(voice);
  } else {
    pool_.push_back(std::move(voice));
  }
}

int Mixer::ActiveOneShots() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(pool_.begin(), pool_.end(), [](const Voice& v) { return !v.released; }));
}

SourceId Mixer::CreateSource() {
  std::lock_guard lock(mutex_);
  Source s;
  s.id = nextId_++;
  // If the counter wraps round to 0 it would hand out kNoSource, so that value is skipped.
  if (nextId_ == kNoSource) nextId_ = 1;
  sources_.push_back(std::move(s));
  return sources_.back().id;
}

void Mixer::DestroySource(SourceId id) {
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(sources_.begin(), sources_.end(), [id](const Source& s) { return s.id == id; });
  if (it == sources_.end()) return;
  // Must happen before the erase, which destroys the source's voice. The moved voice holds its own
  // ClipPtr, so the samples outlive the source.
  if (it->playing) Release(std::move(it->voice));
  sources_.erase(it);
}

void Mixer::SetClip(SourceId id, ClipPtr clip) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s) return;
  // There is no check for an unchanged clip: setting the same one again also stops playback.
  if (s->playing) Release(std::move(s->voice));
  s->playing = false;
  s->voice = Voice{};
  s->clip = std::move(clip);
}

void Mixer::SetVolume(SourceId id, float volume) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s) return;
  s->volume = SaneVolume(volume);
  // Only the target changes here; Render walks the gain toward it.
  s->voice.target = s->mute ? 0.0f : s->volume;
}

void Mixer::SetMute(SourceId id, bool mute) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s) return;
  s->mute = mute;
  s->voice.target = s->mute ? 0.0f : s->volume;
}

void Mixer::SetLoop(SourceId id, bool loop) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s) return;
  s->loop = loop;
  // Reaches a voice that is already playing: turning looping off lets the current pass run to the
  // clip's end.
  s->voice.loop = loop;
}

void Mixer::SetPitch(SourceId id, float pitch) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s) return;
  s->pitch = SanePitch(pitch);
  // The position is kept, so a playing sound changes speed from where it is. Before the first Play
  // the voice has no clip to take a rate from.
  if (s->voice.clip) s->voice.step = StepFor(*s->voice.clip, s->pitch);
}

void Mixer::Play(SourceId id) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s || !s->clip || s->clip->Frames() == 0) return;
  if (s->playing) Release(std::move(s->voice));
  Voice voice;
  voice.clip = s->clip;
  voice.step = StepFor(*s->clip, s->pitch);
  voice.target = s->mute ? 0.0f : s->volume;
  voice.gain = StartGain(*s->clip, voice.target);
  voice.loop = s->loop;
  voice.serial = nextSerial_++;
  s->voice = std::move(voice);
  s->playing = true;
  Record(s->clip->Name());
}

void Mixer::Stop(SourceId id) {
  std::lock_guard lock(mutex_);
  Source* s = Find(id);
  if (!s || !s->playing) return;
  Release(std::move(s->voice));
  s->voice = Voice{};
  s->playing = false;
}

bool Mixer::IsPlaying(SourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = Find(id);
  return s && s->playing;
}

ClipPtr Mixer::Clip(SourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = Find(id);
  return s ? s->clip : nullptr;
}

float Mixer::Volume(SourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = Find(id);
  return s ? s->volume : 0.0f;
}

bool Mixer::IsMuted(SourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = Find(id);
  return s && s->mute;
}

bool Mixer::IsLooping(SourceId id) const {
  std::lock_guard lock(mutex_);
  const Source* s = Find(id);
  return s && s->loop;
}

void Mixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  master_ = SaneVolume(volume);
}

float Mixer::MasterVolume() const {
  std::lock_guard lock(mutex_);
  return master_;
}

void Mixer::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

bool Mixer::IsPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void Mixer::StopAll() {
  std::lock_guard lock(mutex_);
  // Voices fade instead of being cleared, so ActiveOneShots drops to 0 at once but the pool
  // empties only as Mix runs.
  for (Voice& v : pool_) {
    v.released = true;
    v.target = 0;
  }
  for (Source& s : sources_) {
    if (s.playing) Release(std::move(s.voice));
    s.voice = Voice{};
    s.playing = false;
  }
}

std::vector<std::string> Mixer::RecentlyStarted() const {
  std::lock_guard lock(mutex_);
  return recent_;
}

int Mixer::StartCount(const std::string& clipName) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(clipName);
  return it == counts_.end() ? 0 : it->second;
}

int64_t Mixer::FramesMixed() const {
  std::lock_guard lock(mutex_);
  return framesMixed_;
}

// Leaves framesMixed_ alone; that count runs for the mixer's lifetime.
void Mixer::ClearProbe() {
  std::lock_guard lock(mutex_);
  recent_.clear();
  counts_.clear();
}

// Takes whole runs at once when gain and position allow, otherwise interpolates frame by frame
// while ramping the gain. On false, Mix drops a pool voice or marks the source as no longer
// playing.
bool Mixer::Render(Voice& v, float* acc, int frames) {
  const std::vector<float>& data = v.clip->Samples();
  const int64_t n = static_cast<int64_t>(data.size());
  if (n == 0) return false;
  const float* s = data.data();
  constexpr float kRampStep = 1.0f / kRampFrames;
  int i = 0;
  while (i < frames) {
    if (v.released && v.gain <= 0) return false;
    if (v.pos >= static_cast<double>(n)) {
      if (!v.loop) return false;
      // Keeps the overshoot: position 1000.5 in a 1000-frame clip resumes at 0.5, so a pitched
      // loop does not drift.
      v.pos = std::fmod(v.pos, static_cast<double>(n));
    }
    if (v.gain == v.target && v.step == 1.0 && v.pos == std::floor(v.pos)) {
      // Steady gain at the clip's own rate: a straight scaled add the compiler vectorises.
      const int64_t p = static_cast<int64_t>(v.pos);
      // Stops at the block's end or the clip's end, whichever is nearer, so the loop gets back to
      // the wrap test above.
      const int run = static_cast<int>(std::min<int64_t>(frames - i, n - p));
      const float g = v.gain;
      // A silent voice skips the add but still advances, which is how a muted source keeps its
      // place.
      if (g != 0)
        for (int k = 0; k < run; ++k) acc[i + k] += s[p + k] * g;
      i += run;
      v.pos += run;
      continue;
    }
    const int64_t p = static_cast<int64_t>(v.pos);
    const float frac = static_cast<float>(v.pos - static_cast<double>(p));
    const float a = s[p];
    // A looping clip interpolates across its seam into its own start.
    const float b = p + 1 < n ? s[p + 1] : (v.loop ? s[0] : 0.0f);
    // min and max land exactly on the target, which the equality test for the fast path relies on.
    // From 0 to 0.5 takes 128 frames.
    if (v.gain < v.target)
      v.gain = std::min(v.target, v.gain + kRampStep);
    else if (v.gain > v.target)
      v.gain = std::max(v.target, v.gain - kRampStep);
    acc[i] += (a + (b - a) * frac) * v.gain;
    v.pos += v.step;
    ++i;
  }
  // Gain or position may have run out on the block's last frame, after the tests at the top of the
  // loop.
  if (v.released && v.gain <= 0) return false;
  return v.loop || v.pos < static_cast<double>(n);
}

void Mixer::Mix(float* out, int frames) {
  if (!out || frames <= 0) return;
  std::lock_guard lock(mutex_);
  framesMixed_ += frames;
  constexpr float kRampStep = 1.0f / kRampFrames;
  for (int done = 0; done < frames;) {
    // acc_ holds kChunk frames, so a 1024-frame block is rendered as two of 512.
    const int n = std::min(kChunk, frames - done);
    float* o = out + 2 * done;
    done += n;
    const float target = paused_ ? 0.0f : master_;
    // A pause first ramps outGain_ down with voices still advancing, and they freeze only once it
    // reaches 0. The test runs once per chunk, so the chunk in which the fade ends is still
    // rendered whole.
    if (paused_ && outGain_ <= 0) {
      std::fill(o, o + 2 * n, 0.0f);
      continue;
    }
    std::fill(acc_, acc_ + n, 0.0f);
    for (size_t k = 0; k < pool_.size();) {
      if (Render(pool_[k], acc_, n)) {
        ++k;
      } else {
        // The last voice fills the gap and k stays put, so that voice is rendered too. This
        // shuffles the pool, which is why age is judged by serial.
        pool_[k] = std::move(pool_.back());
        pool_.pop_back();
      }
    }
    for (Source& src : sources_)
      if (src.playing && !Render(src.voice, acc_, n)) src.playing = false;

    for (int i = 0; i < n; ++i) {
      if (outGain_ < target)
        outGain_ = std::min(target, outGain_ + kRampStep);
      else if (outGain_ > target)
        outGain_ = std::max(target, outGain_ - kRampStep);
      float x = acc_[i] * outGain_;
      // Peak limiter: instant attack, smooth release. The follower never sits below the
      // current sample, so the scaled sample never passes kLimit and the sum cannot wrap.
      limiterEnv_ = std::max(std::fabs(x), limiterEnv_ * limiterRelease_);
      // A sample of 1.8 sets the follower to 1.8 and is scaled by 0.9 / 1.8 = 0.5, giving 0.9.
      if (limiterEnv_ > kLimit) x *= kLimit / limiterEnv_;
      x = std::clamp(x, -1.0f, 1.0f);
      o[2 * i] = x;
      o[2 * i + 1] = x;
    }
  }
}

}  // namespace eng
