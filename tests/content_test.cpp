// Wheel content: the shipped data files, the loader's error reports and the speed figures the
// physics relies on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "content/WheelContent.h"
#include "platform/engine/Log.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Each line is indented by two spaces and ends in a newline, so the result can be streamed
// straight after a failed assertion. An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "  " + l + "\n";
  return out;
}

// "w01" for the template of stage 1.
std::string StageId(int stage) { return (stage < 10 ? "w0" : "w") + std::to_string(stage); }

// Keeps the loader's error lines out of the test output.
class QuietLog : public ::testing::Test {
 protected:
  void SetUp() override { eng::Log::SetEcho(false); }
  // Runs after the test body's locals are gone. A listener may hold references to them, as the one
  // in ReportsEveryProblemAtOnceAndLogsThem does, so it must be cleared before anything else logs.
  void TearDown() override {
    eng::Log::SetEcho(true);
    eng::Log::SetListener({});
  }
};

// ---------------------------------------------------------------------------------------------
// The shipped files

class ShippedContent : public QuietLog {
 protected:
  // These are ASSERTs because a fatal failure in SetUp makes gtest skip the test body. That is
  // what lets the tests below call C() without checking for content first.
  void SetUp() override {
    QuietLog::SetUp();
    result_ = content::Load(WHIRLWOOD_CONTENT_DIR);
    ASSERT_TRUE(result_.errors.empty()) << Joined(result_.errors);
    ASSERT_TRUE(result_.content.has_value());
  }
  // Valid only when result_ holds content, which SetUp has asserted before a test body runs.
  const content::Content& C() const { return *result_.content; }

  // Knives on the wheel when a stage ends, averaged over its layouts.
  static double KnivesAtEnd(const content::WheelDef& w) {
    // For example, totalKnife 6 with three layouts holding 0, 1 and 2 knives gives 6 + 3 / 3 = 7.
    // The wheel needs at least one layout, otherwise this divides zero by zero and returns NaN.
    double prestuck = 0;
    for (const auto& l : w.layouts) prestuck += static_cast<double>(l.knifeAngles.size());
    return w.totalKnife + prestuck / static_cast<double>(w.layouts.size());
  }

  // Owns the loaded content for the whole test, so references and pointers taken through C() stay
  // valid until the fixture is destroyed.
  content::LoadResult result_;
};

TEST_F(ShippedContent, MeetsCountsAndNamingConventions) {
  ASSERT_GE(C().wheels.size(), 50u);
  ASSERT_GE(C().bosses.size(), 4u);
  for (size_t i = 0; i < C().wheels.size(); ++i) {
    const auto& w = C().wheels[i];
    SCOPED_TRACE(w.id);
    // Ids are tied to position: index 0 must be "w01" and index 12 "w13", so inserting or
    // reordering wheels means renumbering them. The skin changes every five stages: 1 to 4 are
    // wood, 5 to 9 blue_wood, 10 to 14 wood again.
    EXPECT_EQ(w.id, StageId(static_cast<int>(i) + 1));
    // Template i is played on stage i + 1, whose number picks the wood.
    EXPECT_EQ(w.skin, (i + 1) % 10 < 5 ? "wood" : "blue_wood");
  }
  // Collecting the skins in a set leaves bosses free to come in any order. With N bosses and N
  // different names that must all be present, each name can occur only once, so a duplicate shows
  // up as a missing number.
  std::set<std::string> skins;
  for (const auto& b : C().bosses) skins.insert(b.wheel.skin);
  for (size_t i = 0; i < C().bosses.size(); ++i)
    EXPECT_TRUE(skins.count("boss:" + std::to_string(i))) << "boss skins run boss:0..boss:N";
}

