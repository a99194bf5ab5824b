/*
 * Keeps typed values in an ordered map and turns them into checksummed text and back. The
 * constructor has the storage load a text, passing a callback that parses what it is offered and
 * keeps the accepted entries. After that, reads and changes touch only the map, and a change that
 * alters something sets a dirty flag. Save, EndFrame and the destructor check that flag and go
 * through Write, which serialises the whole map and clears the flag only when the storage reports
 * success. EndFrame alone paces its writes, by the last attempt and the failures in a row.
 */
#include "platform/storage/PrefStore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/engine/Log.h"

// libc++ (the browser build) has no floating-point from_chars, and older ones no to_chars
// either; it does not define the feature macro until it has both. Defining the macro as 0
// tries the portable path on the desktop.
#ifndef WW_PREFS_CHARCONV_FLOATS
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define WW_PREFS_CHARCONV_FLOATS 1
#else
#define WW_PREFS_CHARCONV_FLOATS 0
#endif
#endif

namespace eng {
namespace {

constexpr std::string_view kHeader = "whirlwood-prefs 1\n";
// Parse looks for this word, while Serialize spells it out again in its snprintf format; change
// both together or no save will read back.
constexpr std::string_view kTrailerWord = "end ";

// Works out the CRC-32 remainder of each possible byte at compile time, one shift per bit, lowest
// bit first, so Crc32 can take a whole byte per step.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr auto kCrcTable = MakeCrcTable();

// Standard CRC-32: the text 123456789 gives cbf43926. Starting from all ones makes leading zero
// bytes count, which a start of zero would miss.
uint32_t Crc32(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// The parameter must be unsigned: as a negative char, each UTF-8 byte from 0x80 up would pass for
// a control byte and be escaped.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool NeedsEscape(unsigned char c) { return c == '"' || c == '\\' || IsControl(c); }

// Copies runs of plain bytes in one go and stops only at those needing an escape. No raw newline
// gets out, which Parse relies on when it takes newlines as line ends.
void AppendQuoted(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    size_t run = i;
    while (run < s.size() && !NeedsEscape(static_cast<unsigned char>(s[run]))) ++run;
    out.append(s.data() + i, run - i);
    if (run == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[run]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Two digits in every case, as ReadQuoted takes exactly two: byte 0x1B becomes \x1B, from
        // 1 and 11.
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
    i = run + 1;
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string at text[pos]; leaves pos after the closing quote.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out) {
  if (pos >= text.size() || text[pos] != '"') return false;
  ++pos;
  // Parse reuses one key string for all entries, so the previous key has to go first.
  out.clear();
  while (pos < text.size()) {
    size_t run = pos;
    while (run < text.size() && !NeedsEscape(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text.data() + pos, run - pos);
    pos = run;
    // The text ran out before a closing quote.
    if (pos >= text.size()) return false;
    unsigned char c = static_cast<unsigned char>(text[pos++]);
    if (c == '"') return true;
    // The writer escapes every control byte, so a raw one means the text is not ours.
    if (c != '\\') return false;
    if (pos >= text.size()) return false;
    char e = text[pos++];
    switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        if (pos + 2 > text.size()) return false;
        int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        // Undoes the writer's split: \x1B gives 1 * 16 + 11 = 27.
        out += static_cast<char>(hi * 16 + lo);
        pos += 2;
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// The rest of the line from pos (without the newline); pos moves past the newline.
bool ReadToken(std::string_view text, size_t& pos, std::string_view& token) {
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) return false;
  token = text.substr(pos, end - pos);
  pos = end + 1;
  return !token.empty();
}

// The whole token must be a number that fits: 12x leaves ptr short of the end, and an overflowing
// value sets ec.
bool ParseInt(std::string_view token, int& out) {
  auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), out);
  return ec == std::errc() && ptr == token.data() + token.size();
}

bool SameValue(const PrefStore::Value& a, const PrefStore::Value& b) {
  // A change of type counts as a change even when the numbers agree, so int 1 and float 1 differ.
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    // Bitwise, so NaN equals itself and -0 differs from 0.
    float fb = std::get<float>(b);
    return std::memcmp(fa, &fb, sizeof fb) == 0;
  }
  return a == b;
}

// The view points at memory owned by the C library, which a later setlocale or localeconv call may
// alter; use it at once and don't store it.
std::string_view LocaleDecimalPoint() {
  const char* dp = std::localeconv()->decimal_point;
  return (dp && *dp) ? std::string_view(dp) : std::string_view(".");
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  if (from == to || from.empty()) return;
  // The search resumes behind the inserted text, so a replacement that contains the searched text
  // is not replaced again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

namespace prefs_text {

// Tries rising precisions until the text reads back to the same bits. For 120, precision 1 gives
// 1e+02, which reads as 100, and precision 2 gives 1.2e+02, which matches and ends the loop.
std::string FormatFloatPortable(float value) {
  // The shortest %g precision that reads back to the same bits; 9 digits always do.
  std::string text;
  for (int precision = 1; precision <= 9; ++precision) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(value));
    text = buf;
    ReplaceAll(text, LocaleDecimalPoint(), ".");
    float back;
    // NaN gains nothing from more digits, so the first pass is enough.
    if (std::isnan(value) ||
        (ParseFloatPortable(text, back) && std::memcmp(&back, &value, sizeof value) == 0)) {
      break;
    }
  }
  return text;
}

bool ParseFloatPortable(std::string_view text, float& out) {
  if (text.empty()) return false;
  // strtof skips leading white space by itself, and the end check below would not notice.
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return false;
  }
  std::string s(text);
  // strtof expects the locale's decimal point, while saves use a dot.
  ReplaceAll(s, ".", LocaleDecimalPoint());
  char* end = nullptr;
  // errno is not consulted: strtof reports ERANGE for subnormals, which are fine here.
  float v = std::strtof(s.c_str(), &end);
  // Trailing characters are refused; so is a zero byte inside the text, because strtof stops
  // there.
  if (end != s.c_str() + s.size()) return false;
  out = v;
  return true;
}

std::string FormatFloat(float value) {
#if WW_PREFS_CHARCONV_FLOATS
  char buf[48];
  // Without a precision argument, to_chars gives the shortest text that reads back exactly and
  // ignores the locale.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  if (ec == std::errc()) return std::string(buf, ptr);
#endif
  return FormatFloatPortable(value);
}

bool ParseFloat(std::string_view text, float& out) {
#if WW_PREFS_CHARCONV_FLOATS
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ptr == text.data() + text.size() && ec == std::errc()) return true;
  // from_chars may refuse subnormals as out of range; strtof reads them exactly.
  if (ec != std::errc::result_out_of_range) return false;
#endif
  return ParseFloatPortable(text, out);
}

}  // namespace prefs_text

