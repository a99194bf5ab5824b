/*
 * Exercises the preference store from its text format up to real files and a writer process that
 * gets killed. Entries go straight through Serialize and Parse, through a store over a recorder
 * that can refuse writes, or through file storage in a throwaway folder. A store loads when
 * constructed and writes on Save, on EndFrame once enough time has passed, and on destruction with
 * changes pending, so the tests steer saving by scoping their stores. Log lines arrive through a
 * shared listener, so a capture has to be set up before the store whose messages are checked. The
 * crash test carries the generation found on disk from one round to the next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/storage/PrefStore.h"

// POSIX leaves this variable for the program to declare. CrashChild passes it to posix_spawn so
// the child gets the test's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using eng::PrefStore;

// ---- Helpers ---------------------------------------------------------------------------------

class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the
    // real folder name is known only after it returns.
    std::string pattern = (fs::temp_directory_path() / "ww-prefs-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A test may leave the folder read-only, so owner rights are added back before the removal. The
  // error_code overloads keep a failed cleanup from throwing out of the destructor.
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file that is missing or cannot be opened gives an empty string, since the stream is not
// checked. The recovery test relies on that when it reads back a save it has just removed.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the whole content, so a shorter text leaves no old tail behind. The stream's destructor
// flushes and closes the file before the caller goes on.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Names come back in directory order, which is unspecified, so callers look at the count or at a
// single match.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the very start. The prefix
    // prefs.txt.corrupt- therefore does not match a name beginning with prefs.txt.bak.corrupt-.
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// Collects log lines while alive and keeps the test output quiet.
class LogCapture {
 public:
  // The listener holds this object's address, so a capture must stay where it was built until its
  // destructor takes the listener out.
  LogCapture() {
    eng::Log::SetEcho(false);
    eng::Log::SetListener([this](eng::LogLevel level, const std::string& line) {
      lines_.push_back({level, line});
    });
  }
  // An empty function replaces the listener; otherwise the next log line would be written into a
  // destroyed object.
  ~LogCapture() { eng::Log::SetListener({}); }
  int Count(eng::LogLevel level) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& l : lines_) n += l.level == level;
    return n;
  }
  // The level must match exactly, while the text may appear anywhere in the line.
  bool Has(eng::LogLevel level, const std::string& part) const {
    for (const auto& l : lines_) {
      if (l.level == level && l.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // Drops what the set-up logged, so that later counts cover just the step under test.
  void Clear() { lines_.clear(); }

 private:
  struct Line {
    eng::LogLevel level;
    std::string text;
  };
  std::vector<Line> lines_;
};

// A storage that records every save and can be told to fail; the test keeps a handle to it.
struct Recorder {
  // The text Load offers. It outlives the store that wrote it, so a second store on the same
  // recorder starts from it.
  std::optional<std::string> saved;
  // Successful saves, oldest first. A refused or throwing attempt adds nothing here.
  std::vector<std::string> writes;
  // Counts each Store call, failed ones included, so tests can tell "did not try" from "tried and
  // failed".
  int attempts = 0;
  // Store reports failure by its return value; Load is not affected.
  bool fail = false;
  // Both Load and Store throw, so this has to be set before the store is built if loading is to
  // fail too.
  bool throws = false;
};

// Shares ownership of the recorder with the test, which can then inspect the writes after the
// store and this storage are gone.
class RecordingStorage : public eng::PrefStorage {
 public:
  explicit RecordingStorage(std::shared_ptr<Recorder> r) : r_(std::move(r)) {}
  // Applies the caller's check to the saved text. Nothing saved and a text that fails the check
  // look the same to the store.
  std::optional<std::string> Load(bool (*valid)(const std::string&)) override {
    if (r_->throws) throw std::runtime_error("storage exploded");
    if (r_->saved && valid(*r_->saved)) return r_->saved;
    return std::nullopt;
  }
  bool Store(const std::string& text) override {
    // Counted before the failure switches are looked at, so a throwing attempt is counted as well.
    ++r_->attempts;
    if (r_->throws) throw std::runtime_error("storage exploded");
    if (r_->fail) return false;
    r_->saved = text;
    r_->writes.push_back(text);
    return true;
  }

 private:
  std::shared_ptr<Recorder> r_;
};

// Bits, so NaN matches NaN and -0 does not match 0.
bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", bits);
  return buf;
}

// An independent bitwise CRC-32, to build texts whose checksum is right but whose content is not.
uint32_t ReferenceCrc32(const std::string& bytes) {
  // The register starts with all bits set and is inverted at the end, so an empty input gives 0.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    // When the lowest bit is 1, 0u - 1 is a mask of all ones and the polynomial is mixed in. When
    // it is 0 the mask is 0 and the step is a plain shift.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// The checksum covers the body but not the trailer line. The count is written as given, without
// looking at the body, so a test can seal a text with a wrong count. Even a 20-digit count makes a
// line of 34 characters, which fits the buffer.
std::string WithTrailer(const std::string& body, size_t count) {
  char trailer[48];
  std::snprintf(trailer, sizeof trailer, "end %zu %08x\n", count, ReferenceCrc32(body));
  return body + trailer;
}

// ---- Text format ------------------------------------------------------------------------------

struct RoundTripCase {
  const char* name;
  std::string key;
  // The alternative held here decides which setter and getter the round-trip test uses.
  PrefStore::Value value;
};

// Keys must differ from each other, because the round-trip test expects as many entries as there
// are cases. Strings holding a zero byte are built with an explicit length: the value of the
// control bytes case has 8 bytes and starts with a zero, so a plain literal would come out empty.
// The float cases also feed the text conversion test.
std::vector<RoundTripCase> AwkwardCases() {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  return {
      {"plain", "apples", 120},
      {"empty key and value", "", std::string()},
      {"spaces and equals", " best score = ", std::string("a = b  ")},
      {"quotes and backslashes", "say \"hi\" \\", std::string("\"\\\"\\")},
      {"line breaks and tabs", "line\nbreak\r\tkey", std::string("a\nb\r\nc\td\n")},
      {"control bytes", std::string("k\x01\x1f\x7f", 4), std::string("\0nul\x1b[0m", 8)},
      {"utf-8", "ножи.разблокированы", std::string("🔪 Ämber Åpfel 林")},
      {"bytes that are not utf-8", "\xff\xfe", std::string("\xc3\x28\x80")},
      {"looks like a save line", "i \"x\" 5", std::string("i \"x\" 5\nend 1 00000000\n")},
      {"int min", "int.min", INT_MIN},
      {"int max", "int.max", INT_MAX},
      {"int zero", "int.zero", 0},
      {"int minus one", "int.minus.one", -1},
      {"float 0.1", "f.tenth", 0.1f},
      {"float minus zero", "f.minus.zero", -0.0f},
      {"float zero", "f.zero", 0.0f},
      {"float 1e-38 (subnormal)", "f.tiny", 1e-38f},
      {"float smallest subnormal", "f.denorm", std::numeric_limits<float>::denorm_min()},
      {"float max", "f.max", FLT_MAX},
      {"float minus min normal", "f.minus.min", -FLT_MIN},
      {"float third", "f.third", 1.0f / 3.0f},
      {"float 2^24+2", "f.big", 16777218.0f},
      {"float nan", "f.nan", nan},
      {"float inf", "f.inf", inf},
      {"float minus inf", "f.minus.inf", -inf},
  };
}

TEST(PrefsText, AwkwardKeysAndValuesRoundTripThroughAFile) {
  LogCapture log;
  TempDir tmp;
  // A folder that does not exist yet, two levels down.
  const std::string dir = tmp.File("data/whirlwood");
  const auto cases = AwkwardCases();
  {
    PrefStore store(eng::MakeFilePrefStorage(dir));
    for (const auto& c : cases) {
      // get_if gives null for the other alternatives, so exactly one of the three setters runs for
      // a case.
      if (auto* i = std::get_if<int>(&c.value)) store.SetInt(c.key, *i);
      if (auto* f = std::get_if<float>(&c.value)) store.SetFloat(c.key, *f);
      if (auto* s = std::get_if<std::string>(&c.value)) store.SetString(c.key, *s);
    }
    store.Save();
    ASSERT_FALSE(store.Dirty());
  }
  const std::string text = ReadFile(dir + "/prefs.txt");
  // One line per entry plus header and trailer: nothing unescaped broke a line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(cases.size() + 2));

  PrefStore loaded(eng::MakeFilePrefStorage(dir));
  // Together with HasKey below, the equal size shows that no entry was lost, merged with another
  // or invented.
  EXPECT_EQ(loaded.AllEntries().size(), cases.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(loaded.HasKey(c.key));
    // The fallbacks 12345, 12345.0f and "?" occur in none of the cases, so a lookup that quietly
    // returned its default would fail the comparison.
    if (auto* i = std::get_if<int>(&c.value)) {
      EXPECT_EQ(loaded.GetInt(c.key, 12345), *i);
    }
    if (auto* f = std::get_if<float>(&c.value)) {
      float got = loaded.GetFloat(c.key, 12345.0f);
      EXPECT_TRUE(SameFloat(got, *f)) << FloatBits(got) << " vs " << FloatBits(*f);
    }
    if (auto* s = std::get_if<std::string>(&c.value)) {
      EXPECT_EQ(loaded.GetString(c.key, "?"), *s);
    }
  }
  // Creating the missing folders is normal work and must not be logged as a problem.
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0);
}

// Saves written by earlier builds must keep loading: this is the exact text of version 1.
TEST(PrefsText, FormatIsStable) {
  PrefStore::Entries entries{
      {"apples", 120},
      {"music volume", 0.8f},
      {"player", std::string("Ann \"blade\"\n\x01")},
  };
  // Written out by hand instead of through Serialize, so a change made to writer and reader
  // together still fails here. A letter gives the type, quotes get a backslash, the line break
  // becomes \n and the control byte \x01. The trailer's checksum comes from the reference
  // function, over everything before the trailer.
  const std::string expected =
      "whirlwood-prefs 1\n"
      "i \"apples\" 120\n"
      "f \"music volume\" 0.8\n"
      "s \"player\" \"Ann \\\"blade\\\"\\n\\x01\"\n" +
      std::string("end 3 ") +
      [] {
        // Eight hex digits and the terminating zero.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x",
                      ReferenceCrc32("whirlwood-prefs 1\n"
                                     "i \"apples\" 120\n"
                                     "f \"music volume\" 0.8\n"
                                     "s \"player\" \"Ann \\\"blade\\\"\\n\\x01\"\n"));
        return std::string(hex);
      }() +
      "\n";
  // Writing and reading are checked separately against the same text, so one cannot hide a mistake
  // in the other.
  EXPECT_EQ(PrefStore::Serialize(entries), expected);
  auto parsed = PrefStore::Parse(expected);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, entries);
}

TEST(PrefsText, FloatTextReadsBackExactlyOnBothPaths) {
  using namespace eng::prefs_text;
  std::vector<float> values;
  for (const auto& c : AwkwardCases()) {
    if (auto* f = std::get_if<float>(&c.value)) values.push_back(*f);
  }
  // A fixed seed yields the same sequence on each run, so a failure can be repeated. Any 32 bits
  // form some float, which brings in subnormals and NaNs with unusual payloads as well as ordinary
  // numbers.
  std::mt19937 rng(20240611);
  for (int i = 0; i < 20000; ++i) {
    uint32_t bits = rng();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    values.push_back(f);
  }
  for (float v : values) {
    SCOPED_TRACE(FloatBits(v));
    const std::string main = FormatFloat(v);
    const std::string portable = FormatFloatPortable(v);
    // Each parser reads both writers' text, so a save moved between builds keeps its values.
    for (const std::string& text : {main, portable}) {
      float a = 0, b = 0;
      ASSERT_TRUE(ParseFloat(text, a)) << text;
      ASSERT_TRUE(ParseFloatPortable(text, b)) << text;
      // The text need not carry a NaN's payload bits, so the test asks for a NaN, not for the same
      // one. Other values must match bit for bit.
      if (std::isnan(v)) {
        EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << text;
      } else {
        EXPECT_TRUE(SameFloat(a, v)) << text << " -> " << FloatBits(a);
        EXPECT_TRUE(SameFloat(b, v)) << text << " -> " << FloatBits(b);
      }
    }
  }
  // Readable: the shortest text, not nine digits of noise.
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  // Nine significant digits would give 0.100000001, which reads back just as exactly but is harder
  // for a person to read.
  EXPECT_EQ(FormatFloatPortable(0.1f), "0.1");
  // Without the sign the text would read back as plain zero, which has different bits.
  EXPECT_EQ(FormatFloat(-0.0f), "-0");
}

// Sets LC_NUMERIC to a locale whose decimal point is a comma: an installed one, or else one
// compiled into `scratch` from the system's locale sources. Null when neither works.
const char* UseCommaLocale(const TempDir& scratch) {
  // The same locale is spelled differently from system to system. A failed setlocale returns null
  // and leaves the current locale alone, so trying names in turn does no harm.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_NUMERIC, name)) return name;
  }
  const std::string dir = scratch.File("locales");
  fs::create_directory(dir);
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  // localedef exits non-zero on mere warnings, so only the result counts.
  [[maybe_unused]] int rc = std::system(cmd.c_str());
  // glibc looks for locale folders under LOCPATH, so the folder just built can be found by its
  // name. The variable stays set after this function, which is why the caller needs a
  // LocaleRestorer in place first.
  setenv("LOCPATH", dir.c_str(), 1);
  // The returned text is meant for messages; with its suffix it is not a name setlocale would
  // accept.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return "de_DE.UTF-8 (built here)";
  return nullptr;
}

// Puts the numeric locale and LOCPATH back however the test ends.
class LocaleRestorer {
 public:
  // A null locale argument only asks for the current name. It is copied because a later setlocale
  // may overwrite the returned buffer.
  LocaleRestorer() : locale_(std::setlocale(LC_NUMERIC, nullptr)) {
    if (const char* p = std::getenv("LOCPATH")) locPath_ = p;
  }
  ~LocaleRestorer() {
    // An unset variable and one set to an empty string are different states, so the optional
    // remembers which of them to bring back.
    if (locPath_) {
      setenv("LOCPATH", locPath_->c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
    // Runs after LOCPATH is back, because looking up the old locale may depend on that variable.
    std::setlocale(LC_NUMERIC, locale_.c_str());
  }

 private:
  std::string locale_;
  std::optional<std::string> locPath_;
};

TEST(PrefsText, ProcessLocaleDoesNotChangeTheText) {
  PrefStore::Entries entries{{"volume", 0.75f}, {"speed", -1234.5f}};
  // Must be taken before the locale changes, as it is the reference for the text written under the
  // comma locale.
  const std::string inC = PrefStore::Serialize(entries);
  TempDir scratch;
  // Declared after the scratch folder and so destroyed before it: the process is back on its old
  // locale by the time the folder holding a built one is deleted.
  LocaleRestorer restore;
  const char* commaLocale = UseCommaLocale(scratch);
  if (!commaLocale) GTEST_SKIP() << "no locale with a decimal comma is available";
  // Proves that the switch took effect. With a decimal point still in use, the comparisons below
  // would pass without testing anything.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  // A writer that follows LC_NUMERIC would produce 0,75 here, and a reader that follows it would
  // stop at the point in 0.75.
  const std::string inComma = PrefStore::Serialize(entries);
  float portable = 0;
  const bool portableOk = eng::prefs_text::ParseFloatPortable("0.75", portable);
  const std::string portableText = eng::prefs_text::FormatFloatPortable(0.75f);
  auto parsed = PrefStore::Parse(inC);

  EXPECT_EQ(inComma, inC) << "locale " << commaLocale;
  EXPECT_TRUE(portableOk && portable == 0.75f);
  EXPECT_EQ(portableText, "0.75");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, entries);
}

TEST(PrefsText, TornOrEditedSavesAreRefused) {
  PrefStore::Entries entries{
      {"apples", 1200}, {"best", 57}, {"volume", 0.5f}, {"knife.7", std::string("owned")}};
  const std::string good = PrefStore::Serialize(entries);
  ASSERT_TRUE(PrefStore::IsValidText(good));
  // A save cut off anywhere (a torn write) is refused...
  for (size_t len = 0; len < good.size(); ++len) {
    EXPECT_FALSE(PrefStore::IsValidText(good.substr(0, len))) << "cut at " << len;
  }
  // ...and so is any changed byte.
  for (size_t at = 0; at < good.size(); ++at) {
    // The flips touch the lowest bit, the letter-case bit and the top bit. If the checksum holds a
    // letter, 0x20 turns a into A, the same hex value, so the reader must insist on lower case for
    // that change to be refused.
    for (unsigned char flip : {0x01, 0x20, 0x80}) {
      std::string bad = good;
      bad[at] = static_cast<char>(bad[at] ^ flip);
      EXPECT_FALSE(PrefStore::IsValidText(bad)) << "byte " << at << " ^ " << int(flip);
    }
  }
}

// Texts with a right checksum but wrong content: the reader must not trust the checksum alone.
TEST(PrefsText, WellSealedButMalformedTextIsRefused) {
  struct Case {
    const char* name;
    std::string body;
    // The number the trailer will claim, which some cases set wrong on purpose.
    size_t count;
    bool valid;
  };
  const std::string h = "whirlwood-prefs 1\n";
  // The two control cases must pass, or the refusals could just as well come from a badly built
  // trailer. The others each break one rule under a right checksum: "count too low" holds two
  // entries and claims one, and 2147483648 is one more than INT_MAX.
  const std::vector<Case> cases = {
      {"control: well formed", h + "i \"a\" 1\ns \"b\" \"x\\x41\"\n", 2, true},
      {"control: empty", h, 0, true},
      {"newer version", "whirlwood-prefs 2\ni \"a\" 1\n", 1, false},
      {"no header", "i \"a\" 1\n", 1, false},
      {"count too high", h + "i \"a\" 1\n", 2, false},
      {"count too low", h + "i \"a\" 1\ni \"b\" 2\n", 1, false},
      {"unknown type", h + "x \"a\" 1\n", 1, false},
      {"duplicate key", h + "i \"a\" 1\ni \"a\" 2\n", 2, false},
      {"unquoted key", h + "i a 1\n", 1, false},
      {"unknown escape", h + "s \"a\" \"\\q\"\n", 1, false},
      {"short hex escape", h + "s \"a\" \"\\x4\"\n", 1, false},
      {"raw control byte", h + "s \"a\" \"x\x01y\"\n", 1, false},
      {"unterminated string", h + "s \"a\" \"xy\n", 1, false},
      {"int overflow", h + "i \"a\" 2147483648\n", 1, false},
      {"int with junk", h + "i \"a\" 12x\n", 1, false},
      {"int empty", h + "i \"a\" \n", 1, false},
      {"float junk", h + "f \"a\" 0.5.5\n", 1, false},
      {"float with space", h + "f \"a\" 0.5 \n", 1, false},
      {"two spaces", h + "i  \"a\" 1\n", 1, false},
      {"blank line", h + "\ni \"a\" 1\n", 1, false},
      {"text after string", h + "s \"a\" \"x\" y\n", 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrefStore::IsValidText(WithTrailer(c.body, c.count)), c.valid) << c.name;
  }
  // A single good entry, sealed correctly, so the two refusals below come from what follows or is
  // missing after the trailer.
  const std::string sealed = WithTrailer(h + "i \"a\" 1\n", 1);
  EXPECT_FALSE(PrefStore::IsValidText(sealed + "i \"b\" 2\n")) << "line after the trailer";
  EXPECT_FALSE(PrefStore::IsValidText(sealed.substr(0, sealed.size() - 1))) << "no last newline";
}

// ---- Store behaviour --------------------------------------------------------------------------

TEST(PrefStore, DefaultsHasKeyAndDeletes) {
  LogCapture log;
  PrefStore store(eng::MakeMemoryPrefStorage());
  EXPECT_EQ(store.GetInt("apples", 7), 7);
  EXPECT_EQ(store.GetFloat("volume", 0.5f), 0.5f);
  EXPECT_EQ(store.GetString("name", "Ann"), "Ann");
  EXPECT_EQ(store.GetInt("apples"), 0);
  // Asking with a default must neither create the key nor mark the store as changed.
  EXPECT_FALSE(store.HasKey("apples"));
  EXPECT_FALSE(store.Dirty());

  store.SetInt("apples", 3);
  store.SetFloat("volume", 0.25f);
  store.SetString("name", "Bo");
  EXPECT_TRUE(store.HasKey("apples"));
  EXPECT_EQ(store.GetInt("apples", 7), 3);
  EXPECT_TRUE(store.Dirty());
  store.Save();
  EXPECT_FALSE(store.Dirty());

  store.DeleteKey("missing");
  EXPECT_FALSE(store.Dirty()) << "deleting nothing is no change";
  store.DeleteKey("apples");
  EXPECT_TRUE(store.Dirty());
  EXPECT_FALSE(store.HasKey("apples"));
  EXPECT_EQ(store.GetInt("apples", 7), 7);
  EXPECT_TRUE(store.HasKey("name"));

  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_FALSE(store.HasKey("volume"));
  EXPECT_EQ(store.GetString("name", "Ann"), "Ann");
  // Clears the changed mark, so that the check below sees the effect of the second DeleteAll
  // alone.
  store.Save();
  store.DeleteAll();
  EXPECT_FALSE(store.Dirty()) << "clearing an empty store is no change";
}

TEST(PrefStore, ReadingAnotherTypeGivesTheDefaultAndSettingReplaces) {
  LogCapture log;
  auto rec = std::make_shared<Recorder>();
  {
    PrefStore store(std::make_unique<RecordingStorage>(rec));
    store.SetInt("k", 5);
    // There is no conversion between types: the int 5 read as a float gives the caller's default,
    // not 5.0.
    EXPECT_EQ(store.GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("k", "def"), "def");
    store.SetString("k", "five");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "five");
    store.SetFloat("k", 5.0f);
    EXPECT_EQ(store.GetString("k", "def"), "def");
    EXPECT_EQ(store.GetFloat("k"), 5.0f);
    // A key holds one value whatever its type, so setting it as int, string and float leaves a
    // single entry.
    EXPECT_EQ(store.AllEntries().size(), 1u);
    store.Save();
  }
  // The type survives a reload: 5.0f must not come back as the int 5.
  PrefStore reloaded(std::make_unique<RecordingStorage>(rec));
  EXPECT_EQ(reloaded.GetInt("k", -1), -1);
  EXPECT_EQ(reloaded.GetFloat("k"), 5.0f);
}

// One frame of the game: the time EndFrame gets, what changed during the frame, and how many
// writes the storage should have seen by the end of it.
struct Frame {
  double t;
  // Empty when the frame sets nothing.
  std::optional<int> setApples;
  // A running total since the first frame, not the writes of this frame.
  int writesAfter;
  const char* why;
};

TEST(PrefStoreFlush, EndOfFrameWritesAtMostAboutOnceASecond) {
  LogCapture log;
  // The write at 0.016 starts the second. The change at 0.033 waits: at 1.015 only 0.999 s have
  // passed, and at 1.016 the full second lets it out. The change at 5.033 goes out at once because
  // the last write was at 1.016, and the one at 5.050 then waits for the frame at 9.000.
  const std::vector<Frame> frames = {
      {0.000, std::nullopt, 0, "nothing changed: nothing written"},
      {0.016, 1, 1, "written at the end of the frame that changed it"},
      {0.033, 2, 1, "changed again within the second: held back"},
      {0.500, std::nullopt, 1, "still within the second"},
      {1.015, std::nullopt, 1, "just under a second after the write"},
      {1.016, std::nullopt, 2, "a second after the write: the held change goes out"},
      {1.500, std::nullopt, 2, "nothing new"},
      {5.000, std::nullopt, 2, "nothing new, long after"},
      {5.016, 2, 2, "setting the value it already has is no change"},
      {5.033, 3, 3, "long after the last write: written at once"},
      {5.050, 4, 3, "held back again"},
      {9.000, std::nullopt, 4, "a frame much later still takes it"},
  };
  auto rec = std::make_shared<Recorder>();
  PrefStore store(std::make_unique<RecordingStorage>(rec));
  int expectedApples = 0;
  for (const auto& f : frames) {
    SCOPED_TRACE(std::string("t=") + std::to_string(f.t) + ": " + f.why);
    if (f.setApples) {
      store.SetInt("apples", *f.setApples);
      expectedApples = *f.setApples;
    }
    store.EndFrame(f.t);
    ASSERT_EQ(static_cast<int>(rec->writes.size()), f.writesAfter);
    if (f.writesAfter > 0) {
      auto last = PrefStore::Parse(rec->writes.back());
      ASSERT_TRUE(last.has_value());
      // While a change is held back, the last written text is rightly behind the store. Once the
      // store is clean the two must agree.
      if (!store.Dirty()) {
        EXPECT_EQ(std::get<int>(last->at("apples")), expectedApples);
      }
    }
  }
}

TEST(PrefStoreFlush, ExplicitSaveWritesNowAndOnlyWhenChanged) {
  LogCapture log;
  auto rec = std::make_shared<Recorder>();
  {
    PrefStore store(std::make_unique<RecordingStorage>(rec));
    store.Save();
    // Looks at attempts rather than writes, so even a save that was tried and refused would show.
    EXPECT_EQ(rec->attempts, 0) << "nothing to save";

    store.SetInt("best", 10);
    store.EndFrame(0.0);
    EXPECT_EQ(rec->writes.size(), 1u);
    store.SetInt("best", 11);
    store.EndFrame(0.1);
    EXPECT_EQ(rec->writes.size(), 1u);
    store.Save();  // e.g. the game is going to the background: no waiting for the second
    // Fatal on purpose, because the next line takes the last element.
    ASSERT_EQ(rec->writes.size(), 2u);
    EXPECT_EQ(std::get<int>(PrefStore::Parse(rec->writes.back())->at("best")), 11);
    EXPECT_FALSE(store.Dirty());
    store.Save();
    store.EndFrame(5.0);
    EXPECT_EQ(rec->attempts, 2) << "nothing changed since";

    store.SetInt("best", 12);  // dropped before anyone saved it
  }
  // The destructor wrote the pending 12 without a frame or a Save call.
  ASSERT_EQ(rec->writes.size(), 3u);
  EXPECT_EQ(std::get<int>(PrefStore::Parse(rec->writes.back())->at("best")), 12);
}

TEST(PrefStoreFlush, FailedWritesKeepTheChangesAndRetryLater) {
  LogCapture log;
  auto rec = std::make_shared<Recorder>();
  PrefStore store(std::make_unique<RecordingStorage>(rec));
  // Set after construction, so loading went normally and only the writes fail.
  rec->fail = true;
  store.SetInt("apples", 50);
  store.EndFrame(0.0);
  EXPECT_EQ(rec->attempts, 1);
  EXPECT_TRUE(store.Dirty());
  // A failed write must not undo the value in memory.
  EXPECT_EQ(store.GetInt("apples"), 50);
  EXPECT_TRUE(log.Has(eng::LogLevel::Warning, "could not save"));

  // A minute of frames on a full disk: retries a second or more apart, backing off, but never
  // more than kMaxRetrySeconds apart.
  std::vector<double> attemptTimes = {0.0};
  // Steps through a minute at 60 frames a second and notes a time whenever EndFrame reached the
  // storage.
  for (double t = 1.0 / 60; t < 60.0; t += 1.0 / 60) {
    int before = rec->attempts;
    store.EndFrame(t);
    if (rec->attempts != before) attemptTimes.push_back(t);
  }
  // Fatal because the checks below use entries up to index 2. It also keeps the waits from growing
  // so long that hardly any retry fits into the minute.
  ASSERT_GE(attemptTimes.size(), 6u);
  for (size_t i = 1; i < attemptTimes.size(); ++i) {
    double gap = attemptTimes[i] - attemptTimes[i - 1];
    SCOPED_TRACE("retry " + std::to_string(i) + " after " + std::to_string(gap) + " s");
    // The tiny slack absorbs rounding in the summed frame times. The 0.02 below is a little more
    // than one frame of about 0.0167 s, since a retry that falls due has to wait for the next
    // frame.
    EXPECT_GE(gap, PrefStore::kMinSecondsBetweenWrites - 1e-6);
    EXPECT_LE(gap, PrefStore::kMaxRetrySeconds + 0.02);
    // The first gap has no earlier one to be compared with.
    if (i >= 2) {
      EXPECT_GE(gap, attemptTimes[i - 1] - attemptTimes[i - 2] - 0.02) << "backing off";
    }
  }
  // A steady retry every second would pass the loop above but fails here. Gaps of 1 s and then 2 s
  // pass; 1 s and then 1.4 s do not.
  EXPECT_GT(attemptTimes[2] - attemptTimes[1], attemptTimes[1] - attemptTimes[0] + 0.5)
      << "repeated failures back off";
  EXPECT_TRUE(store.Dirty());
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1) << "one warning, not one per attempt";

  rec->fail = false;
  // An explicit save does not wait for the current retry delay to run out.
  store.Save();  // quitting tries right away
  EXPECT_FALSE(store.Dirty());
  ASSERT_EQ(rec->writes.size(), 1u);
  EXPECT_EQ(std::get<int>(PrefStore::Parse(rec->writes.back())->at("apples")), 50);
  EXPECT_TRUE(log.Has(eng::LogLevel::Info, "saved again"));
}

TEST(PrefStoreFlush, StorageThatThrowsNeverReachesTheGame) {
  LogCapture log;
  auto rec = std::make_shared<Recorder>();
  // Set before the store exists, because loading happens in its constructor.
  rec->throws = true;
  // The optional lets the test wrap construction and destruction in their own checks.
  std::optional<PrefStore> store;
  ASSERT_NO_THROW(store.emplace(std::make_unique<RecordingStorage>(rec)));
  store->SetInt("apples", 1);
  EXPECT_NO_THROW(store->Save());
  EXPECT_NO_THROW(store->EndFrame(10.0));
  EXPECT_TRUE(store->Dirty());
  // The change is still unsaved, so destruction tries the storage once more. An exception leaving
  // the destructor would end the process.
  EXPECT_NO_THROW(store.reset());
  EXPECT_GE(log.Count(eng::LogLevel::Error), 2);
}

// ---- Files on disk ---------------------------------------------------------------------------

// Saves generation `gen` (plus a note) through a fresh store, as a game session would.
void SaveGeneration(const std::string& dir, int gen) {
  PrefStore store(eng::MakeFilePrefStorage(dir));
  store.SetInt("gen", gen);
  store.SetString("note", "session " + std::to_string(gen));
  store.Save();
  ASSERT_FALSE(store.Dirty());
}

TEST(FilePrefStorage, EachSaveKeepsThePreviousAsBackupAndLeavesNoTemporaries) {
  LogCapture log;
  TempDir dir;
  // Each session loads the save before it and writes the next, so after three of them the current
  // file holds 3, the backup holds 2, and 1 is gone.
  for (int gen = 1; gen <= 3; ++gen) SaveGeneration(dir.path(), gen);
  auto current = PrefStore::Parse(ReadFile(dir.File("prefs.txt")));
  auto backup = PrefStore::Parse(ReadFile(dir.File("prefs.txt.bak")));
  ASSERT_TRUE(current && backup);
  EXPECT_EQ(std::get<int>(current->at("gen")), 3);
  EXPECT_EQ(std::get<int>(backup->at("gen")), 2);
  // Compares the whole folder listing, so a leftover under any name shows up. Sorting is needed
  // because directory order is unspecified.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"prefs.txt", "prefs.txt.bak"}));
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0);
}

enum class Damage { None, Truncate, Empty, Garbage, Remove };

void Apply(Damage damage, const std::string& path) {
  switch (damage) {
    case Damage::None:
      break;
    case Damage::Truncate: {
      std::string text = ReadFile(path);
      // Cuts off the last third and the trailer with it: a 90-byte save keeps its first 60 bytes.
      WriteFile(path, text.substr(0, text.size() * 2 / 3));
      break;
    }
    case Damage::Empty:
      WriteFile(path, "");
      break;
    case Damage::Garbage:
      // The explicit length keeps the zero bytes; a plain literal would end after the first 8 of
      // these 17 bytes.
      WriteFile(path, std::string("\x89PNG\r\n\x1a\n\0\0garbage", 17));
      break;
    case Damage::Remove:
      fs::remove(path);
      break;
  }
}

struct RecoveryCase {
  const char* name;
  // What is done to prefs.txt, which holds generation 2 at that point; the next field does the
  // same for the backup with generation 1.
  Damage current;
  Damage backup;
  int expectedGen;  // 0: starts empty
  // Name prefixes, each with its trailing dot, to which the test adds corrupt-. A removed file has
  // no entry, as there is nothing left to keep.
  std::vector<std::string> movedAside;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RecoveryCase& c, std::ostream* os) { *os << c.name; }

class FilePrefRecovery : public ::testing::TestWithParam<RecoveryCase> {};

TEST_P(FilePrefRecovery, LoadsTheNewestGoodSave) {
  const RecoveryCase& c = GetParam();
  LogCapture log;
  TempDir dir;
  SaveGeneration(dir.path(), 1);
  SaveGeneration(dir.path(), 2);  // prefs.txt holds 2, prefs.txt.bak holds 1
  Apply(c.current, dir.File("prefs.txt"));
  Apply(c.backup, dir.File("prefs.txt.bak"));
  // Read before the store opens, because opening it renames damaged files.
  const std::string badCurrent = ReadFile(dir.File("prefs.txt"));
  const std::string badBackup = ReadFile(dir.File("prefs.txt.bak"));
  // The two set-up sessions must not add to the messages checked below.
  log.Clear();

  std::optional<PrefStore> store;
  ASSERT_NO_THROW(store.emplace(eng::MakeFilePrefStorage(dir.path())));
  if (c.expectedGen == 0) {
    EXPECT_TRUE(store->AllEntries().empty());
    EXPECT_TRUE(log.Has(eng::LogLevel::Error, "no usable save"));
  } else {
    EXPECT_EQ(store->GetInt("gen"), c.expectedGen);
    EXPECT_EQ(store->GetString("note"), "session " + std::to_string(c.expectedGen));
    EXPECT_TRUE(log.Has(eng::LogLevel::Warning, "backup"));
  }

  // Damaged saves are kept, under a name the log gives.
  for (const std::string& prefix : c.movedAside) {
    SCOPED_TRACE(prefix);
    auto found = FilesStartingWith(dir.path(), prefix + "corrupt-");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(log.Has(eng::LogLevel::Warning, found[0]));
    EXPECT_EQ(ReadFile(dir.File(found[0])), prefix == "prefs.txt." ? badCurrent : badBackup);
  }
  // The total shows that nothing beyond the expected files was moved: two for BothBad, none for
  // MissingCurrent.
  EXPECT_EQ(FilesStartingWith(dir.path(), "prefs.txt.corrupt-").size() +
                FilesStartingWith(dir.path(), "prefs.txt.bak.corrupt-").size(),
            c.movedAside.size());

  // Play goes on and saves; the next start loads that save cleanly.
  store->SetInt("gen", 3);
  store->Save();
  EXPECT_FALSE(store->Dirty());
  // The first store has to be gone before the next one opens the same folder, as between two real
  // sessions.
  store.reset();
  log.Clear();
  PrefStore next(eng::MakeFilePrefStorage(dir.path()));
  EXPECT_EQ(next.GetInt("gen"), 3);
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0);
  // A good backup is never replaced by a damaged save.
  if (c.expectedGen == 1) {
    EXPECT_TRUE(PrefStore::IsValidText(ReadFile(dir.File("prefs.txt.bak"))));
  }
}

// The case names end up in the test names, so they must be unique and made of letters and digits.
// A missing current save falls back to the backup just as a damaged one does, but leaves nothing
// to move aside.
INSTANTIATE_TEST_SUITE_P(
    Paths, FilePrefRecovery,
    ::testing::Values(
        RecoveryCase{"TruncatedCurrent", Damage::Truncate, Damage::None, 1, {"prefs.txt."}},
        RecoveryCase{"EmptyCurrent", Damage::Empty, Damage::None, 1, {"prefs.txt."}},
        RecoveryCase{"GarbageCurrent", Damage::Garbage, Damage::None, 1, {"prefs.txt."}},
        RecoveryCase{"MissingCurrent", Damage::Remove, Damage::None, 1, {}},
        RecoveryCase{
            "BothBad", Damage::Truncate, Damage::Garbage, 0, {"prefs.txt.", "prefs.txt.bak."}},
        RecoveryCase{"BadCurrentNoBackup", Damage::Garbage, Damage::Remove, 0, {"prefs.txt."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilePrefStorage, FirstStartIsQuietAndEmpty) {
  LogCapture log;
  TempDir dir;
  PrefStore store(eng::MakeFilePrefStorage(dir.File("new")));
  EXPECT_TRUE(store.AllEntries().empty());
  EXPECT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0);
  // The folder exists already, although nothing has been saved yet.
  EXPECT_TRUE(fs::is_directory(dir.File("new")));
}

// Ways a write can be refused. `block` returns false when it cannot be provoked here.
struct WriteFailureCase {
  const char* name;
  std::function<bool(const TempDir&)> block;
  // Must cope with a block that did not succeed, because the test calls it before skipping too.
  std::function<void(const TempDir&)> unblock;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

class FilePrefWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(FilePrefWriteFailure, LeavesTheOldSaveIntactAndRetries) {
  const auto& c = GetParam();
  LogCapture log;
  TempDir dir;
  SaveGeneration(dir.path(), 1);
  SaveGeneration(dir.path(), 2);
  const std::string current = ReadFile(dir.File("prefs.txt"));
  const std::string backup = ReadFile(dir.File("prefs.txt.bak"));

  // Opened before the folder is blocked, so it loads generation 2 normally and the later failure
  // belongs to the write.
  PrefStore store(eng::MakeFilePrefStorage(dir.path()));
  if (!c.block(dir)) {
    // A failed attempt may still have changed the folder, for example its permissions, so it is
    // put back before the skip.
    c.unblock(dir);
    GTEST_SKIP() << "cannot provoke a failed write here (running as root?)";
  }
  store.SetInt("gen", 3);
  ASSERT_NO_THROW(store.Save());
  EXPECT_TRUE(store.Dirty());
  EXPECT_TRUE(log.Has(eng::LogLevel::Error, "prefs.txt"));
  // Both files must be byte for byte what they were, so a write that fails must not already have
  // replaced the backup.
  EXPECT_EQ(ReadFile(dir.File("prefs.txt")), current);
  EXPECT_EQ(ReadFile(dir.File("prefs.txt.bak")), backup);
  EXPECT_EQ(store.GetInt("gen"), 3);

  c.unblock(dir);
  // The pending change goes out from EndFrame alone, with no new Set or Save call.
  store.EndFrame(100.0);
  EXPECT_FALSE(store.Dirty());
  // A second store reads the file itself, so the value cannot come from the first store's memory.
  EXPECT_EQ(PrefStore(eng::MakeFilePrefStorage(dir.path())).GetInt("gen"), 3);
}

// A folder cannot be opened for writing as a file, even by root, so the first case works for any
// user. The second depends on permissions, which root bypasses, and therefore tests itself first.
INSTANTIATE_TEST_SUITE_P(
    Ways, FilePrefWriteFailure,
    ::testing::Values(
        WriteFailureCase{
            "TempNameTakenByAFolder",
            [](const TempDir& d) { return fs::create_directory(d.File("prefs.txt.tmp")); },
            [](const TempDir& d) { fs::remove(d.File("prefs.txt.tmp")); }},
        WriteFailureCase{
            "ReadOnlyFolder",
            [](const TempDir& d) {
              // Without the write right the existing saves stay readable, but no name in the
              // folder can be created, renamed or removed.
              fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec);
              // Root writes regardless of permissions; find out.
              int fd = ::open(d.File("probe").c_str(), O_WRONLY | O_CREAT, 0644);
              if (fd < 0) return true;
              ::close(fd);
              ::unlink(d.File("probe").c_str());
              return false;
            },
            [](const TempDir& d) { fs::permissions(d.path(), fs::perms::owner_all); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Crash safety ------------------------------------------------------------------------------

// What prefs_crash_child saves as generation `gen`; the two files must agree.
testing::AssertionResult IsWholeGeneration(const PrefStore& store, int gen) {
  // One hundred each of the n, f and s keys, and gen itself.
  if (store.AllEntries().size() != 301) {
    return testing::AssertionFailure() << store.AllEntries().size() << " entries";
  }
  for (int i = 0; i < 100; ++i) {
    std::string idx = std::to_string(i);
    // The values depend on the generation, so a mix of two saves is caught at the first stale
    // entry. For generation 7 and index 3 they are n3 = 7003, f3 = 7.75 and s3 = gen 7 item 3 "q"
    // with a line break.
    if (store.GetInt("n" + idx, -1) != gen * 1000 + i) {
      return testing::AssertionFailure() << "n" << idx << " = " << store.GetInt("n" + idx, -1);
    }
    // Quarters are exact in a float for generations below 4194304, so plain equality is right
    // here.
    if (store.GetFloat("f" + idx, -1) != static_cast<float>(gen) + static_cast<float>(i) * 0.25f) {
      return testing::AssertionFailure() << "f" << idx << " = " << store.GetFloat("f" + idx, -1);
    }
    if (store.GetString("s" + idx) != "gen " + std::to_string(gen) + " item " + idx + " \"q\"\n") {
      return testing::AssertionFailure() << "s" << idx << " = " << store.GetString("s" + idx);
    }
  }
  return testing::AssertionSuccess();
}

// Owns one running child and the read end of the pipe on its standard output, where it reports one
// generation number per line. The destructor kills and reaps the child if Kill has not done so.
class CrashChild {
 public:
  explicit CrashChild(const std::string& dir) {
    int fds[2];
    // Both ends close by themselves when the child program starts. The copy that adddup2 puts on
    // standard output does not inherit the flag and stays open.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string exe = std::string(WHIRLWOOD_TOOLS_DIR) + "/prefs_crash_child";
    char* argv[] = {exe.data(), const_cast<char*>(dir.c_str()), nullptr};
    // posix_spawn returns the error number instead of setting errno, so rc is what strerror gets
    // below.
    int rc = posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // The parent's write end had to be closed. While it is open the pipe never reaches end of
    // file, and the draining loop in Kill would not finish.
    out_ = fds[0];
    // A constructor that throws gets no destructor call, so the read end is closed here.
    if (rc != 0) {
      ::close(out_);
      throw std::runtime_error("cannot start " + exe + ": " + std::strerror(rc));
    }
  }
  ~CrashChild() {
    // Kill leaves -1 here, and kill() with -1 would signal every process this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(out_);
  }

  // Reads what the child reported for up to `micros`, or until the first report.
  void Pump(std::chrono::microseconds micros, bool untilFirstReport) {
    auto until = std::chrono::steady_clock::now() + micros;
    for (;;) {
      // Looked at before the clock, so a report that has already arrived ends the wait at once.
      if (untilFirstReport && !reports_.empty()) return;
      auto left = std::chrono::duration_cast<std::chrono::microseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      if (left.count() < 1000) {
        // poll() only has millisecond steps; spin for short waits.
        if (!ReadAvailable(0)) std::this_thread::yield();
        continue;
      }
      // The wait is rounded down to whole milliseconds: 2500 microseconds poll for 2 ms, and the
      // rest is left to the branch above. A false result means the child closed its output, so
      // waiting longer would bring nothing.
      if (!ReadAvailable(static_cast<int>(left.count() / 1000))) return;
    }
  }

  // Kills the child and returns its wait status.
  int Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // The child has been reaped and its number may be given to another process, so the destructor
    // must not signal it again.
    pid_ = -1;
    // Collects what the child wrote just before it died. Waiting without a limit is fine here,
    // because a dead child's pipe gives its remaining bytes and then end of file.
    while (ReadAvailable(-1)) {
    }
    return status;
  }

  const std::vector<int>& reports() const { return reports_; }

 private:
  // False at end of file.
  bool ReadAvailable(int timeoutMs) {
    pollfd p{out_, POLLIN, 0};
    // A timeout or an interrupted wait counts as "still open"; the end of the stream is decided by
    // read alone. A hang-up wakes poll too, and read then returns 0.
    if (::poll(&p, 1, timeoutMs) <= 0) return true;
    char buf[4096];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    // One read may bring several lines or part of one. From 12, a line break and a 1, the loop
    // takes 12 and keeps the 1 until its line is complete, so a report cut off by the kill is not
    // counted.
    for (size_t nl; (nl = pending_.find('\n')) != std::string::npos; pending_.erase(0, nl + 1)) {
      reports_.push_back(std::stoi(pending_.substr(0, nl)));
    }
    return true;
  }

  // Positive while there is a child to kill and reap, -1 otherwise.
  pid_t pid_ = -1;
  int out_ = -1;
  // Text after the last line break, waiting for the rest of its line.
  std::string pending_;
  std::vector<int> reports_;
};

// A child saves generation after generation; it is killed with SIGKILL at random moments and
// every time the folder must hold a whole save: the last generation it reported, or the one it
// was writing (whose rename can land just before the kill). Never a broken, mixed or empty one.
TEST(PrefsCrashSafety, KilledWriterAlwaysLeavesAWholeSave) {
  if (!std::getenv("WHIRLWOOD_CRASH_SAFETY")) {
    GTEST_SKIP() << "long test: run it with ctest -R crash_safety";
  }
  constexpr int kKills = 300;
  const char* seedText = std::getenv("WHIRLWOOD_CRASH_SEED");
  const unsigned seed =
      seedText ? static_cast<unsigned>(std::stoul(seedText)) : std::random_device{}();
  // Passing the printed seed back in repeats the random choices, though not the exact timing of
  // the two processes.
  std::printf("WHIRLWOOD_CRASH_SEED=%u\n", seed);
  std::mt19937 rng(seed);
  // Half the delays spread evenly over a few saves, half from microseconds up (log-uniform).
  std::uniform_real_distribution<double> evenMicros(0.0, 4000.0);
  // Taking exp of an even spread from 0 to ln 5000 gives delays from 1 to 5000 microseconds, half
  // of them below about 71, so short waits get far more weight than in the even spread.
  std::uniform_real_distribution<double> logMicros(0.0, std::log(5000.0));

  TempDir dir;
  // The generation found in the folder after the previous round, from which the next child must go
  // on; 0 means nothing saved yet.
  int onDisk = 0;
  int saved = 0, caughtBeforeReport = 0, killedBeforeAnySave = 0;
  const auto started = std::chrono::steady_clock::now();
  for (int round = 0; round < kKills; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The folder is the same in each round, so each child starts from whatever the killed one left
    // behind.
    CrashChild child(dir.path());
    // A quarter of the kills may land from start-up on (loading, the first save); the rest once
    // the child is saving in its loop.
    if (rng() % 4 != 0) child.Pump(std::chrono::seconds(5), true);
    const double micros = rng() % 2 ? evenMicros(rng) : std::exp(logMicros(rng));
    const auto delay = std::chrono::microseconds(static_cast<long>(micros));
    child.Pump(delay, false);
    const int status = child.Kill();
    // A child that exited or crashed on its own shows another status, and the round would then say
    // nothing about being killed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child stopped by itself (status " << status << ")";

    const std::vector<int>& reports = child.reports();
    for (size_t i = 0; i < reports.size(); ++i) {
      // With generation 7 on disk the reports must run 8, 9, 10 and so on. Any other start means
      // the child did not load the save left by the round before.
      ASSERT_EQ(reports[i], onDisk + 1 + static_cast<int>(i)) << "the child lost its place";
    }
    saved += static_cast<int>(reports.size());
    killedBeforeAnySave += reports.empty();
    // With no report in this round, the last confirmed save is the one the round started from.
    const int lastReported = reports.empty() ? onDisk : reports.back();

    LogCapture log;
    // At 0 no save has been confirmed yet, so prefs.txt may rightly be missing.
    if (lastReported > 0) {
      ASSERT_TRUE(PrefStore::IsValidText(ReadFile(dir.File("prefs.txt"))))
          << "current save broken after generation " << lastReported;
    }
    // The backup may not exist yet in the early rounds, but whenever it does it must be whole.
    if (fs::exists(dir.File("prefs.txt.bak"))) {
      ASSERT_TRUE(PrefStore::IsValidText(ReadFile(dir.File("prefs.txt.bak"))))
          << "backup broken after generation " << lastReported;
    }
    PrefStore store(eng::MakeFilePrefStorage(dir.path()));
    // The capture starts just before this load. No warning means that prefs.txt itself was used
    // and not the backup.
    ASSERT_EQ(log.Count(eng::LogLevel::Warning) + log.Count(eng::LogLevel::Error), 0)
        << "loading needed a fallback";
    const int gen = store.GetInt("gen", 0);
    // With 7 reported last, 7 or 8 may be found: 8 means the save landed but its report did not
    // get out. A 6 would be a lost save.
    ASSERT_TRUE(gen == lastReported || gen == lastReported + 1)
        << "found generation " << gen << ", last reported " << lastReported;
    if (gen == 0) {
      ASSERT_TRUE(store.AllEntries().empty());
    } else {
      ASSERT_TRUE(IsWholeGeneration(store, gen)) << "generation " << gen;
    }
    caughtBeforeReport += gen == lastReported + 1;
    // Takes the generation found, not the one reported, because the next child continues from the
    // file.
    onDisk = gen;
  }
  // The folder was kept through all the rounds, so this covers each load by a child as well as by
  // the test.
  EXPECT_TRUE(FilesStartingWith(dir.path(), "prefs.txt.corrupt-").empty());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf(
      "%d kills in %.1f s; %d generations saved; %d kills between a save landing and its report; "
      "%d before the child's first save returned\n",
      kKills, seconds, saved, caughtBeforeReport, killedBeforeAnySave);
}

}  // namespace
