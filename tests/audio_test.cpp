// Mixer behaviour, the SDL device glue without sound hardware, and the synthesized bank.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "content/sound/Sounds.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/Mixer.h"
#include "platform/engine/Log.h"

namespace {

using eng::ClipPtr;
using eng::Mixer;

// Test clips all start at rest (sample 0 is zero) so they play from their first sample.
ClipPtr Sine(const std::string& name, float hz, int frames, float amp) {
  // Sample 0 is sin(0) = 0, and the phase advances by hz / 44100 of a cycle per frame, so 441 Hz
  // would repeat every 100 frames.
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[i] = amp * std::sin(2.0f * 3.14159265f * hz * i / 44100.0f);
  return eng::MakeClip(name, std::move(s));
}

// 0, 0.0005, 0.001, ...: every frame distinct, so any skipped or repeated frame shows.
ClipPtr Ramp(const std::string& name, int frames) {
  // The values stay below 0.5, well under the limiter, so the output can be compared with the clip
  // directly.
  std::vector<float> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) s[i] = 0.5f * i / frames;
  return eng::MakeClip(name, std::move(s));
}

// A constant level makes mixed output easy to predict: voices simply add up to the sum of their
// values. The first sample is overwritten, so frames must be at least 1.
ClipPtr Level(const std::string& name, int frames, float value) {
  std::vector<float> s(static_cast<size_t>(frames), value);
  s[0] = 0;
  return eng::MakeClip(name, std::move(s));
}

float At(const ClipPtr& clip, size_t i) { return clip->Samples()[i]; }

// Renders frames of output and returns the left channel, checking the right matches it.
std::vector<float> Render(Mixer& mixer, int frames) {
  // The mixer writes interleaved stereo, two floats per frame, so the buffer holds twice the frame
  // count.
  std::vector<float> stereo(static_cast<size_t>(frames) * 2);
  mixer.Mix(stereo.data(), frames);
  std::vector<float> left(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    left[i] = stereo[2 * i];
    EXPECT_EQ(stereo[2 * i], stereo[2 * i + 1]) << "frame " << i;
  }
  return left;
}

// Passing a start index skips the frames in which a fade is still allowed to sound.
float MaxAbs(const std::vector<float>& v, size_t from = 0) {
  float m = 0;
  for (size_t i = from; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
  return m;
}

TEST(Mixer, OverlappingOneShotsSumFrameByFrame) {
  Mixer mixer;
  const ClipPtr a = Sine("a", 440, 2000, 0.3f), b = Sine("b", 660, 2000, 0.25f);
  mixer.PlayOneShot(a);
  // Letting the first voice run 300 frames alone makes the two overlap at different positions,
  // which would expose voices sharing one play position.
  const std::vector<float> head = Render(mixer, 300);
  for (size_t i = 0; i < head.size(); ++i) ASSERT_FLOAT_EQ(head[i], At(a, i)) << i;
  mixer.PlayOneShot(b, 0.5f);
  const std::vector<float> out = Render(mixer, 2100);
  for (size_t i = 0; i < out.size(); ++i) {
    // The first clip continues from sample 300 and ends after 1700 more frames, while the second,
    // at half volume, lasts 2000. The last 100 of the 2100 frames must therefore be silent.
    const float expect = (i + 300 < 2000 ? At(a, i + 300) : 0) + (i < 2000 ? 0.5f * At(b, i) : 0);
    ASSERT_NEAR(out[i], expect, 1e-6f) << "frame " << i;
  }
  EXPECT_EQ(mixer.ActiveOneShots(), 0);
}

TEST(Mixer, VolumeAndMasterScaleTheOutput) {
  struct Case {
    float volume, master, scale;
  } cases[] = {{1, 1, 1}, {0.5f, 1, 0.5f}, {1, 0.25f, 0.25f}, {0.5f, 0.5f, 0.25f}, {0, 1, 0}};
  const ClipPtr tone = Sine("tone", 300, 4000, 0.5f);
  for (const Case& c : cases) {
    // A new mixer for each case keeps the master level and voices of one case out of the next. The
    // expected scale is volume times master, so 0.5 with 0.5 gives 0.25.
    Mixer mixer;
    mixer.SetMasterVolume(c.master);
    Render(mixer, 1024);  // the master level glides; let it settle first
    mixer.PlayOneShot(tone, c.volume);
    const std::vector<float> out = Render(mixer, 4000);
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_NEAR(out[i], At(tone, i) * c.scale, 1e-6f)
          << "volume " << c.volume << " master " << c.master << " frame " << i;
  }
}

TEST(Mixer, SourceLoopWrapsSeamlesslyOrStopsAtTheEnd) {
  constexpr int kClip = 1000, kRendered = 3500;
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "loop on" : "loop off");
    Mixer mixer;
    const ClipPtr ramp = Ramp("ramp", kClip);
    const eng::SourceId id = mixer.CreateSource();
    mixer.SetClip(id, ramp);
    mixer.SetLoop(id, loop);
    mixer.Play(id);
    // Odd block sizes so the clip's end lands mid-block.
    std::vector<float> out;
    // The blocks add up to 3500 frames. They end at 333, 1357, 2057 and 3500, so the wraps at
    // 1000, 2000 and 3000 all fall inside a block.
    for (int block : {333, 1024, 700, 1443}) {
      const std::vector<float> part = Render(mixer, block);
      out.insert(out.end(), part.begin(), part.end());
    }
    ASSERT_EQ(out.size(), static_cast<size_t>(kRendered));
    for (int k = 0; k < kRendered; ++k) {
      // With looping on, frame 2345 must be sample 345. With it off, everything from frame 1000
      // onwards is silence.
      const float expect = loop ? At(ramp, k % kClip) : (k < kClip ? At(ramp, k) : 0.0f);
      ASSERT_FLOAT_EQ(out[k], expect) << "frame " << k;
    }
    // Nobody calls Stop here: a source without looping has to report its own end.
    EXPECT_EQ(mixer.IsPlaying(id), loop);
  }
}