// The map iterates in key order, so equal entries always give the same text.
std::string PrefStore::Serialize(const Entries& entries) {
  std::string out;
  out.reserve(kHeader.size() + entries.size() * 32 + 32);
  out += kHeader;
  for (const auto& [key, value] : entries) {
    if (const int* i = std::get_if<int>(&value)) {
      out += "i ";
      AppendQuoted(out, key);
      out += ' ';
      // The longest 32-bit int, -2147483648, takes 11 characters, so the result code is not
      // checked.
      char buf[16];
      auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *i);
      out.append(buf, ptr);
    } else if (const float* f = std::get_if<float>(&value)) {
      out += "f ";
      AppendQuoted(out, key);
      out += ' ';
      out += prefs_text::FormatFloat(*f);
    } else {
      out += "s ";
      AppendQuoted(out, key);
      out += ' ';
      AppendQuoted(out, std::get<std::string>(value));
    }
    out += '\n';
  }
  char trailer[48];
  // The sum covers the header and all entry lines with their newlines, but not the trailer, which
  // is appended afterwards. The zero padding keeps it at the eight digits Parse insists on.
  std::snprintf(trailer, sizeof trailer, "end %zu %08x\n", entries.size(),
                static_cast<unsigned>(Crc32(out)));
  out += trailer;
  return out;
}

