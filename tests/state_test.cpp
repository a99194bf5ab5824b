// The game's persisted state: first-start defaults, stored flags, the daily gift clock and
// the typed preference helpers with their action cool-downs.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/GamePlayManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"
#include "state/CUtils.h"
#include "state/DateTime.h"
#include "state/GameManager.h"

namespace {

// The manual clock is set in microseconds.
constexpr int64_t kSecond = 1000000;
constexpr int64_t kStartUtc = 1767225600LL * kSecond;  // 2026-01-01 00:00:00 UTC
// 2026-01-01 00:00:00 UTC as a file-time count (100 ns steps since 1601-01-01 UTC).
constexpr int64_t kStartFileTime = 134116992000000000LL;

// Runs the game state on a clock that moves only when a test says so, which lets tests compare
// times for equality. Warnings and errors are gathered, so a test can demand one or demand none.
class StateTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the clock must stay above the engine,
  // whose configuration needs it. Both share the clock, and moving it here moves the engine's
  // time.
  StateTest() : clock(std::make_shared<eng::ManualClock>(kStartUtc, 0)), engine(Config(clock)) {}
  static eng::EngineConfig Config(std::shared_ptr<eng::ManualClock> c) {
    eng::EngineConfig cfg;
    cfg.clock = std::move(c);
    cfg.seed = 3;
    return cfg;
  }
  void SetUp() override {
    // These are static and outlive the fixture, so values left by an earlier test have to be reset
    // by hand.
    GameManager::_score = 0;
    GameManager::_stage = 0;
    GameManager::isGameOver = false;
    // The listener holds a pointer to this fixture and is kept outside it. TearDown must remove it
    // before the fixture is destroyed.
    eng::Log::SetListener([this](eng::LogLevel level, const std::string& line) {
      if (level != eng::LogLevel::Info) warnings.push_back(line);
    });
  }
  void TearDown() override { eng::Log::SetListener({}); }
  eng::PrefStore& prefs() { return engine.prefs(); }

  std::shared_ptr<eng::ManualClock> clock;
  eng::Engine engine;
  std::vector<std::string> warnings;
};

// Plain comparison would call -0.0 and 0.0 equal; comparing the bytes tells them apart.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// --- GameManager ---