TEST(Mixer, MuteSilencesWithoutStopping) {
  constexpr int kClip = 1000;
  Mixer mixer;
  const ClipPtr ramp = Ramp("ramp", kClip);
  const eng::SourceId id = mixer.CreateSource();
  mixer.SetClip(id, ramp);
  mixer.SetLoop(id, true);
  mixer.Play(id);
  Render(mixer, 500);
  mixer.SetMute(id, true);
  // Exactly one fade length is rendered, so the block after it can be required to be completely
  // silent.
  const std::vector<float> fading = Render(mixer, Mixer::kRampFrames);
  EXPECT_GT(std::fabs(fading.front()), 0.0f) << "mute should fade, not cut";
  EXPECT_EQ(MaxAbs(Render(mixer, 2000)), 0.0f);
  // Mute and playback are separate states, and a muted source still counts as playing.
  EXPECT_TRUE(mixer.IsPlaying(id));
  EXPECT_TRUE(mixer.IsMuted(id));

  mixer.SetMute(id, false);
  // All frames rendered since Play, muted or not, give the clip position expected on return.
  const int elapsed = 500 + Mixer::kRampFrames + 2000;
  // The first kRampFrames frames are still fading in, so the comparison below starts after them.
  const std::vector<float> back = Render(mixer, 1500);
  // Muted time still advanced the clip: the sound resumes where it would have been.
  for (int k = Mixer::kRampFrames; k < 1500; ++k)
    ASSERT_FLOAT_EQ(back[k], At(ramp, (elapsed + k) % kClip)) << "frame " << k;
}

