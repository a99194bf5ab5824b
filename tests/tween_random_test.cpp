// Tweens driven over real frames (wheel turns, pops, hit bounces, completion chains) and the
// seedable random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/tween/Curve.h"
#include "platform/tween/Tween.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Signed difference of two angles, in (-180, 180].
float AngleDiff(float to, float from) {
  // fmod keeps the sign of its first argument and stays within 360 of zero, so one correction is
  // enough: from 350 to 10 is -340, which becomes 20. A difference of -180 comes out as 180.
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

class TweenTest : public ::testing::Test {
 protected:
  // Static because it runs in the engine member's initialiser, while the fixture is still being
  // built. The fixed seed gives every test the same starting state.
  static EngineConfig Config() {
    EngineConfig cfg;
    cfg.clock = std::make_shared<ManualClock>();
    cfg.seed = 7;
    return cfg;
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine.Frame(kFrame);
  }
  TweenSystem& tweens() { return engine.tweens(); }
  Engine engine{Config()};
};

// --- wheel turns ---

TEST_F(TweenTest, RotateZTurnsTheShortWay) {
  // The expected sweep is the turn taken the short way: 200 becomes 200 - 360 = -160, and a full
  // 360 becomes no movement. At exactly half a turn both ways are equally long, and the table pins
  // the one against the sign: 180 plays as -180.
  struct Case {
    float start, turn, played;  // played: the signed degrees the wheel actually sweeps
  } cases[] = {
      {0, 200, -160},
      {0, 180, -180},
      {0, -180, 180},
      {0, 360, 0},
      {0, 270, -90},
      {0, 90, 90},
      {350, 20, 20},
      {100, 180, -180},
      {100, -180, 180},
      {-90, 200, -160},
      // A world angle already a few turns round (an unnormalised chain or a turned parent).
      {730, 20, 20},
      {-370, 20, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.start) + " turn " + std::to_string(c.turn));
    Node* wheel = engine.CreateNode("wheel");
    wheel->SetLocalRotation(c.start);
    TweenHandle h = tweens().RotateZ(wheel, c.start + c.turn, 0.5f).SetEase(Ease::Linear);
    float prev = wheel->rotation(), swept = 0;
    int frames = 0;
    // Half a second is about 30 frames. The cap keeps a tween that never ends from hanging the
    // test, and the check on active() after the loop then reports it.
    while (h.active() && frames < 100) {
      Step();
      ++frames;
      // Adding up small steps shows the way the wheel went, which its final angle cannot: 200 and
      // -160 end in the same place. Even a half turn moves only about 6 degrees a frame, so
      // AngleDiff cannot mistake the direction.
      float step = AngleDiff(wheel->rotation(), prev);
      prev = wheel->rotation();
      if (c.played == 0)
        EXPECT_NEAR(step, 0, 1e-4) << "frame " << frames;
      else
        EXPECT_GE(step * (c.played > 0 ? 1 : -1), -1e-4) << "turned backwards at frame " << frames;
      swept += step;
    }
    EXPECT_FALSE(h.active());
    EXPECT_NEAR(swept, c.played, 1e-2);
    EXPECT_NEAR(AngleDiff(wheel->rotation(), c.start + c.played), 0, 1e-3);
    engine.Destroy(wheel);
    // Runs a frame so that the destroyed wheel is gone before the next case makes its own.
    Step();
  }
}

// --- scale pops and bounces ---