TEST_F(ShippedContent, EveryWheelStaysFair) {
  // Ordinary and boss wheels share the layout limits, so both go into one list. The pointers refer
  // to result_, which must not change while they are in use.
  std::vector<const content::WheelDef*> all;
  for (const auto& w : C().wheels) all.push_back(&w);
  for (const auto& b : C().bosses) all.push_back(&b.wheel);
  for (const content::WheelDef* w : all) {
    SCOPED_TRACE(w->id);
    // This range counts only the knives to be thrown; knives already in the wheel are limited per
    // layout below.
    if (w->isBoss) {
      EXPECT_GE(w->totalKnife, 6);
      EXPECT_LE(w->totalKnife, 10);
    }
    // Both limits apply to each layout separately, because one layout is in play at a time. A
    // wheel with totalKnife 12 may start with 4 knives (16 in all) but not with 5.
    for (const auto& l : w->layouts) {
      EXPECT_LE(l.knifeAngles.size(), 5u);
      EXPECT_LE(w->totalKnife + static_cast<int>(l.knifeAngles.size()), 16);
      // The range is half open: 360 would be a second spelling of 0. Files may hold angles outside
      // it, since the loader wraps them, as AcceptsTheEdgesOfEveryRule shows with -20 becoming
      // 340.
      for (float a : l.knifeAngles) {
        EXPECT_GE(a, 0.0f);
        EXPECT_LT(a, 360.0f);
      }
    }
  }
}

TEST_F(ShippedContent, FirstStageIsGentle) {
  const auto& w = C().wheels[0];
  EXPECT_EQ(w.totalKnife, 5);
  for (const auto& l : w.layouts) EXPECT_LE(l.knifeAngles.size(), 1u);
  // Without this check an empty rotation would skip the loop below and the speed limits would pass
  // untested.
  ASSERT_FALSE(w.rotation.empty());
  // The lower bound also rules out pauses on the first stage, since a turn that plays as 0 degrees
  // has a peak speed of 0.
  for (const auto& t : w.rotation) {
    EXPECT_GE(content::PeakSpeed(t), 60.0f);
    EXPECT_LE(content::PeakSpeed(t), 90.0f);
  }
}

TEST_F(ShippedContent, DifficultyRisesFromFirstToLastStages) {
  // Averages KnivesAtEnd over an inclusive range of stages. Boss stages are left out of both the
  // sum and the count, because the ordinary wheel at that index is not what the stage is judged
  // by. The range must contain at least one ordinary stage, or n stays 0.
  auto average = [&](int first, int last) {
    double sum = 0;
    int n = 0;
    for (int stage = first; stage <= last; ++stage) {
      if (content::IsBossStage(stage)) continue;
      sum += KnivesAtEnd(C().wheels[stage - 1]);
      ++n;
    }
    return sum / n;
  };
  // Stages count from 1 and wheels from 0, so stage 49 reads wheels[48]. The last group must
  // average more than four knives above the first.
  double early = average(1, 9), late = average(41, 49);
  EXPECT_GT(late, early + 4) << "early " << early << ", late " << late;
}

TEST_F(ShippedContent, TopAngularSpeedIsWithinPhysicsBounds) {
  float top = content::TopAngularSpeed(C());
  // Records the measured figure in the gtest report, so it can be read even when the test passes.
  RecordProperty("top_angular_speed_deg_per_s", std::to_string(top));
  EXPECT_GT(top, 0.0f);
  EXPECT_LT(top, 400.0f);
}

// ---------------------------------------------------------------------------------------------
// Broken fixtures: every problem names its file, entry and field, and nothing loads.

json Turn(double time, double z, const char* curve = "linear") {
  // A braced list whose items are all pairs starting with a string becomes a JSON object. Real
  // lists that could be mistaken for one are built with json::array.
  return {{"time", time}, {"z", z}, {"curve", curve}};
}

json Wheel(const std::string& id, const std::string& skin = "wood") {
  // The values keep clear of every rule so that a test can break one at a time: the apple at 90 is
  // a quarter turn from both knives, and 6 thrown plus 2 stuck knives make 8.
  return {{"id", id},
          {"totalKnife", 6},
          {"skin", skin},
          {"rotation", json::array({Turn(1, 90), Turn(1, 90), Turn(1.5, -120, "easeInOut")})},
          {"layouts",
           json::array(
               {{{"applePosibility", 0.5}, {"appleAngles", {90}}, {"knifeAngles", {0, 180}}}})}};
}

// Holds both content files in editable form. LoadFixture turns them into real files, so a test
// exercises the same path as shipped content.
struct Fixture {
  json wheels;
  json bosses;
  // Raw text overrides for syntax-level faults; empty means dump the json.
  std::string wheelsText, bossesText;
  // When false, bosses.json is not created at all, which differs from a file that exists but is
  // malformed.
  bool writeBosses = true;
};