TEST(Mixer, StopClearsAndPlayRestartsFromTheTop) {
  Mixer mixer;
  const ClipPtr ramp = Ramp("ramp", 1000);
  const eng::SourceId id = mixer.CreateSource();
  mixer.SetClip(id, ramp);
  mixer.SetLoop(id, true);
  mixer.Play(id);
  Render(mixer, 700);
  mixer.Stop(id);
  // The source reports stopped at once, although its fade-out has not been rendered yet.
  EXPECT_FALSE(mixer.IsPlaying(id));
  const std::vector<float> tail = Render(mixer, 1024);
  EXPECT_GT(std::fabs(tail.front()), 0.0f) << "stop should fade, not cut";
  EXPECT_EQ(MaxAbs(tail, Mixer::kRampFrames), 0.0f);

  mixer.Play(id);
  const std::vector<float> again = Render(mixer, 1000);
  // The comparison begins with frame 0, so the new start must neither resume near sample 700 nor
  // inherit any gain from the earlier fade.
  for (int k = 0; k < 1000; ++k) ASSERT_FLOAT_EQ(again[k], At(ramp, k)) << "frame " << k;

  // The first call stops the looping source and the second a fresh one-shot, so both kinds of
  // voice are covered.
  mixer.StopAll();
  mixer.PlayOneShot(ramp);
  mixer.StopAll();
  EXPECT_FALSE(mixer.IsPlaying(id));
  EXPECT_EQ(mixer.ActiveOneShots(), 0);
  EXPECT_EQ(MaxAbs(Render(mixer, 1024), Mixer::kRampFrames), 0.0f);
}

TEST(Mixer, PauseHoldsEveryVoiceWhereItWas) {
  constexpr int kClip = 3000;
  Mixer mixer;
  const eng::SourceId id = mixer.CreateSource();
  // Every sample but the first is nonzero, which allows the heard frames to be counted below.
  mixer.SetClip(id, Level("level", kClip, 0.5f));
  mixer.Play(id);
  Render(mixer, 1000);
  mixer.SetPaused(true);
  // The pause fade consumes clip frames as it plays, so this block has to be subtracted from what
  // remains.
  Render(mixer, Mixer::kRampFrames);
  EXPECT_EQ(MaxAbs(Render(mixer, 20000)), 0.0f);
  EXPECT_TRUE(mixer.IsPlaying(id)) << "paused, not finished";

  mixer.SetPaused(false);
  // Longer than the remainder of the clip, so the source reaches its end within this block.
  const std::vector<float> rest = Render(mixer, kClip);
  const auto heard = std::count_if(rest.begin(), rest.end(), [](float s) { return s != 0; });
  // What was left when paused (less the frames the pause fade itself used) plays after it.
  EXPECT_NEAR(static_cast<double>(heard), kClip - 1000 - Mixer::kRampFrames, 2.0);
  EXPECT_FALSE(mixer.IsPlaying(id));
  // The frame counter goes on during a pause: it measures output produced, not clip progress.
  EXPECT_EQ(mixer.FramesMixed(), 1000 + Mixer::kRampFrames + 20000 + kClip);
}

TEST(Mixer, LimiterKeepsManyLoudVoicesInRangeWithoutWrapping) {
  // In phase every voice adds straight up (24 x full scale); spread out they beat unevenly.
  for (bool inPhase : {true, false}) {
    SCOPED_TRACE(inPhase ? "in phase" : "spread");
    Mixer mixer;
    std::vector<float> square(8000);
    // A square wave at full scale that changes sign every 100 frames. The loop starts at 1 to keep
    // sample 0 at zero, so the clip begins without a fade-in.
    for (size_t i = 1; i < square.size(); ++i) square[i] = (i / 100) % 2 ? -1.0f : 1.0f;
    const ClipPtr loud = eng::MakeClip("loud", square);
    std::vector<float> out;
    for (int v = 0; v < Mixer::kMaxOneShots; ++v) {
      // The third argument varies the playback rate, from 1 up to about 1.3 for the last of the 24
      // voices, so their sign changes drift apart.
      mixer.PlayOneShot(loud, 1.0f, inPhase ? 1.0f : 1.0f + 0.013f * v);
      // Rendering 37 frames between starts also staggers the voices. In the in-phase case nothing
      // is rendered until all have started, which keeps out[i] lined up with square[i] for the
      // sign check.
      if (!inPhase) {
        const std::vector<float> part = Render(mixer, 37);
        out.insert(out.end(), part.begin(), part.end());
      }
    }
    const std::vector<float> part = Render(mixer, 6000);
    out.insert(out.end(), part.begin(), part.end());
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out[i]));
      ASSERT_LE(std::fabs(out[i]), Mixer::kLimit + 1e-6f) << "frame " << i;
    }
    if (inPhase) {
      // A wrapped sum would flip sign; limited, it follows the square and stays loud.
      for (size_t i = 1; i < 6000; ++i) ASSERT_TRUE(out[i] * square[i] > 0) << "frame " << i;
    }
    // Staying under the limit is not enough: a limiter that nearly silenced the mix would fail
    // here.
    EXPECT_GT(MaxAbs(out), 0.8f);
  }
}