TEST_F(TweenTest, OutBounceLandsExactlyOnTheTargetWithoutOvershoot) {
  struct Case {
    float from, to;
  } cases[] = {{0.2f, 1.0f}, {0.2f, 0.47f}, {0.2f, 1.37f}, {1.0f, 0.2f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Node* n = engine.CreateNode("wheel");
    n->SetLocalScale(c.from);
    bool completed = false;
    TweenHandle h =
        tweens().LocalScale(n, {c.to, c.to, c.to}, 0.3f).SetEase(Ease::OutBounce).OnComplete([&] {
          completed = true;
        });
    float prevProgress = 0;
    bool fellBack = false;
    for (int f = 0; f < 40 && h.active(); ++f) {
      Step();
      // Progress is measured from start to target, so the same limits serve the shrinking case:
      // from 1.0 to 0.2, a scale of 0.6 is -0.4 / -0.8 = 0.5.
      float p = (n->localScale().x - c.from) / (c.to - c.from);
      EXPECT_LE(p, 1.0f + 1e-6f) << "frame " << f;
      EXPECT_GE(p, -1e-6f) << "frame " << f;
      if (p < prevProgress - 1e-3f) fellBack = true;
      prevProgress = p;
    }
    EXPECT_TRUE(completed);
    EXPECT_TRUE(fellBack) << "a bounce falls back before it settles";
    // Compared exactly, because the last frame must set the target itself and not an interpolated
    // value a rounding error away.
    EXPECT_EQ(n->localScale(), Vec3(c.to, c.to, c.to));
    engine.Destroy(n);
    Step();
  }
  // The frames above sample the curve at some 18 points, which could step over a narrow overshoot,
  // so the curve is also swept finely by itself.
  for (int i = 0; i <= 100000; ++i) {
    float v = EaseValue(Ease::OutBounce, i / 100000.0f);
    ASSERT_LE(v, 1.0f) << i;
    ASSERT_GE(v, 0.0f) << i;
  }
}

TEST_F(TweenTest, YoyoHitBounceReturnsExactlyToTheStart) {
  Node* wheel = engine.CreateNode("wheel");
  // Uneven values in all three axes, so that a stray write to x or z, or drift in y, shows in the
  // exact comparisons.
  const Vec3 start{0.3f, -1.7f, 0.5f};
  wheel->SetLocalPosition(start);
  int completions = 0;
  // Two loops are one leg up and one back. Each takes 3 frames, so the top falls on a frame and
  // the whole bounce takes 6; the limit of 7 below leaves one for rounding.
  TweenHandle h = tweens().LocalMoveY(wheel, start.y + 0.1f, 0.05f).SetYoyoLoops(2).OnComplete([&] {
    ++completions;
  });
  float peak = start.y;
  int frames = 0;
  while (h.active() && frames < 20) {
    Step();
    ++frames;
    peak = std::max(peak, wheel->localPosition().y);
    EXPECT_EQ(wheel->localPosition().x, start.x);
    EXPECT_EQ(wheel->localPosition().z, start.z);
  }
  EXPECT_LE(frames, 7) << "two 0.05 s legs";
  EXPECT_GT(peak, start.y + 0.09f);
  EXPECT_LE(peak, start.y + 0.1f + 1e-6f);
  EXPECT_EQ(wheel->localPosition(), start);
  // Runs on past the end: a finished tween must neither complete a second time nor move the node
  // again.
  Step(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(wheel->localPosition(), start);
}

// --- cancelling ---

TEST_F(TweenTest, CancelStopsAnEndlessCompletionChainForGood) {
  enum class When { MidTurn, RightAfterALinkCompleted };
  for (When when : {When::MidTurn, When::RightAfterALinkCompleted}) {
    SCOPED_TRACE(when == When::MidTurn ? "mid-turn" : "right after a link completed");
    Node* wheel = engine.CreateNode("wheel");
    Node* other = engine.CreateNode("other");
    int completions = 0;
    // Like the wheel: every completed turn starts the next one from where it stopped.
    std::function<void()> next = [&] {
      ++completions;
      // Brings the angle into [0, 360), so that targets do not grow with every link; -90 becomes
      // 270.
      float a = std::fmod(wheel->localRotation(), 360.0f);
      if (a < 0) a += 360;
      // The callback hands itself on, so the chain has no end of its own. It refers to locals of
      // this loop pass, so the wheel's tween must be cancelled before the pass ends.
      tweens().RotateZ(wheel, a + 90, 0.2f).SetEase(Ease::Linear).OnComplete(next);
    };
    tweens().RotateZ(wheel, 90, 0.2f).SetEase(Ease::Linear).OnComplete(next);
    // Outlasts the roughly 1.5 s that the case runs, so it is still active at the end. 170 is
    // under half a turn, so the rotation rises all the way and the later greater-than check holds.
    TweenHandle otherTurn = tweens().RotateZ(other, 170, 3.0f).SetEase(Ease::Linear);
    // Stops in the very frame of the second completion, when the callback has just started the
    // third turn. Without the extra 5 steps, the cancel meets that new link before it has had a
    // frame of its own.
    for (int f = 0; f < 200 && completions < 2; ++f) Step();
    ASSERT_EQ(completions, 2);
    if (when == When::MidTurn) Step(5);
    EXPECT_EQ(tweens().Cancel(wheel), 1);
    const float stoppedAt = wheel->rotation();
    const float otherAt = other->rotation();
    Step(60);
    EXPECT_EQ(completions, 2) << "no completion runs after a cancel";
    EXPECT_EQ(wheel->rotation(), stoppedAt);
    EXPECT_EQ(tweens().CountOf(wheel), 0);
    EXPECT_TRUE(otherTurn.active()) << "other nodes' tweens carry on";
    EXPECT_GT(other->rotation(), otherAt);
    tweens().Cancel(other);
    engine.Destroy(wheel);
    engine.Destroy(other);
    Step();
    // Counts the tweens of all nodes, so nothing is left to run into the next case.
    EXPECT_EQ(tweens().Count(), 0u);
  }
}

TEST_F(TweenTest, TweensOfADestroyedNodeAreDroppedSilently) {
  struct Case {
    const char* name;
    void (*destroy)(Engine&, Node*);
  } cases[] = {
      {"destroyed at frame end", [](Engine& e, Node* n) { e.Destroy(n); }},
      {"destroyed at once", [](Engine& e, Node* n) { e.DestroyImmediate(n); }},
      {"parent destroyed", [](Engine& e, Node* n) { e.Destroy(n->parent()); }},
  };
  std::vector<std::string> logged;
  Log::SetListener([&](LogLevel, const std::string& line) { logged.push_back(line); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    Node* parent = engine.CreateNode("parent");
    Node* n = engine.CreateNode("knife", parent);
    // The raw pointers dangle once the nodes are destroyed, while a Ref then tests as false and
    // can still be asked.
    Ref<Node> ref(n), parentRef(parent);
    int completions = 0, applies = 0;
    tweens().RotateZ(n, 120, 0.5f).OnComplete([&] { ++completions; });
    tweens().LocalScale(n, {2, 2, 2}, 0.5f).OnComplete([&] { ++completions; });
    // Belongs to n although it changes nothing on it, so it must be dropped with the node just
    // like the rotation and the scale.
    tweens().Float(n, 1, 0, 0.5f, [&](float) { ++applies; }).OnComplete([&] { ++completions; });
    Step(3);
    c.destroy(engine, n);
    Step();
    ASSERT_FALSE(ref);
    // Taken after the step, since a node destroyed at frame end may still have its tweens applied
    // during that last frame.
    const int appliesWhenGone = applies;
    // 60 frames are twice the tweens' 0.5 s, so one that had survived would have applied and
    // completed by now.
    Step(60);
    EXPECT_EQ(applies, appliesWhenGone);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens().Count(), 0u);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(logged.empty()) << logged.front();
    // The parent is still there in the first two cases; in the third it went together with its
    // child.
    if (parentRef) engine.Destroy(parentRef.get());
    Step();
  }
  Log::SetListener({});
}

// --- keyframe curves ---

TEST(CurveTest, HermiteKeysHitTheirValuesAndSlopes) {
  // Given out of order on purpose: the curve sorts its keys.
  Curve c({{1.0f, 1.0f, 2.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 3.0f}, {0.5f, 0.8f, 0.0f, 0.0f}});
  // A key reads time, value, slope coming in, slope going out, as the slope checks below confirm.
  ASSERT_EQ(c.Keys().size(), 3u);
  EXPECT_EQ(c.Keys().front().time, 0.0f);
  EXPECT_EQ(c.Evaluate(0.0f), 0.0f);
  EXPECT_EQ(c.Evaluate(0.5f), 0.8f);
  EXPECT_EQ(c.Evaluate(1.0f), 1.0f);
  EXPECT_EQ(c.Evaluate(-2.0f), 0.0f) << "the first value holds before the first key";
  EXPECT_EQ(c.Evaluate(3.0f), 1.0f) << "the last value holds after the last key";
  // Each slope is measured on the side of the key where it applies, over a step short enough for
  // the curve's bend to stay within the 0.01 tolerance.
  const float h = 1e-3f;
  EXPECT_NEAR((c.Evaluate(h) - c.Evaluate(0)) / h, 3.0f, 0.01f) << "out-tangent of the first key";
  EXPECT_NEAR((c.Evaluate(0.5f) - c.Evaluate(0.5f - h)) / h, 0.0f, 0.01f);
  EXPECT_NEAR((c.Evaluate(0.5f + h) - c.Evaluate(0.5f)) / h, 0.0f, 0.01f);
  EXPECT_NEAR((c.Evaluate(1.0f) - c.Evaluate(1.0f - h)) / h, 2.0f, 0.01f)
      << "in-tangent of the last key";
  EXPECT_EQ(Curve().Evaluate(0.5f), 0.0f) << "an empty curve is flat";
}

TEST(CurveTest, EaseInOutIsFlatAtBothEndsAndRisesInBetween) {
  Curve c = Curve::EaseInOut();
  EXPECT_EQ(c.Evaluate(0), 0.0f);
  EXPECT_EQ(c.Evaluate(1), 1.0f);
  EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-6f);
  // A straight line would give 1e-3 here, a hundred times the limit, so this passes only with a
  // flat start.
  EXPECT_LT(c.Evaluate(1e-3f), 1e-5f);
  EXPECT_GT(c.Evaluate(1 - 1e-3f), 1 - 1e-5f);
  float prev = 0;
  for (int i = 1; i <= 1000; ++i) {
    float v = c.Evaluate(i / 1000.0f);
    ASSERT_GE(v, prev) << i;
    prev = v;
  }
}

TEST_F(TweenTest, KeyframeCurveDrivesTheProgress) {
  // Fast first half: 80% of the way by half time (an ease would give 50-75%).
  Curve surge({{0, 0, 0, 3}, {0.5f, 0.8f, 0, 0}, {1, 1, 2, 0}});
  Node* owner = engine.CreateNode("owner");
  std::vector<float> seen;
  // The bounce ease is set as well, to show that the curve takes its place; with the bounce in
  // charge the values would not follow surge.
  TweenHandle h = tweens()
                      .Float(owner, 0, 100, 1.0f, [&](float v) { seen.push_back(v); })
                      .SetEase(Ease::OutBounce)
                      .SetCurve(surge);
  float elapsed = 0;
  for (int f = 0; f < 70 && h.active(); ++f) {
    Step();
    elapsed += static_cast<float>(kFrame);
    ASSERT_FALSE(seen.empty());
    // The last frame may run slightly past the end, where the tween holds its final value, so the
    // time is capped at 1.
    EXPECT_NEAR(seen.back(), 100 * surge.Evaluate(std::min(elapsed, 1.0f)), 1e-3f) << f;
  }
  EXPECT_FALSE(h.active());
  // Index 29 is the 30th frame, at 0.5 s, where the curve's middle key puts 0.8 of the way from 0
  // to 100.
  EXPECT_NEAR(seen[29], 80, 0.1f) << "at half time";
  EXPECT_EQ(seen.back(), 100.0f);
}

// --- random numbers ---

TEST(RandomTest, IntegerDrawsExcludeTheUpperBound) {
  // The lower bound can be drawn and the upper cannot. An empty range (5, 5) or a reversed one (5,
  // 3) gives the lower argument, and the last two rows sit at the limits of int.
  struct Case {
    int lo, hi, seenMin, seenMax;
  } cases[] = {
      {0, 4, 0, 3},
      {-3, 3, -3, 2},
      {7, 8, 7, 7},
      {5, 5, 5, 5},
      {5, 3, 5, 5},
      {INT_MAX - 1, INT_MAX, INT_MAX - 1, INT_MAX - 1},
      {INT_MIN, INT_MIN + 2, INT_MIN, INT_MIN + 1},
  };
  Random rnd(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi));
    // Starting each at the far extreme lets the first draw set both. With at most 6 possible
    // values, 2000 draws are certain in practice to meet both ends.
    int lo = INT_MAX, hi = INT_MIN;
    for (int i = 0; i < 2000; ++i) {
      int v = rnd.Range(c.lo, c.hi);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, c.seenMin);
    EXPECT_EQ(hi, c.seenMax);
  }
  // The width of this range, 2^32 - 1, does not fit in an int, so it would catch arithmetic done
  // in int.
  for (int i = 0; i < 10000; ++i) ASSERT_NE(rnd.Range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(RandomTest, FloatDrawsStayWithinBothBounds) {
  struct Case {
    float a, b;
  } cases[] = {{0, 1}, {-0.5f, 0.5f}, {-3, -0.91f}, {0.2f, 0.47f}, {0, 360}, {5, 2}, {3, 3}};
  Random rnd(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + ".." + std::to_string(c.b));
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 20000; ++i) {
      float v = rnd.Range(c.a, c.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    // For 0 to 360 the draws must get below 3.6 and above 356.4. When both bounds are 3 the
    // allowance is zero and each draw must be 3.
    EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f) << "draws cover the range";
    EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f);
  }
  for (int i = 0; i < 100000; ++i) {
    float v = rnd.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
  }
}