// Works from the outside in: the trailer is split off and the checksum compared before any entry
// is read. A single mismatch rejects the whole text, so callers never get part of a save.
std::optional<PrefStore::Entries> PrefStore::Parse(std::string_view text) {
  // The trailer is the last line; the text must end right after it.
  if (text.size() < kHeader.size() || text.back() != '\n') return std::nullopt;
  // Starting at size - 2 steps over the final newline to find the one that ends the line before
  // the trailer. The length check above keeps the subtraction from wrapping.
  size_t trailerStart = text.rfind('\n', text.size() - 2);
  if (trailerStart == std::string_view::npos) return std::nullopt;
  ++trailerStart;
  // The body keeps its last newline, because Serialize had it in the checksum.
  std::string_view body = text.substr(0, trailerStart);
  std::string_view trailer = text.substr(trailerStart, text.size() - 1 - trailerStart);

  if (trailer.substr(0, kTrailerWord.size()) != kTrailerWord) return std::nullopt;
  trailer.remove_prefix(kTrailerWord.size());
  size_t space = trailer.find(' ');
  // For end 3 1a2b3c4d the rest is 3 1a2b3c4d: ten characters with the space at 1, and 10 - 1 - 1
  // = 8 digits.
  if (space == std::string_view::npos || trailer.size() - space - 1 != 8) return std::nullopt;
  size_t count = 0;
  {
    auto [ptr, ec] = std::from_chars(trailer.data(), trailer.data() + space, count);
    if (ec != std::errc() || ptr != trailer.data() + space) return std::nullopt;
  }
  uint32_t crc = 0;
  for (char c : trailer.substr(space + 1)) {
    // Lowercase only: one spelling per save, so any changed byte is caught.
    int d = (c >= 'A' && c <= 'F') ? -1 : HexDigit(c);
    if (d < 0) return std::nullopt;
    // Each digit shifts the sum by four bits: 1 then a gives 1 * 16 + 10 = 26. Eight digits fill
    // the 32 bits exactly.
    crc = crc * 16 + static_cast<uint32_t>(d);
  }
  if (crc != Crc32(body)) return std::nullopt;
  if (body.substr(0, kHeader.size()) != kHeader) return std::nullopt;

  Entries entries;
  size_t pos = kHeader.size();
  std::string key;
  while (pos < body.size()) {
    char type = body[pos];
    if (pos + 1 >= body.size() || body[pos + 1] != ' ') return std::nullopt;
    pos += 2;
    if (!ReadQuoted(body, pos, key)) return std::nullopt;
    if (pos >= body.size() || body[pos] != ' ') return std::nullopt;
    ++pos;
    Value value;
    if (type == 's') {
      std::string s;
      if (!ReadQuoted(body, pos, s)) return std::nullopt;
      if (pos >= body.size() || body[pos] != '\n') return std::nullopt;
      ++pos;
      value = std::move(s);
    } else {
      std::string_view token;
      if (!ReadToken(body, pos, token)) return std::nullopt;
      if (type == 'i') {
        int i;
        if (!ParseInt(token, i)) return std::nullopt;
        value = i;
      } else if (type == 'f') {
        float f;
        if (!prefs_text::ParseFloat(token, f)) return std::nullopt;
        value = f;
      } else {
        return std::nullopt;
      }
    }
    // Saves are written in key order; a hint at the end makes that the cheap case.
    if (entries.empty() || entries.rbegin()->first < key) {
      entries.emplace_hint(entries.end(), key, std::move(value));
    } else if (!entries.emplace(key, std::move(value)).second) {
      // The key is already there; a duplicate makes the save invalid instead of letting one value
      // win.
      return std::nullopt;
    }
  }
  if (entries.size() != count) return std::nullopt;
  return entries;
}

// Gives the same verdict as ValidAndKept but drops the entries; the constructor passes the other
// one.
bool PrefStore::IsValidText(const std::string& text) { return Parse(text).has_value(); }

namespace {
// Load checks the text by parsing it; keeping that parse saves doing it again at start-up.
struct LoadCapture {
  std::string text;
  PrefStore::Entries entries;
};
// PrefStorage::Load takes a plain function pointer, which cannot carry an object, so the callback
// finds its target here. Being per thread, loads on different threads do not mix.
thread_local LoadCapture* tLoadCapture = nullptr;

// If a storage offers several texts, the last accepted one is kept; a refused text leaves the
// capture as it was.
bool ValidAndKept(const std::string& text) {
  auto parsed = PrefStore::Parse(text);
  if (!parsed) return false;
  if (tLoadCapture) {
    tLoadCapture->text = text;
    tLoadCapture->entries = std::move(*parsed);
  }
  return true;
}

// Clears the pointer even if Load throws, so it cannot outlive the capture on the constructor's
// stack. Scopes must not nest on one thread, since the inner one would end the outer one's
// capture.
struct CaptureScope {
  explicit CaptureScope(LoadCapture* c) { tLoadCapture = c; }
  ~CaptureScope() { tLoadCapture = nullptr; }
};
}  // namespace