TEST(Mixer, VoiceCapDropsTheOldestOneShots) {
  Mixer mixer;
  // Six more than the cap, each with its own level, so the sum reveals which voices survived.
  constexpr int kPlayed = Mixer::kMaxOneShots + 6;
  for (int i = 1; i <= kPlayed; ++i)
    mixer.PlayOneShot(Level("v" + std::to_string(i), 20000, 0.001f * i));
  EXPECT_EQ(mixer.ActiveOneShots(), Mixer::kMaxOneShots);
  // Long enough for the dropped voices to fade away, yet far short of the 20000 frames after which
  // the survivors would end.
  const std::vector<float> out = Render(mixer, 4096);
  // The six oldest fade out; what remains is exactly the newest 24.
  float expect = 0;
  // Levels 7 to 30 add up to 0.444. Dropping the newest voices instead would leave levels 1 to 24,
  // which add up to 0.300.
  for (int i = 7; i <= kPlayed; ++i) expect += 0.001f * i;
  EXPECT_NEAR(out.back(), expect, 1e-5f);
}

TEST(Mixer, ClipsThatStartMidWaveFadeIn) {
  Mixer mixer;
  const eng::SourceId id = mixer.CreateSource();
  // Built directly instead of with Level(), because the first sample must be nonzero to call for a
  // fade-in.
  mixer.SetClip(id, eng::MakeClip("loud start", std::vector<float>(4000, 0.6f)));
  mixer.Play(id);
  const std::vector<float> out = Render(mixer, 1000);
  EXPECT_LT(std::fabs(out[0]), 0.01f);
  // The gain may only rise during the ramp; any dip would be a step of its own.
  for (int i = 1; i < Mixer::kRampFrames; ++i) ASSERT_GE(out[i], out[i - 1]);
  EXPECT_FLOAT_EQ(out[Mixer::kRampFrames + 10], 0.6f);
}

TEST(Mixer, ProbeRecordsWhatWasStartedWithoutADevice) {
  Mixer mixer;
  const ClipPtr thunk = Ramp("thunk", 100), music = Ramp("music", 100);
  const eng::SourceId id = mixer.CreateSource();
  mixer.SetClip(id, music);
  mixer.PlayOneShot(thunk);
  mixer.Play(id);
  mixer.PlayOneShot(thunk, 0.0f);  // inaudible, but still asked for
  mixer.PlayOneShot(nullptr);
  mixer.Play(mixer.CreateSource());  // no clip: nothing starts
  // The history keeps the order of starts, including repeats, and mixes one-shots with sources.
  // Neither the null clip nor the source without one leaves an entry.
  EXPECT_EQ(mixer.RecentlyStarted(), (std::vector<std::string>{"thunk", "music", "thunk"}));
  EXPECT_EQ(mixer.StartCount("thunk"), 2);
  EXPECT_EQ(mixer.StartCount("music"), 1);
  EXPECT_EQ(mixer.StartCount("clang"), 0);

  // Clearing resets both the history and the counts per name.
  mixer.ClearProbe();
  EXPECT_TRUE(mixer.RecentlyStarted().empty());
  EXPECT_EQ(mixer.StartCount("thunk"), 0);

  // More starts than the history holds, so the oldest entries must give way to the newest.
  for (int i = 0; i < 100; ++i) mixer.PlayOneShot(eng::MakeClip(std::to_string(i), {0, 0.1f}));
  const std::vector<std::string> recent = mixer.RecentlyStarted();
  ASSERT_EQ(recent.size(), Mixer::kProbeLength);
  EXPECT_EQ(recent.back(), "99");
}