TEST(RandomTest, TopDrawLandsExactlyOnTheUpperBound) {
  // This seed's first draw is the very top of the generator's range.
  constexpr uint64_t kTopSeed = 78019252;
  // The cases below mean nothing unless the first draw is 1.0, so a changed generator stops the
  // test here and not with puzzling failures further on.
  ASSERT_EQ(Random(kTopSeed).Value(), 1.0f) << "the generator changed; find a new seed";
  struct Case {
    float lo, hi;
  } cases[] = {{0, 1}, {-3, -0.91f}, {0.2f, 0.47f}, {-0.05f, 0.05f}, {0, 360}};
  for (const Case& c : cases) {
    // Built afresh for each case, because it is the first draw of this seed that lands on the top.
    Random rnd(kTopSeed);
    // Exact on purpose: lo + (hi - lo) * 1 can round to a neighbour of hi in float, so the bound
    // itself is required.
    EXPECT_EQ(rnd.Range(c.lo, c.hi), c.hi) << c.lo << ".." << c.hi;
  }
}

TEST(RandomTest, SameSeedSameSequence) {
  // Mixes whole-number, float and Value draws in one run, so a change in how much state any of
  // them uses shifts everything after it. A double holds each result exactly.
  auto draw = [](Random& r) {
    std::vector<double> out;
    for (int i = 0; i < 300; ++i) {
      out.push_back(r.Range(0, 1000));
      out.push_back(r.Range(-1.0f, 1.0f));
      out.push_back(r.Value());
    }
    return out;
  };
  Random a(42), b(42), c(43);
  std::vector<double> first = draw(a);
  EXPECT_EQ(first, draw(b));
  EXPECT_NE(first, draw(c));
  a.Seed(42);
  EXPECT_EQ(first, draw(a)) << "reseeding starts the sequence over";

  // The engine's generator follows its configured seed.
  auto engineDraws = [](uint64_t seed) {
    EngineConfig cfg;
    cfg.clock = std::make_shared<ManualClock>();
    cfg.seed = seed;
    Engine e(cfg);
    std::vector<int> out;
    // The range is wide so that two different seeds agreeing on all 50 draws is out of the
    // question.
    for (int i = 0; i < 50; ++i) out.push_back(e.random().Range(0, 1 << 30));
    return out;
  };
  EXPECT_EQ(engineDraws(5), engineDraws(5));
  EXPECT_NE(engineDraws(5), engineDraws(6));
}

TEST(RandomTest, SmallIntegerRangeIsRoughlyUniform) {
  for (uint64_t seed : {1u, 2u, 3u, 99u, 123456u}) {
    Random rnd(seed);
    const int draws = 40000;
    int counts[4] = {};
    for (int i = 0; i < draws; ++i) ++counts[rnd.Range(0, 4)];
    double chi2 = 0;
    // Sums the squared misses from the expected 10000 per value, each divided by 10000: counts of
    // 10100, 9900, 10000 and 10000 give 1 + 1 = 2.
    for (int c : counts) chi2 += (c - draws / 4.0) * (c - draws / 4.0) / (draws / 4.0);
    // 3 degrees of freedom: above 16.3 happens by chance once in a thousand.
    EXPECT_LT(chi2, 16.3) << "seed " << seed << ": " << counts[0] << " " << counts[1] << " "
                          << counts[2] << " " << counts[3];
  }
}

}  // namespace