PrefStore::PrefStore(std::unique_ptr<PrefStorage> storage) : storage_(std::move(storage)) {
  if (!storage_) {
    Log::Error("prefs: no storage given; values are kept in memory only");
    storage_ = MakeMemoryPrefStorage();
  }
  try {
    LoadCapture capture;
    std::optional<std::string> text;
    {
      CaptureScope scope(&capture);
      text = storage_->Load(&ValidAndKept);
    }
    if (!text) return;
    // The captured entries count only if they belong to the text actually returned; otherwise that
    // text is parsed afresh.
    if (capture.text == *text) {
      entries_ = std::move(capture.entries);
    } else if (auto parsed = Parse(*text)) {
      entries_ = std::move(*parsed);
    } else {
      Log::Error("prefs: the storage returned a save that does not read; starting empty");
    }
  } catch (const std::exception& e) {
    Log::Error(std::string("prefs: loading failed (") + e.what() + "); starting empty");
  } catch (...) {
    Log::Error("prefs: loading failed; starting empty");
  }
}

PrefStore::~PrefStore() {
  // One last attempt, whatever the pacing says; nothing retries after it.
  if (dirty_) Write();
}

int PrefStore::GetInt(const std::string& key, int defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float PrefStore::GetFloat(const std::string& key, float defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string PrefStore::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return defaultValue;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : defaultValue;
}

// The parameter type of each setter decides which alternative the variant holds, and so which
// getter will find the value.
void PrefStore::SetInt(const std::string& key, int value) { Set(key, value); }
void PrefStore::SetFloat(const std::string& key, float value) { Set(key, value); }
void PrefStore::SetString(const std::string& key, const std::string& value) { Set(key, value); }

bool PrefStore::HasKey(const std::string& key) const { return entries_.count(key) != 0; }

void PrefStore::DeleteKey(const std::string& key) {
  // Deleting a missing key changes nothing and must not cause a write.
  if (entries_.erase(key) != 0) dirty_ = true;
}

void PrefStore::DeleteAll() {
  if (entries_.empty()) return;
  entries_.clear();
  dirty_ = true;
}

// Only the current value is compared, not the saved one: going from 1 to 2 and back to 1 still
// leaves the store dirty.
void PrefStore::Set(const std::string& key, Value value) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    entries_.emplace(key, std::move(value));
  } else {
    // Games set the same value every frame; that must not turn into a write a second.
    if (SameValue(it->second, value)) return;
    it->second = std::move(value);
  }
  dirty_ = true;
}

// Ignores both the one-second spacing and the longer wait after failures.
void PrefStore::Save() {
  if (dirty_) Write();
}

void PrefStore::EndFrame(double appSeconds) {
  // Recorded even with nothing to write, because Write takes it as the time of its attempt.
  now_ = appSeconds;
  if (!dirty_) return;
  // Empty until a write has happened with a frame time known, so the first pending change goes out
  // without a wait.
  if (lastAttempt_) {
    double wait = kMinSecondsBetweenWrites;
    // A full disk should not be hammered (and logged) every second.
    if (failedWrites_ > 0) {
      // The wait doubles with each failure in a row: 1, 2, 4, 8 seconds, then 16 is cut to 10.
      // Capping the exponent keeps the power small however long the failures last.
      wait = std::min(kMaxRetrySeconds,
                      kMinSecondsBetweenWrites * std::ldexp(1.0, std::min(failedWrites_ - 1, 16)));
    }
    double since = appSeconds - *lastAttempt_;
    // A clock that went backwards does not hold writes back; the microsecond of slack keeps a
    // frame exactly a second later from missing by a rounding error.
    if (since >= 0 && since < wait - 1e-6) return;
  }
  Write();
}

// Makes one attempt and records its outcome for EndFrame. An exception from Serialize or Store
// leaves ok false and so counts as a failed write.
void PrefStore::Write() {
  bool ok = false;
  try {
    ok = storage_->Store(Serialize(entries_));
  } catch (const std::exception& e) {
    Log::Error(std::string("prefs: saving failed (") + e.what() + ")");
  } catch (...) {
    Log::Error("prefs: saving failed");
  }
  // Save() between frames counts from the latest frame time; close enough for pacing.
  lastAttempt_ = now_;
  if (ok) {
    if (failedWrites_ > 0) {
      Log::Info("prefs: saved again after " + std::to_string(failedWrites_) + " failed attempts");
    }
    failedWrites_ = 0;
    // Cleared only here, so after a failure the changes stay pending for the next try.
    dirty_ = false;
  } else if (++failedWrites_ == 1) {
    Log::Warn("prefs: could not save; keeping the changes and trying again later");
  }
}

}  // namespace eng