TEST(Mixer, UnknownAndDestroyedSourcesAreIgnored) {
  Mixer mixer;
  const eng::SourceId id = mixer.CreateSource();
  mixer.SetClip(id, Ramp("ramp", 5000));
  mixer.Play(id);
  Render(mixer, 100);
  mixer.DestroySource(id);  // while playing: its sound fades out, nothing dangles
  // Three kinds of bad id: one that was valid until just now, the reserved "none" value and a
  // number never handed out. Each call must be harmless and the getters must answer with false or
  // null.
  for (eng::SourceId bad : {id, eng::kNoSource, eng::SourceId{999}}) {
    mixer.Play(bad);
    mixer.SetVolume(bad, 1);
    mixer.SetLoop(bad, true);
    mixer.Stop(bad);
    EXPECT_FALSE(mixer.IsPlaying(bad));
    EXPECT_EQ(mixer.Clip(bad), nullptr);
  }
  // Destroying a playing source is allowed a fade of kRampFrames, after which the output is
  // exactly zero.
  EXPECT_EQ(MaxAbs(Render(mixer, 1024), Mixer::kRampFrames), 0.0f);
  EXPECT_NE(mixer.CreateSource(), id) << "ids are not reused";
}

TEST(Mixer, GameThreadAndAudioThreadCanWorkAtOnce) {
  Mixer mixer;
  const ClipPtr clip = Sine("s", 500, 3000, 0.5f);
  std::atomic<bool> done{false};
  // This thread stands in for the audio callback. It mixes blocks of 256 frames without pause
  // while the main thread changes the mixer's state.
  std::thread audio([&] {
    std::vector<float> block(2 * 256);
    while (!done) {
      mixer.Mix(block.data(), 256);
      for (float s : block) ASSERT_LE(std::fabs(s), 1.0f);
    }
  });
  std::vector<eng::SourceId> ids;
  for (int i = 0; i < 3000; ++i) {
    // The rate cycles through 0.5 to 2.0 in steps of 0.25, so voices finish at different times.
    mixer.PlayOneShot(clip, 0.5f, 0.5f + (i % 7) * 0.25f);
    // Every third pass starts a source, 1000 in all, and every fifth destroys the oldest, so
    // sources come and go while they are being mixed.
    if (i % 3 == 0) {
      ids.push_back(mixer.CreateSource());
      mixer.SetClip(ids.back(), clip);
      mixer.SetLoop(ids.back(), i % 2 == 0);
      mixer.Play(ids.back());
    }
    if (i % 5 == 0 && !ids.empty()) {
      mixer.DestroySource(ids.front());
      ids.erase(ids.begin());
    }
    // Multiples of 22 pause and the other multiples of 11 resume, so pauses alternate throughout
    // the run.
    if (i % 11 == 0) mixer.SetPaused(i % 22 == 0);
  }
  done = true;
  // The thread uses the mixer and the flag by reference, so it must finish before either goes out
  // of scope.
  audio.join();
  EXPECT_LE(mixer.ActiveOneShots(), Mixer::kMaxOneShots);
  // Starts are counted even for one-shots that the voice cap soon drops, and the count is not
  // limited by the length of the history.
  EXPECT_EQ(mixer.StartCount("s"), 3000 + 1000);
}

// ---- device --------------------------------------------------------------------------------

