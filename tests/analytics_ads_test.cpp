// The analytics vocabulary and its local service; the ad controller against the local ads.
#include <filesystem>
#include <fstream>

#include "ads/GameConfig.h"
#include "analytics/AnalyticsLog.h"
#include "support/GameFixture.h"

namespace {

// Flattens each event into one line starting with its kind, so tests can compare plain strings.
// Initialize records nothing.
class Recorder : public eng::AnalyticsService {
 public:
  void Initialize() override {}
  void NewDesignEvent(const std::string& e) override { seen.push_back("design " + e); }
  void NewProgressionEvent(eng::ProgressionStatus s, const std::string& p) override {
    static const char* names[] = {"start", "complete", "fail"};
    // The status value is the index, so the names must stand in the enum's numeric order.
    seen.push_back(std::string("progression ") + names[static_cast<int>(s)] + " " + p);
  }
  void CustomEvent(const std::string& name,
                   const std::map<std::string, std::string>& params) override {
    std::string line = "custom " + name;
    // A std::map iterates in key order, so the line does not depend on the order in which
    // parameters were added.
    for (auto& [k, v] : params) line += " " + k + "=" + v;
    seen.push_back(line);
  }
  std::vector<std::string> seen;
};

TEST(AnalyticsLogTest, EveryKindBecomesItsEvent) {
  auto rec = std::make_shared<Recorder>();
  eng::SetAnalytics(rec);
  struct Case {
    Logs kind;
    const char* message;
    const char* event;
  };
  // Each row pairs a kind and message with the exact line expected. The click rows carry messages
  // such as "ignored" and "x" to show that the text does not leak into the event.
  const Case cases[] = {
      {Logs::DeadAt, "3", "design DeatAt:Stage 3"},
      {Logs::btPlay, "ignored", "design Click:btPlay"},
      {Logs::btShop, "", "design Click:btViewShop"},
      {Logs::ShopPage, "2", "design View:ShopPage2"},
      {Logs::purchaseKnife, "17", "custom Purchased Knife Knife Number=17"},
      {Logs::btReward, "x", "design Click:btReward"},
      {Logs::btReview, "", "design Click:btReview"},
      {Logs::AdShown, "", "design Ad:InterstitialShown"},
      {Logs::StageStart, "12", "design StageProgression:Stage 12:Start"},
      {Logs::StageComplete, "12", "design StageProgression:Stage 12:Complete"},
      {Logs::StageFailed, "3", "design StageProgression:Stage 3:Failed"},
      {Logs::StageStartProgression, "12", "progression start Stage 12"},
      {Logs::StageCompleteProgression, "12", "progression complete Stage 12"},
      {Logs::StageFailedProgression, "3", "progression fail Stage 3"},
  };
  for (const Case& c : cases) {
    // Emptied per row, so a size of 1 below proves that this kind sent exactly one event.
    rec->seen.clear();
    AnalyticsLog::ShowLog(c.kind, {c.message});
    // Must stop the test on failure, because the next line reads element 0.
    ASSERT_EQ(rec->seen.size(), 1u) << c.event;
    EXPECT_EQ(rec->seen[0], c.event);
  }
  rec->seen.clear();
  AnalyticsLog::ShowLog(static_cast<Logs>(14), {"1"});
  EXPECT_TRUE(rec->seen.empty()) << "an unknown kind sends nothing";
  // The service is set globally; taking the recorder out keeps later tests from sending to it.
  eng::SetAnalytics(nullptr);
}

TEST(LocalAnalyticsTest, BuffersUntilInitialisedThenWritesNumberedLines) {
  eng::Engine engine;
  auto dir = std::filesystem::temp_directory_path() / "ww_analytics_test";
  // A file left by an earlier run would break the check that nothing exists before Initialize.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    // The inner block destroys the service before the file is opened for reading, so the test does
    // not depend on when lines are flushed.
    eng::LocalAnalytics a(dir.string());
    a.NewDesignEvent("early");
    EXPECT_FALSE(std::filesystem::exists(dir / "analytics.jsonl"))
        << "nothing written before start";
    a.Initialize();
    a.NewProgressionEvent(eng::ProgressionStatus::Start, "Stage 1");
  }
  std::ifstream in(dir / "analytics.jsonl");
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // The event sent before Initialize must come first with number 1, which shows that buffering
  // keeps the order and that numbering covers early events too.
  EXPECT_NE(first.find("\"event\":\"early\""), std::string::npos) << first;
  EXPECT_NE(first.find("\"seq\":1"), std::string::npos);
  EXPECT_NE(second.find("\"seq\":2"), std::string::npos);
  EXPECT_NE(second.find("\"status\":\"start\""), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(LocalAnalyticsTest, AFolderThatCannotBeWrittenNeverReachesTheGame) {
  eng::Engine engine;
  eng::Log::SetEcho(false);
  eng::LocalAnalytics a("/nonexistent/whirlwood/folder");
  a.Initialize();
  a.NewDesignEvent("still counted");
  // The record is still kept in memory although the folder does not exist.
  EXPECT_EQ(a.records().size(), 1u);
  eng::Log::SetEcho(true);
}

class AdsFlow : public GameFixture {};

TEST_F(AdsFlow, TestBuildsUseTheServicesTestUnits) {
  for (bool test : {true, false}) {
    // Settings start from defaults and are changed before Start, so the requests made in the first
    // three frames already use the chosen units.
    AdSettings::Current() = AdSettings{};
    AdSettings::Current().adUnits.IsTestBuild = test;
    Start(1);
    Step(3);
    EXPECT_EQ(runtime->ads->lastRewardedUnit(),
              test ? AdUnitConfig::kTestRewarded : AdSettings::Current().adUnits.androidRewarded);
    EXPECT_EQ(runtime->ads->lastBannerUnit(),
              test ? AdUnitConfig::kTestBanner : AdSettings::Current().adUnits.androidBanner);
    const eng::AdRequest& r = runtime->ads->lastRequest();
    EXPECT_EQ(r.keywords, std::vector<std::string>{"game"});
    EXPECT_FALSE(r.childDirected);
    EXPECT_EQ(r.extras.at("color_bg"), "9B30FF");
    // Drops this round's engine before the loop starts the game again with the other setting.
    engine.reset();
  }
  // The settings are global, so the defaults are put back for the tests that follow.
  AdSettings::Current() = AdSettings{};
}

TEST_F(AdsFlow, AFailedLoadStaysFailedUntilAVideoCloses) {
  Start(1);
  runtime->ads->settings().forceNoFill = true;
  std::vector<std::string> lines;
  eng::Log::SetListener([&](eng::LogLevel, const std::string& l) { lines.push_back(l); });
  // Gives the first load time to come back empty before its state is checked.
  StepSeconds(1.5);
  EXPECT_FALSE(AdController::instance->rewardBasedVideo->IsLoaded());
  // Baseline for the check below: neither the show request nor two more seconds may raise this
  // count.
  int loads = runtime->ads->loadRequests();
  AdController::instance->ShowRewardBasedVideo();
  StepSeconds(2);
  EXPECT_EQ(runtime->ads->loadRequests(), loads) << "no new request after a failed load";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Reward based video ad is not ready yet"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "HandleRewardBasedVideoFailedToLoad event received with message: No fill"),
            lines.end());
}

TEST_F(AdsFlow, TheBannerShowsAtTheBottomOnceLoaded) {
  Start(1);
  Step(2);
  // Two frames are too few for the load to finish, so the banner must not appear early; one second
  // later it must be there.
  EXPECT_FALSE(Active("Banner"));
  StepSeconds(1);
  EXPECT_TRUE(Active("Banner"));
  AdController::instance->HideBanner();
  Step();
  EXPECT_FALSE(Active("Banner"));
}

}  // namespace