TEST_F(StateTest, FirstStartDefaults) {
  EXPECT_EQ(GameManager::Apple(), 0);
  EXPECT_EQ(GameManager::HighScore(), 0);
  EXPECT_EQ(GameManager::SelectedKnifeIndex(), 0);
  EXPECT_TRUE(GameManager::Sound());
  EXPECT_TRUE(GameManager::Vibration());
  EXPECT_FALSE(GameManager::HasPlayed());
  EXPECT_TRUE(GameManager::GiftAvalible()) << "the first gift is ready at once";
  // Exact equality works only because the clock stands still between the two calls.
  EXPECT_EQ(GameManager::NextGiftTime(), DateTime::Now());
  EXPECT_TRUE(prefs().AllEntries().empty()) << "reading the defaults stores nothing";
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(StateTest, StoredFlagsReadLikeEarlierSaves) {
  // Sound and vibration count as on only for a stored 1, so 2 reads as off. HasPlayed is true for
  // anything but 0, even -1. The two rules must not be merged, or existing saves would read
  // differently.
  struct Case {
    const char* key;
    int stored;
    // A lambda without captures turns into a plain function pointer. The wrapper is needed because
    // the same names also have setters that take a value.
    bool (*read)();
    bool expected;
  } cases[] = {
      {"GameSound", 2, [] { return GameManager::Sound(); }, false},
      {"GameSound", 0, [] { return GameManager::Sound(); }, false},
      {"GameSound", 1, [] { return GameManager::Sound(); }, true},
      {"GameVibration", 2, [] { return GameManager::Vibration(); }, false},
      {"GameVibration", 1, [] { return GameManager::Vibration(); }, true},
      {"HasPlayedBefore", 2, [] { return GameManager::HasPlayed(); }, true},
      {"HasPlayedBefore", -1, [] { return GameManager::HasPlayed(); }, true},
      {"HasPlayedBefore", 0, [] { return GameManager::HasPlayed(); }, false},
  };
  for (const Case& c : cases) {
    prefs().SetInt(c.key, c.stored);
    EXPECT_EQ(c.read(), c.expected) << c.key << "=" << c.stored;
  }
  GameManager::Sound(false);
  GameManager::HasPlayed(true);
  GameManager::Apple(42);
  GameManager::HighScore(17);
  GameManager::SelectedKnifeIndex(5);
  // The fallback -9 is a value the setters here never store, so a missing key cannot pass for a
  // stored 0.
  EXPECT_EQ(prefs().GetInt("GameSound", -9), 0);
  EXPECT_EQ(prefs().GetInt("HasPlayedBefore", -9), 1);
  EXPECT_EQ(prefs().GetInt("Player's Apple", -9), 42);
  EXPECT_EQ(prefs().GetInt("Player's HighScore", -9), 17);
  EXPECT_EQ(prefs().GetInt("SelectedKnifeIndex", -9), 5);
}

TEST_F(StateTest, GiftWaitsADayAndOpensOnceTheClockPassesIt) {
  // 1440 minutes are 86400 seconds, one day.
  DateTime due = DateTime::Now() + TimeSpan::FromMinutes(1440);
  GameManager::NextGiftTime(due);
  EXPECT_EQ(GameManager::NextGiftTime(), due);
  EXPECT_EQ(GameManager::RemendingTimeSpanForGift().TotalSeconds(), 86400.0);
  EXPECT_FALSE(GameManager::GiftAvalible());
  clock->Advance(1);
  EXPECT_EQ(GameManager::RemendingTimeSpanForGift().TotalSeconds(), 86399.0);
  // Together with the first second this makes 86399.999 s, a millisecond short. The 0.002 s below
  // goes a millisecond past the due time.
  clock->Advance(86398.999);
  EXPECT_FALSE(GameManager::GiftAvalible()) << "a millisecond to go";
  clock->Advance(0.002);
  EXPECT_TRUE(GameManager::GiftAvalible());
  EXPECT_LT(GameManager::RemendingTimeSpanForGift().TotalSeconds(), 0);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(StateTest, UnreadableGiftTimeReadsAsNowAndIsLogged) {
  // Covers words, empty text, a negative count, trailing characters, exponent notation, a date
  // past the last valid one, and a number too big for 64 bits. All must fall back to now, which
  // leaves the gift open instead of locked for good.
  const char* bad[] = {"abc",
                       "",
                       "-5",
                       "12x",
                       "1.5e17",
                       "2650467744000000000",  // a tick past 9999-12-31
                       "99999999999999999999"};
  for (const char* text : bad) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    warnings.clear();
    prefs().SetString("LastBonusTime", text);
    EXPECT_EQ(GameManager::NextGiftTime(), DateTime::Now());
    // Checked before GiftAvalible reads the value again, so it counts the warnings of a single
    // read. The list must also be non-empty before its first entry is used.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("LastBonusTime"), std::string::npos) << warnings[0];
    EXPECT_TRUE(GameManager::GiftAvalible());
  }
  // The ends of the readable range are real times, not errors.
  warnings.clear();
  prefs().SetString("LastBonusTime", "0");
  EXPECT_TRUE(GameManager::GiftAvalible());
  // The last valid time lies far ahead, so the gift stays locked, and without a warning.
  prefs().SetString("LastBonusTime", std::to_string(DateTime::kMaxFileTime));
  EXPECT_FALSE(GameManager::GiftAvalible());
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(StateTest, GiftTimeIsStoredInUtcWhateverTheTimeZone) {
  clock->SetOffset(3 * 3600);  // the phone shows 03:00
  GameManager::NextGiftTime(DateTime::Now());
  // The wall clock shows three hours more, but the stored count is that of the UTC start time.
  EXPECT_EQ(prefs().GetString("LastBonusTime"), std::to_string(kStartFileTime));

  GameManager::NextGiftTime(DateTime::Now() + TimeSpan::FromMinutes(1440));
  EXPECT_EQ(prefs().GetString("LastBonusTime"),
            std::to_string(kStartFileTime + 86400LL * 10000000));
  // Flying to another zone moves the wall clock, not the gift.
  clock->SetOffset(-5 * 3600);
  // The zone went from +3 to -5 hours, yet a full day remains, since both times shift together.
  EXPECT_EQ(GameManager::RemendingTimeSpanForGift().TotalSeconds(), 86400.0);
}

TEST_F(StateTest, ScoreAndStageWithoutAStageControllerChangeOnlyThemselves) {
  // With a stage controller present the setters could do more, so the test is valid only without
  // one.
  ASSERT_FALSE(GamePlayManager::instance);
  GameManager::HighScore(10);
  GameManager::Apple(3);
  GameManager::Stage(3);
  // Taken after the setters that do write, so any later difference must come from score or Stage.
  const auto saved = prefs().AllEntries();
  GameManager::score(7);
  EXPECT_EQ(GameManager::score(), 7);
  EXPECT_EQ(GameManager::Stage(), 3);
  GameManager::Stage(4);
  EXPECT_EQ(GameManager::score(), 7);
  EXPECT_EQ(GameManager::Stage(), 4);
  EXPECT_FALSE(GameManager::isGameOver);
  EXPECT_EQ(prefs().AllEntries(), saved) << "a score beyond the best is not saved by itself";
}

// --- CUtils: typed preferences ---

TEST_F(StateTest, BooleansAreOneOrZero) {
  // Only a stored 1 is true. The fallback counts just for an absent key: a stored 2 or -1 gives
  // false even when the fallback is true.
  struct Case {
    bool stored;
    int value;
    bool fallback, expected;
  } cases[] = {
      {false, 0, true, true}, {false, 0, false, false}, {true, 1, false, true},
      {true, 0, true, false}, {true, 2, true, false},   {true, -1, true, false},
  };
  for (const Case& c : cases) {
    // Removes the value of the previous case; otherwise the "absent" cases would read it.
    prefs().DeleteKey("flag");
    if (c.stored) prefs().SetInt("flag", c.value);
    EXPECT_EQ(CUtils::GetBool("flag", c.fallback), c.expected)
        << (c.stored ? std::to_string(c.value) : "absent") << ", default " << c.fallback;
  }
  CUtils::SetBool("flag", true);
  EXPECT_EQ(prefs().GetInt("flag", -9), 1);
  CUtils::SetBool("flag", false);
  EXPECT_EQ(prefs().GetInt("flag", -9), 0);
}

TEST_F(StateTest, DoublesAreStoredAsTheShortestTextThatReadsBackExactly) {
  EXPECT_EQ(CUtils::GetDouble("absent", 2.5), 2.5);
  EXPECT_FALSE(prefs().HasKey("absent")) << "reading a default stores nothing";

  // Fewest digits that read back to the same value, in plain or exponent form, whichever is
  // shorter. 10000 stays plain because 1e+04 is no shorter, while 100000 has six characters
  // against the five of 1e+05. 0.1 + 0.2 needs all 17 digits to differ from 0.3.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {2.5, "2.5"},
      {100, "100"},
      {-300, "-300"},
      {1200, "1200"},
      {10000, "10000"},
      {1e5, "1e+05"},
      {1e21, "1e+21"},
      {-0.0, "-0"},
      {1e-300, "1e-300"},
      {123456.789, "123456.789"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1767225600.123456, "1767225600.123456"},
      {DBL_MAX, "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CUtils::SetDouble("d", c.value);
    EXPECT_EQ(prefs().GetString("d"), c.text);
    EXPECT_TRUE(SameBits(CUtils::GetDouble("d", 7), c.value)) << CUtils::GetDouble("d", 7);
  }
  // Kept out of the table because NaN has many bit patterns and is not equal to itself, so it
  // needs isnan.
  CUtils::SetDouble("d", NAN);
  EXPECT_EQ(prefs().GetString("d"), "NaN");
  EXPECT_TRUE(std::isnan(CUtils::GetDouble("d", 7)));
  EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(StateTest, UnreadableDoubleReadsAsTheDefaultAndIsLogged) {
  // The whole text must be a number: trailing letters, a decimal comma or a doubled sign make it
  // unreadable as a whole, and no leading part such as 1.5 is used.
  for (const char* text : {"abc", "1.5x", "0x", "2,5", "--1"}) {
    SCOPED_TRACE(text);
    warnings.clear();
    prefs().SetString("d", text);
    EXPECT_EQ(CUtils::GetDouble("d", 2.5), 2.5);
    EXPECT_EQ(warnings.size(), 1u);
  }
}

// --- CUtils: action cool-downs ---

TEST_F(StateTest, CoolDownStartsOnTheFirstAskAndOpensAfterItsTime) {
  clock->SetOffset(2 * 3600);  // cool-downs count on the local wall clock
  // With the last argument false, the first ask stores the current time as the start and answers
  // no.
  EXPECT_FALSE(CUtils::IsActionAvailable("spin", 60, false));
  ASSERT_TRUE(prefs().HasKey("spin_time"));
  // Seconds since 1970 with the two hour offset added, unlike the gift time, which is stored in
  // UTC.
  EXPECT_EQ(CUtils::GetDouble("spin_time"), 1767225600.0 + 7200);
  clock->Advance(59.9);
  EXPECT_FALSE(CUtils::IsActionAvailable("spin", 60, false));
  // Now exactly 60 s have passed, and the limit itself already counts as open.
  clock->Advance(0.1);
  EXPECT_TRUE(CUtils::IsActionAvailable("spin", 60, false));
  clock->Advance(30);
  EXPECT_TRUE(CUtils::IsActionAvailable("spin", 60, false));
  EXPECT_EQ(CUtils::GetDouble("spin_time"), 1767225600.0 + 7200) << "asking does not restart it";
  // 59.9 + 0.1 + 30 seconds since the first ask.
  EXPECT_DOUBLE_EQ(CUtils::GetActionDeltaTime("spin"), 90);
}

TEST_F(StateTest, AvailableFirstTimeStoresNothing) {
  EXPECT_TRUE(CUtils::IsActionAvailable("ad", 60, true));
  // Asked twice, as a first call that stored a start time would make the second one answer no.
  EXPECT_TRUE(CUtils::IsActionAvailable("ad", 60, true));
  EXPECT_FALSE(prefs().HasKey("ad_time"));
  EXPECT_EQ(CUtils::GetActionDeltaTime("ad"), 0);
}

TEST_F(StateTest, ElapsedSecondsTruncateTowardZero) {
  // The fraction is cut off before comparing: 59.9 becomes 59 and stays locked, -0.5 becomes 0 and
  // passes a cool-down of 0, and -1 stays below it.
  struct Case {
    double elapsed;
    int coolDown;
    bool available;
  } cases[] = {
      {59.9, 60, false}, {60, 60, true},     {0.999, 1, false},
      {1, 1, true},      {-0.5, 0, true},  // a clock set back by under a second still counts as 0
      {-1, 0, false},    {-3600, 60, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh name for each case, so no start time is taken over from the one before.
    std::string action = "a" + std::to_string(n++);
    clock->Set(kStartUtc);
    CUtils::SetActionTime(action);
    clock->Advance(c.elapsed);
    // The elapsed time itself keeps its fraction. Near 1.77e9 seconds a double has steps of about
    // 2.4e-7, hence the tolerance.
    EXPECT_NEAR(CUtils::GetActionDeltaTime(action), c.elapsed, 1e-6) << action;
    EXPECT_EQ(CUtils::IsActionAvailable(action, c.coolDown, false), c.available)
        << c.elapsed << " s elapsed, cool-down " << c.coolDown;
  }
}

TEST_F(StateTest, ClockSetBackKeepsTheActionLockedUntilPastItsTime) {
  CUtils::SetActionTime("gift");
  clock->Advance(-3600);
  EXPECT_EQ(CUtils::GetActionDeltaTime("gift"), -3600);
  // The last argument matters only when no time is stored, so true does not open it here.
  EXPECT_FALSE(CUtils::IsActionAvailable("gift", 60, true));
  // The wait counts from the stored time and not from the moment the clock was set back, so 59 s
  // after the start is still too early and 60 s opens it.
  clock->Set(kStartUtc + 59 * kSecond);
  EXPECT_FALSE(CUtils::IsActionAvailable("gift", 60, true));
  clock->Set(kStartUtc + 60 * kSecond);
  EXPECT_TRUE(CUtils::IsActionAvailable("gift", 60, true));
}

}  // namespace