class AudioDeviceTest : public ::testing::Test {
 protected:
  // The driver choice is an environment variable shared by the whole process, so its old value is
  // saved here and put back in TearDown. The listener counts warnings for the tests to check.
  void SetUp() override {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Remembered apart from the value, because a variable that was unset must be unset again, not
    // restored as an empty string.
    hadDriver_ = old != nullptr;
    if (old) oldDriver_ = old;
    eng::Log::SetEcho(false);
    eng::Log::SetListener([this](eng::LogLevel level, const std::string&) {
      if (level == eng::LogLevel::Warning) ++warnings_;
    });
  }
  void TearDown() override {
    // The listener captures this fixture, so it must be removed before the fixture is destroyed; a
    // later log message would otherwise reach a dead object.
    eng::Log::SetListener({});
    eng::Log::SetEcho(true);
    if (hadDriver_)
      setenv("SDL_AUDIODRIVER", oldDriver_.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }
  int warnings_ = 0;
  bool hadDriver_ = false;
  std::string oldDriver_;
};

TEST_F(AudioDeviceTest, NoUsableOutputWarnsOnceAndStaysSilent) {
  // The variable must be set before Open, since SDL consults it when its audio is initialised.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  Mixer mixer;
  eng::AudioDevice device(mixer);
  EXPECT_FALSE(device.Open());
  // The second attempt must fail as well, but without logging a second warning.
  EXPECT_FALSE(device.Open());
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(warnings_, 1);
  // The game keeps talking to the mixer as usual.
  mixer.PlayOneShot(Ramp("thunk", 100));
  EXPECT_EQ(mixer.StartCount("thunk"), 1);
  // Closing a device that never opened has to be harmless.
  device.Close();
}

TEST_F(AudioDeviceTest, DummyOutputPullsFromTheMixer) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  Mixer mixer;
  // Declared after the mixer, so it is destroyed first and the mixer outlives it.
  eng::AudioDevice device(mixer);
  // An SDL build may lack this driver, in which case the test is skipped rather than failed.
  if (!device.Open()) GTEST_SKIP() << "this SDL has no dummy audio driver";
  EXPECT_GT(device.DeviceRate(), 0);
  // The device asks for audio at its own pace, so the test polls for progress. The deadline turns
  // a device that never pulls into a failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (mixer.FramesMixed() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(mixer.FramesMixed(), 0);
  device.Close();
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(warnings_, 0);
}

// ---- the bank ------------------------------------------------------------------------------

class SoundBankTest : public ::testing::Test {
 protected:
  // The bank is built once and shared by every test of the suite, so tests must leave its clips
  // unchanged.
  static void SetUpTestSuite() { bank_ = new ww::SoundBank(ww::MakeSoundBank()); }
  static void TearDownTestSuite() {
    delete bank_;
    bank_ = nullptr;
  }
  // Returns null when no clip has the name, which callers must check before using the result.
  static ClipPtr Find(const std::string& name) {
    for (const ClipPtr& c : bank_->All())
      if (c && c->Name() == name) return c;
    return nullptr;
  }
  static ww::SoundBank* bank_;
};
ww::SoundBank* SoundBankTest::bank_ = nullptr;