// Builds exactly the minimum of 50 wheels and 4 bosses, so removing one entry from either list is
// enough to break the count rule.
Fixture Valid() {
  Fixture f;
  f.wheels = {{"wheels", json::array()}};
  for (int i = 1; i <= 50; ++i) {
    f.wheels["wheels"].push_back(Wheel(StageId(i), i % 10 < 5 ? "wood" : "blue_wood"));
  }
  f.bosses = {{"bosses", json::array()}};
  const char* names[] = {"Iron Jaw", "Stone Warden", "Crimson Drum", "Golden Spike"};
  for (int i = 0; i < 4; ++i) {
    // Boss ids start at b01 while skins start at boss:0, so bosses[1] has id "b02" and skin
    // "boss:1".
    json w = Wheel("b0" + std::to_string(i + 1), "boss:" + std::to_string(i));
    w["isBoss"] = true;
    f.bosses["bosses"].push_back({{"name", names[i]}, {"wheel", w}});
  }
  return f;
}

class TempDir {
 public:
  // The process id separates test processes running at the same time, and the counter separates
  // directories within one process, even when the same name is used twice.
  explicit TempDir(const std::string& name) {
    static std::atomic<int> counter{0};
    path_ =
        fs::temp_directory_path() / ("whirlwood_content_" + name + "_" +
                                     std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor. A failed clean-up is ignored.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Path() const { return path_.string(); }
  void Write(const std::string& file, const std::string& text) const {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the loader opens the file.
    std::ofstream(path_ / file) << text;
  }

 private:
  fs::path path_;
};

// The directory lives until this function returns, so the files exist for the whole of Load and
// are removed afterwards. The result must therefore be complete when Load returns.
content::LoadResult LoadFixture(const Fixture& f, const std::string& name) {
  TempDir dir(name);
  // Non-empty raw text wins over the json value, so later edits to f.wheels have no effect once
  // wheelsText is set.
  dir.Write("wheels.json", f.wheelsText.empty() ? f.wheels.dump(2) : f.wheelsText);
  if (f.writeBosses)
    dir.Write("bosses.json", f.bossesText.empty() ? f.bosses.dump(2) : f.bossesText);
  return content::Load(dir.Path());
}

// Returns a reference, so assigning through it edits the fixture in place. The index counts from
// 0: W(f, 3) is "w04".
json& W(Fixture& f, int i) { return f.wheels["wheels"][i]; }
json& B(Fixture& f, int i) { return f.bosses["bosses"][i]; }

// Only the first match is replaced. Every fixture wheel has the same knifeAngles, so
// NumberBeyondFloat changes wheel 0 and expects its error there. Text without a match comes back
// unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

using Breaker = std::function<void(Fixture&)>;

// The file a JSON pointer such as "/wheels/12/totalKnife" lands in.
json& FileOf(Fixture& f, const std::string& pointer) {
  // rfind with position 0 is a prefix test. A pointer that does not start with "/wheels" is taken
  // to belong to the bosses file.
  return pointer.rfind("/wheels", 0) == 0 ? f.wheels : f.bosses;
}
Breaker Set(std::string pointer, json value) {
  // Captures by value because the breaker runs long after Set has returned. Indexing with a JSON
  // pointer creates a missing last key, which is how the unknown-field cases add names such as
  // totalKnives.
  return [=](Fixture& f) { FileOf(f, pointer)[json::json_pointer(pointer)] = value; };
}
Breaker Erase(std::string pointer) {
  return [=](Fixture& f) {
    json::json_pointer p(pointer);
    // Splits the pointer into its container and last key: "/wheels/12/totalKnife" removes
    // totalKnife from the object at "/wheels/12". The container must be an object, as the last
    // part is used as a key.
    FileOf(f, pointer)[p.parent_pointer()].erase(p.back());
  };
}
Breaker EraseEntry(std::string list, size_t i) {
  // Takes the bare list name, so the slash is added for FileOf. Later entries move down one place,
  // which is why the cases drop the last entry and leave the other ids matching their positions.
  return [=](Fixture& f) { FileOf(f, "/" + list)[list].erase(i); };
}
// Edits the text of wheels.json as dumped on one line, for faults json values cannot hold.
Breaker EditWheelsText(std::string from, std::string to) {
  // dump() without an indent writes no spaces after colons or commas, so the search text must be
  // just as compact, as in "id":"w13".
  return [=](Fixture& f) { f.wheelsText = Replace(f.wheels.dump(), from, to); };
}
json Keys(const char* text) { return json::parse(text); }

// One fault and the error it must cause. The name also becomes the gtest case name and part of the
// temporary directory name, so it must be unique and use only letters, digits and underscores.
struct BrokenCase {
  const char* name;
  Breaker breakIt;
  std::string where;  // the error must start with this: file, entry, field
  std::string what;   // and contain this
};

// gtest finds this overload when it prints a parameter, and shows the case name where it would
// otherwise dump the object's bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenContent : public QuietLog, public ::testing::WithParamInterface<BrokenCase> {};

// Starts from a fixture that loads, applies one breaker and loads the result, so a rejection can
// only come from that change. ValidFixtureLoads covers the starting point.
TEST_P(BrokenContent, IsRejectedWithItsLocation) {
  const BrokenCase& c = GetParam();
  Fixture f = Valid();
  c.breakIt(f);
  content::LoadResult r = LoadFixture(f, c.name);
  EXPECT_FALSE(r.content.has_value());
  // One matching error is enough, since a single fault may lead to further reports. The location
  // must be a prefix, while the explanation may appear anywhere in the line.
  bool found = std::any_of(r.errors.begin(), r.errors.end(), [&](const std::string& e) {
    return e.rfind(c.where, 0) == 0 && e.find(c.what) != std::string::npos;
  });
  EXPECT_TRUE(found) << "want an error starting \"" << c.where << "\" containing \"" << c.what
                     << "\"; got:\n"
                     << Joined(r.errors);
}

// Index 12 carries id "w13" because ids start at 1. These strings and paths must stay above
// kBrokenCases, which uses them while it is being initialised, and initialisation follows the
// order in this file.
const std::string kW12 = "wheels.json: wheels[12] (id \"w13\"): ";
const std::string kB1 = "bosses.json: bosses[1] (id \"b02\", name \"Stone Warden\"): ";
// The second of the three turns, so errors name rotation[1] and an index that is off by one would
// be noticed. Setting its z to 200, for example, is reported as playing as 200 - 360 = -160.
const std::string kTurn = "/wheels/12/rotation/1";
// The wheel's only layout, with knives at 0 and 180. An apple moved to 184 is therefore 4° from a
// knife, and knives at 355 and 8 are 5 + 8 = 13° apart across zero.
const std::string kLayout = "/wheels/12/layouts/0";

// clang-format off
const BrokenCase kBrokenCases[] = {
    // What was written
    {"Syntax", EditWheelsText("\"id\":\"w13\"", "\"id\":\"w13\",,"), "wheels.json: line 1, column ", "syntax error"},
    {"SyntaxPosition", [](Fixture& f) { f.bossesText = "{\n  \"bosses\": [\n    {\"name\" \"x\"}\n  ]\n}\n"; },
     "bosses.json: line 3, column 15: ", "expected ':'"},
    {"MissingFile", [](Fixture& f) { f.writeBosses = false; }, "bosses.json: cannot open", ""},
    {"DuplicateKey", EditWheelsText("\"id\":\"w13\"", "\"id\":\"w13\",\"totalKnife\":9"), kW12 + "totalKnife: ", "appears twice"},
    {"NumberBeyondFloat", EditWheelsText("\"knifeAngles\":[0,180]", "\"knifeAngles\":[0,1e39]"),
     "wheels.json: wheels[0] (id \"w01\"): layouts[0].knifeAngles[1]: ", "finite"},
    {"MissingField", Erase("/wheels/12/totalKnife"), kW12 + "totalKnife: ", "missing required field"},
    {"MissingTurnField", Erase(kTurn + "/z"), kW12 + "rotation[1].z: ", "missing"},
    {"MissingBossName", Erase("/bosses/1/name"), "bosses.json: bosses[1] (id \"b02\"): name: ", "missing"},
    {"UnknownField", Set("/wheels/12/totalKnives", 6), kW12 + "totalKnives: ", "did you mean \"totalKnife\"?"},
    {"UnknownLayoutField", Set(kLayout + "/applePossibility", 0.5), kW12 + "layouts[0].applePossibility: ",
     "did you mean \"applePosibility\"?"},
    {"UnknownTopLevelField", [](Fixture& f) { f.bosses["boses"] = json::array(); }, "bosses.json: boses: ", "unknown field"},
    {"WrongTypeInt", Set("/wheels/12/totalKnife", "6"), kW12 + "totalKnife: ", "must be a whole number (got string \"6\")"},
    {"FractionalInt", Set("/wheels/12/totalKnife", 6.5), kW12 + "totalKnife: ", "whole number"},
    {"WrongTypeFloat", Set("/wheels/12/rotation/2/time", "1"), kW12 + "rotation[2].time: ", "must be a number"},
    {"WrongTypeList", Set(kLayout + "/knifeAngles", 40), kW12 + "layouts[0].knifeAngles: ", "must be a list"},
    {"WrongTypeBool", Set("/bosses/1/wheel/isBoss", 1), kB1 + "wheel.isBoss: ", "true or false"},
    {"EntryNotObject", Set("/wheels/12", json::array()), "wheels.json: wheels[12] (no id): ", "must be an object"},
    {"WheelsNotList", Set("/wheels", json::object()), "wheels.json: wheels: ", "must be a list"},
    // Turns and curves
    {"TurnTimeNegative", Set("/wheels/12/rotation/2/time", -1), kW12 + "rotation[2].time: ", "must be > 0 (got -1)"},
    {"TurnTimeZero", Set(kTurn + "/time", 0), kW12 + "rotation[1].time: ", "must be > 0"},
    {"TurnTimeTooLong", Set(kTurn + "/time", 30.5), kW12 + "rotation[1].time: ", "at most 30"},
    {"TurnTheLongWay", Set(kTurn + "/z", 200), kW12 + "rotation[1].z: ", "plays as -160"},
    {"TurnHalfway", Set(kTurn + "/z", 180), kW12 + "rotation[1].z: ", "(got 180)"},
    {"PauseWrittenNegative", Set(kTurn + "/z", -360), kW12 + "rotation[1].z: ", "a pause is written 0 or 360"},
    {"UnknownCurvePreset", Set(kTurn + "/curve", "easyIn"), kW12 + "rotation[1].curve: ", "did you mean \"easeIn\"?"},
    {"CurveWrongType", Set(kTurn + "/curve", 2), kW12 + "rotation[1].curve: ", "preset name or a list of keys"},
    {"CurveOneKey", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0}])")), kW12 + "rotation[1].curve: ", "at least 2 keys"},
    {"CurveTimesBackwards", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0},{"t":0.6,"v":0.5},{"t":0.4,"v":1}])")),
     kW12 + "rotation[1].curve[2].t: ", "strictly increase (got 0.4 after 0.6)"},
    {"CurveTimesRepeated", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0},{"t":0,"v":1}])")),
     kW12 + "rotation[1].curve[1].t: ", "strictly increase"},
    {"CurveBeyondUnitTime", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0},{"t":1.5,"v":1}])")),
     kW12 + "rotation[1].curve[1].t: ", "within [0, 1]"},
    {"CurveMissesTarget", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0},{"t":1,"v":0.9}])")),
     kW12 + "rotation[1].curve[1].v: ", "ends on its target"},
    {"CurveStartsOffZero", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0.2},{"t":1,"v":1}])")),
     kW12 + "rotation[1].curve[0].v: ", "value 0"},
    {"CurveKeyMissingValue", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0},{"t":1}])")),
     kW12 + "rotation[1].curve[1].v: ", "missing"},
    {"CurveKeyTypo", Set(kTurn + "/curve", Keys(R"([{"t":0,"v":0},{"t":1,"v":1,"outt":0}])")),
     kW12 + "rotation[1].curve[1].outt: ", "did you mean \"out\"?"},
    // Knives and layouts
    {"TooFewKnives", Set("/wheels/12/totalKnife", 0), kW12 + "totalKnife: ", "within 1..20 (got 0)"},
    {"TooManyKnives", Set("/wheels/12/totalKnife", 21), kW12 + "totalKnife: ", "(got 21)"},
    {"BudgetOverflow", [](Fixture& f) { Set("/wheels/12/totalKnife", 15)(f); Set(kLayout + "/knifeAngles", {0, 45, 180, 270})(f); },
     kW12 + "layouts[0].knifeAngles: ", "= 19 knives"},
    {"ZeroLayouts", Set("/wheels/12/layouts", json::array()), kW12 + "layouts: ", "at least one layout"},
    {"AppleChance", Set(kLayout + "/applePosibility", 1.5), kW12 + "layouts[0].applePosibility: ", "within [0, 1]"},
    {"KnivesTooClose", Set(kLayout + "/knifeAngles", {100, 115}), kW12 + "layouts[0].knifeAngles[1]: ", "only 15°"},
    {"KnivesTooCloseAcrossZero", Set(kLayout + "/knifeAngles", {355, 180, 8}), kW12 + "layouts[0].knifeAngles[2]: ",
     "only 13° from knifeAngles[0]"},
    {"AppleOnKnife", Set(kLayout + "/appleAngles", {184}), kW12 + "layouts[0].appleAngles[0]: ", "only 4°"},
    // Wheels and bosses as a whole
    {"DuplicateWheelId", Set("/wheels/12/id", "w03"), "wheels.json: wheels[12] (id \"w03\"): id: ",
     "already used by wheels.json wheels[2]"},
    {"EmptyId", Set("/wheels/12/id", ""), "wheels.json: wheels[12] (no id): id: ", "must not be empty"},
    {"BossReusesWheelId", Set("/bosses/1/wheel/id", "w13"), "bosses.json: bosses[1] (id \"w13\", name \"Stone Warden\"): wheel.id: ",
     "already used by wheels.json wheels[12]"},
    {"OrdinaryBossSkin", Set("/wheels/12/skin", "boss:1"), kW12 + "skin: ", "\"wood\" or \"blue_wood\""},
    {"OrdinaryMarkedBoss", Set("/wheels/12/isBoss", true), kW12 + "isBoss: ", "must be false"},
    {"TooFewWheels", EraseEntry("wheels", 49), "wheels.json: wheels: ", "at least 50 ordinary wheels (got 49)"},
    {"BossNotMarked", Erase("/bosses/1/wheel/isBoss"), kB1 + "wheel.isBoss: ", "must be true"},
    {"BossWoodSkin", Set("/bosses/1/wheel/skin", "wood"), kB1 + "wheel.skin: ", "boss:<n>"},
    {"DuplicateBossName", Set("/bosses/3/name", "Stone Warden"), "bosses.json: bosses[3] (id \"b04\", name \"Stone Warden\"): name: ",
     "already used by bosses[1]"},
    {"DuplicateBossSkin", Set("/bosses/3/wheel/skin", "boss:1"), "bosses.json: bosses[3] (id \"b04\", name \"Golden Spike\"): wheel.skin: ",
     "already used by bosses[1]"},
    {"EmptyBossName", Set("/bosses/1/name", ""), "bosses.json: bosses[1] (id \"b02\"): name: ", "must not be empty"},
    {"TooFewBosses", EraseEntry("bosses", 3), "bosses.json: bosses: ", "at least 4 bosses (got 3)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenContent, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Kept apart from ShippedContent so that these tests do not depend on the shipped files loading.
class ContentFixture : public QuietLog {};

TEST_F(ContentFixture, ValidFixtureLoads) {
  content::LoadResult r = LoadFixture(Valid(), "valid");
  EXPECT_TRUE(r.errors.empty()) << Joined(r.errors);
  ASSERT_TRUE(r.content.has_value());
  EXPECT_EQ(r.content->wheels.size(), 50u);
  EXPECT_EQ(r.content->bosses.size(), 4u);
}

TEST_F(ContentFixture, AcceptsTheEdgesOfEveryRule) {
  Fixture f = Valid();
  json& w = W(f, 0);
  // 30 is the longest turn allowed and 179.5 lies just inside the half turn that is refused in
  // both spellings tried here. The 0 and 360 between them are the two accepted ways to write a
  // pause.
  w["rotation"] = json::array({Turn(30, 179.5), Turn(0.5, 0), Turn(0.5, 360), Turn(1, -179.5)});
  for (const auto& name : content::CurvePresetNames())
    w["rotation"].push_back(Turn(1, 90, name.c_str()));
  w["rotation"].push_back({{"time", 1}, {"z", 45}});  // curve defaults to linear
  // Custom keys need not cover the whole turn: starting at 0.1 and ending at 0.9 is accepted as
  // long as the values go from 0 to 1.
  w["rotation"].push_back(
      {{"time", 1}, {"z", 45}, {"curve", json::parse(R"([{"t":0.1,"v":0},{"t":0.9,"v":1}])")}});
  // With four knives in a layout this makes 18, which must load, while the BudgetOverflow case
  // reaches 15 + 4 = 19 and must not.
  w["totalKnife"] = 14;
  // The first layout's angles wrap to 340, 0, 20 and 60, so its closest knives are 20° apart,
  // measured across zero as well. Its apple at 30 is 10° from the knife at 20.
  w["layouts"] = json::array(
      {{{"applePosibility", 0}, {"appleAngles", {30}}, {"knifeAngles", {-20, 0, 380, 720 + 60}}},
       {{"applePosibility", 1}},  // no apples, no knives
       {{"knifeAngles", {0, 20, 40, 60}}}});
  W(f, 1)["rotation"] = json::array();  // a still wheel
  // Comments are allowed in the files.
  std::string text = "// designers' notes\n" + f.wheels.dump(2);

  // The leading comment cannot be held in a json value, so the file goes in as raw text. It has to
  // be dumped after the last edit to f.wheels.
  f.wheelsText = text;
  content::LoadResult r = LoadFixture(f, "edges");
  ASSERT_TRUE(r.errors.empty()) << Joined(r.errors);
  const content::WheelDef& loaded = r.content->wheels[0];
  // Angles are wrapped but keep their written order. Exact comparison works because these whole
  // numbers are represented exactly as floats.
  EXPECT_EQ(loaded.layouts[0].knifeAngles, (std::vector<float>{340, 0, 20, 60}));
  EXPECT_FLOAT_EQ(loaded.layouts[1].applePosibility, 1);
  EXPECT_FLOAT_EQ(loaded.layouts[2].applePosibility, 0.5f);  // the default
  // The last two turns are the one without a curve and the one with its own keys, in the order
  // they were pushed above.
  EXPECT_EQ(loaded.rotation[loaded.rotation.size() - 2].curveName, "linear");
  EXPECT_EQ(loaded.rotation.back().curveName, "custom");
  EXPECT_TRUE(r.content->wheels[1].rotation.empty());
}

TEST_F(ContentFixture, ReportsEveryProblemAtOnceAndLogsThem) {
  Fixture f = Valid();
  // Three unrelated faults across both files: a wrong type, an empty list and a bad value deep
  // inside a boss. Loading must go on past the first one, and past the first file.
  W(f, 3)["totalKnife"] = "x";
  W(f, 7)["layouts"] = json::array();
  B(f, 2)["wheel"]["rotation"][0]["time"] = -2;
  std::vector<std::string> logged;
  // The listener writes to a local of this test, and TearDown removes it. Other log levels are
  // filtered out so that the comparison below sees errors alone.
  eng::Log::SetListener([&](eng::LogLevel level, const std::string& line) {
    if (level == eng::LogLevel::Error) logged.push_back(line);
  });
  content::LoadResult r = LoadFixture(f, "many");
  EXPECT_FALSE(r.content.has_value());
  // The exact count also shows that none of the faults sets off follow-up errors. The logged lines
  // must then match the returned ones in text and order.
  EXPECT_EQ(r.errors.size(), 3u) << Joined(r.errors);
  EXPECT_EQ(logged, r.errors);
}

// ---------------------------------------------------------------------------------------------
// Content built in code goes through the same rules.

TEST_F(ShippedContent, ValidateJudgesRecordsBuiltInCode) {
  // Works on a copy, as C() is const. The unchanged copy must pass first, so that the errors found
  // later come from the two edits below.
  content::Content c = C();
  EXPECT_TRUE(content::Validate(c).empty());
  c.wheels[0].layouts.clear();
  // The key times run 0, 0.5, 0.5, so the third key repeats the second and the error must point at
  // curve[2].t. The values still go from 0 to 1, which keeps this to one error.
  c.bosses[1].wheel.rotation.push_back(
      {1.0f, 90.0f, eng::Curve({{0, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.5f, 1, 0, 0}}), "custom"});
  auto errors = content::Validate(c);
  // Must be an ASSERT, because the checks below index errors[0] and errors[1]. Wheel errors come
  // before boss errors.
  ASSERT_EQ(errors.size(), 2u) << Joined(errors);
  EXPECT_EQ(errors[0],
            "wheels.json: wheels[0] (id \"w01\"): layouts: needs at least one layout (the layout "
            "draw has no fallback)");
  EXPECT_NE(errors[1].find("bosses.json: bosses[1] (id \"b02\", name \"Stone Warden\"): "
                           "wheel.rotation[" +
                           std::to_string(c.bosses[1].wheel.rotation.size() - 1) +
                           "].curve[2].t: key times must strictly increase"),
            std::string::npos)
      << errors[1];
}

// ---------------------------------------------------------------------------------------------
// Speed figures

TEST(TurnGeometry, PlayedDegreesFollowsTheShortWay) {
  // From a half turn upwards, one full turn is taken off against the written direction: 200 plays
  // as -160, and 180 flips to -180. Only one is removed, so 600 gives 600 - 360 = 240.
  struct Case {
    float z, played;
  } cases[] = {{0, 0},      {90, 90},    {-179, -179}, {180, -180}, {-180, 180},
               {200, -160}, {-200, 160}, {360, 0},     {600, 240}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(content::PlayedDegrees(c.z), c.played) << c.z;
}

TEST(TurnGeometry, AnglesWrapAroundTheRim) {
  EXPECT_FLOAT_EQ(content::AngularDistance(355, 5), 10);
  EXPECT_FLOAT_EQ(content::AngularDistance(-90, 270), 0);
  EXPECT_FLOAT_EQ(content::AngularDistance(0, 180), 180);
  EXPECT_FLOAT_EQ(content::NormalizeDegrees(-30), 330);
  EXPECT_FLOAT_EQ(content::NormalizeDegrees(720), 0);
  // Adding 360 to such a tiny negative number rounds to exactly 360 in float, which is outside the
  // range. The result must still come out as 0.
  EXPECT_FLOAT_EQ(content::NormalizeDegrees(-1e-9f), 0);
}

// The expected speed is the played degrees without sign, divided by the time and multiplied by the
// curve's steepest slope. easeInOut over 90 degrees in 1 s gives 90 * 1.5 = 135; easeIn gives 100
// / 2 * 2 = 100. A z of 360 plays as 0, so its speed is 0.
TEST(TurnGeometry, PeakSpeedUsesTheCurvesSteepestSlope) {
  struct Case {
    const char* curve;
    float time, z, degreesPerSecond;
  } cases[] = {
      {"linear", 1, 90, 90},   {"linear", 0.5f, -90, 180}, {"easeInOut", 1, 90, 135},
      {"easeIn", 2, 100, 100}, {"surge", 1, 60, 180},      {"brake", 1, -60, 180},
      {"linear", 3, 360, 0},   {"linear", 3, 0, 0},
  };
  for (const auto& c : cases) {
    content::TurnDef t{c.time, c.z, *content::CurvePreset(c.curve), c.curve};
    // The tolerance is 0.2 percent plus a small constant, about 0.36 for an expected 180. The
    // constant leaves some room when the expected speed is 0.
    EXPECT_NEAR(content::PeakSpeed(t), c.degreesPerSecond, c.degreesPerSecond * 0.002f + 1e-3f)
        << c.curve << " " << c.z << "/" << c.time;
  }
  content::Content c;
  // The second wheel keeps an empty rotation, so the search for the top speed must cope with a
  // wheel that has no turns.
  c.wheels.resize(2);
  c.wheels[0].rotation = {{1, 90, eng::Curve::Linear(), "linear"}};
  c.bosses.resize(1);
  // The boss turn peaks at 100 * 1.5 = 150 against 90 for the wheel, so the result is right only
  // if boss wheels are searched too.
  c.bosses[0].wheel.rotation = {{1, 100, eng::Curve::EaseInOut(), "easeInOut"}};
  EXPECT_NEAR(content::TopAngularSpeed(c), 150, 0.3);
}

}  // namespace