// Covers the half-open range from `from` to `to`, which must lie within the samples. An empty
// range gives 0 instead of dividing by zero.
double Rms(const std::vector<float>& s, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Takes the loudest 50 ms window instead of the average over the clip, so a short hit with a long
// quiet tail is still rated by its hit. Windows advance by 441 frames, or 10 ms.
float LoudestRmsDb(const std::vector<float>& s) {
  const size_t w = 2205;  // 50 ms
  double best = 0;
  for (size_t i = 0; i + w <= s.size(); i += 441) best = std::max(best, Rms(s, i, i + w));
  // A clip shorter than the window is rated as if padded with silence to 50 ms: 1323 frames, or 30
  // ms, scale by sqrt(0.6), about 0.77.
  if (s.size() < w) best = Rms(s, 0, s.size()) * std::sqrt(double(s.size()) / w);
  // The floor keeps the logarithm finite, so silence comes out as -180 dB.
  return static_cast<float>(20.0 * std::log10(std::max(best, 1e-9)));
}

TEST_F(SoundBankTest, EveryClipIsCleanLevelledAndTheRightLength) {
  struct Expect {
    const char* name;
    float minSeconds, maxSeconds;
  } expects[] = {
      {"throwWhoosh", 0.18f, 0.35f}, {"woodThunk", 0.12f, 0.3f},  {"lastHitCrack", 0.4f, 1.2f},
      {"knifeClang", 0.4f, 0.9f},    {"appleSplat", 0.2f, 0.6f},  {"buttonClick", 0.03f, 0.15f},
      {"countdownTick", 1.0f, 1.0f}, {"bossIntro1", 1.2f, 3.0f},  {"bossIntro2", 1.2f, 3.0f},
      {"bossIntro3", 1.2f, 3.0f},    {"bossOutro1", 0.8f, 2.5f},  {"bossOutro2", 0.8f, 2.5f},
      {"unlockChime", 0.6f, 2.0f},   {"giftFanfare", 0.8f, 2.5f}, {"music", 8.0f, 16.0f},
  };
  std::set<std::string> names;
  for (const ClipPtr& c : bank_->All()) {
    ASSERT_NE(c, nullptr);
    // insert() reports false when the name is already present, which would make Find() return only
    // the first of the two clips.
    EXPECT_TRUE(names.insert(c->Name()).second) << "duplicate name " << c->Name();
  }
  // Equal counts here, together with each expected name being found below, mean that the bank and
  // the table hold exactly the same names.
  EXPECT_EQ(names.size(), std::size(expects)) << "a clip without expectations below";
  EXPECT_GE(bank_->bossIntro.size(), 3u);
  EXPECT_GE(bank_->bossOutro.size(), 2u);

  for (const Expect& e : expects) {
    SCOPED_TRACE(e.name);
    const ClipPtr clip = Find(e.name);
    ASSERT_NE(clip, nullptr);
    const std::vector<float>& s = clip->Samples();
    EXPECT_EQ(clip->SampleRate(), 44100);
    EXPECT_GE(clip->Length(), e.minSeconds - 1e-4f);
    EXPECT_LE(clip->Length(), e.maxSeconds + 1e-4f);
    double sum = 0;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_LE(std::fabs(v), 1.0f);
      sum += v;
    }
    // Peaks near -3 dBFS; loud enough to hear, not so dense it shouts over the rest.
    const float peakDb = 20 * std::log10(clip->Peak());
    // As plain amplitudes the peak must lie between about 0.47 and 0.75.
    EXPECT_GT(peakDb, -6.5f);
    EXPECT_LT(peakDb, -2.5f);
    const float loudest = LoudestRmsDb(s);
    // In linear terms the loudest window must have an RMS between about 0.05 and 0.30.
    EXPECT_GT(loudest, -26.0f);
    EXPECT_LT(loudest, -10.5f);
    // The mean of the samples should be close to zero; an offset would waste headroom and click at
    // the start and stop.
    EXPECT_LT(std::fabs(sum / s.size()), 0.005) << "DC offset";
    // Music is exempt because its last sample is followed by its first, so it need not rest at
    // zero; the next test checks that join.
    if (clip != bank_->music) {
      EXPECT_LT(std::fabs(s.front()), 1e-3f) << "starts with a click";
      EXPECT_LT(std::fabs(s.back()), 1e-3f) << "ends with a click";
    }
  }
}

TEST_F(SoundBankTest, MusicLoopJoinsItsStartWithoutAStep) {
  const std::vector<float>& s = bank_->music->Samples();
  std::vector<float> steps(s.size() - 1);
  for (size_t i = 0; i + 1 < s.size(); ++i) steps[i] = std::fabs(s[i + 1] - s[i]);
  // Finds the median step without a full sort. It reorders the steps, so from here on only the
  // samples can be used by position.
  std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
  const float typical = steps[steps.size() / 2];
  // The seam should look like any other moment in the music: both its step and its bend.
  EXPECT_LE(std::fabs(s.front() - s.back()), 3 * typical);
  // The change of slope around sample 0, with the last sample as its left neighbour. It is zero
  // when the three lie on a straight line, so it catches a kink that the step test misses.
  const float bendAtSeam = std::fabs(s[1] - 2 * s[0] + s.back());
  EXPECT_LE(bendAtSeam, 3 * typical);

  // And through the mixer, looped: no step at the wrap larger than the music's own.
  Mixer mixer;
  const eng::SourceId id = mixer.CreateSource();
  mixer.SetClip(id, bank_->music);
  mixer.SetLoop(id, true);
  mixer.Play(id);
  const int n = static_cast<int>(s.size());
  // Stops 64 frames before the end, so the next 128 frames hold the last 64 samples followed by
  // the first 64, with the wrap in the middle.
  Render(mixer, n - 64);
  const std::vector<float> seam = Render(mixer, 128);
  float seamStep = 0;
  for (size_t i = 1; i < seam.size(); ++i)
    seamStep = std::max(seamStep, std::fabs(seam[i] - seam[i - 1]));
  // The yardstick comes from the same 64 samples on each side but leaves out the step across the
  // join, which is the one being judged.
  float ownStep = 0;
  for (int i = n - 64; i < n - 1; ++i) ownStep = std::max(ownStep, std::fabs(s[i + 1] - s[i]));
  for (int i = 0; i < 63; ++i) ownStep = std::max(ownStep, std::fabs(s[i + 1] - s[i]));
  EXPECT_LE(seamStep, ownStep + 1e-6f);
  EXPECT_TRUE(mixer.IsPlaying(id));
}

TEST_F(SoundBankTest, LoopedCountdownTicksOncePerSecond) {
  const ClipPtr tick = bank_->countdownTick;
  // The loop has no timer of its own: one tick per second depends on the clip being exactly 44100
  // frames long.
  ASSERT_EQ(tick->Frames(), 44100u);
  Mixer mixer;
  const eng::SourceId id = mixer.CreateSource();
  mixer.SetClip(id, tick);
  mixer.SetLoop(id, true);
  mixer.Play(id);
  const std::vector<float> out = Render(mixer, 3 * 44100);
  for (int second = 0; second < 3; ++second) {
    const size_t start = static_cast<size_t>(second) * 44100;
    // The tick is measured over the first 50 ms and the silence from 100 ms on, leaving the time
    // between for the sound to die away.
    const double tickRms = Rms(out, start, start + 2205);
    const double restRms = Rms(out, start + 4410, start + 44100);
    EXPECT_GT(tickRms, 0.02) << "second " << second;
    // One hundredth of the tick's level is 40 dB quieter.
    EXPECT_LT(restRms, tickRms * 0.01) << "second " << second;
  }
}

TEST_F(SoundBankTest, GenerationIsDeterministic) {
  const ww::SoundBank again = ww::MakeSoundBank();
  const std::vector<ClipPtr> a = bank_->All(), b = again.All();
  ASSERT_EQ(a.size(), b.size());
  // Samples are compared for exact equality, so two runs have to perform the very same arithmetic.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]->Samples(), b[i]->Samples()) << a[i]->Name();
}

// ---- the dump tool -------------------------------------------------------------------------

TEST(SoundDump, WritesEveryClipAsSixteenBitWav) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ww_sound_dump_" + std::to_string(::getpid()));
  // Files left by an earlier run could otherwise satisfy the checks even if the tool wrote
  // nothing.
  std::filesystem::remove_all(dir);
  const std::string tool = std::string(WHIRLWOOD_TOOLS_DIR) + "/sound_dump";
  ASSERT_EQ(std::system((tool + " " + dir.string() + " > /dev/null").c_str()), 0);
  EXPECT_NE(std::system((tool + " > /dev/null 2>&1").c_str()), 0) << "missing folder is an error";

  // The expected names and lengths come from a bank built in this process, which works because
  // generation is repeatable.
  const ww::SoundBank bank = ww::MakeSoundBank();
  for (const ClipPtr& clip : bank.All()) {
    SCOPED_TRACE(clip->Name());
    std::ifstream f(dir / (clip->Name() + ".wav"), std::ios::binary);
    ASSERT_TRUE(f);
    // 44 bytes is the size of a plain PCM WAV header: the RIFF header, a 16 byte format chunk and
    // the header of the data chunk.
    std::vector<unsigned char> h(44);
    f.read(reinterpret_cast<char*>(h.data()), 44);
    // WAV numbers are little-endian, lowest byte first: the bytes 0x44 0xAC read as 0xAC44, which
    // is 44100.
    auto u16 = [&](int at) { return h[at] | h[at + 1] << 8; };
    auto u32 = [&](int at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);  // PCM
    EXPECT_EQ(u16(22), 1);  // mono
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(34), 16);  // bits
    // The data size is in bytes, two for each mono frame, so a clip of 44100 frames needs 88200.
    EXPECT_EQ(u32(40), clip->Frames() * 2);
    f.seekg(0, std::ios::end);
    // The file must end right after the samples: 88244 bytes for that same clip, with no extra
    // chunks.
    EXPECT_EQ(static_cast<size_t>(f.tellg()), 44 + clip->Frames() * 2);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
