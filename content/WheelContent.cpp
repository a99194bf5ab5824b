/*
 * Turns wheels.json and bosses.json into one Content record, or into a list of readable errors.
 * Both files are parsed by a SAX-driven tree builder that notes repeated keys. A Reader then
 * copies the JSON into records and reports shape problems, and ValidateInto judges the values of
 * entries whose shape was sound. Angles are normalised last, and content is set only when no step
 * added an error. Validate applies the same value rules to a Content it is handed. The functions
 * at the end hold the angle and curve arithmetic behind validation and the speed estimates.
 */
#include "content/WheelContent.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "platform/engine/Log.h"

namespace content {
namespace {

using Json = nlohmann::json;

constexpr const char* kWheelsFile = "wheels.json";
constexpr const char* kBossesFile = "bosses.json";
// Float noise from normalising angles must not turn an exact 20° gap into an error.
constexpr float kGapSlackDegrees = 1e-3f;

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Dumping through JSON adds the quotes and escapes quotes, backslashes and line breaks inside the
// string, so an odd id cannot split an error over two lines.
std::string Quote(const std::string& s) { return Json(s).dump(); }

// "string \"5\"", "number 5.5", "array [1,2]": what a designer actually wrote.
std::string Describe(const Json& v) {
  std::string text = v.dump();
  // Cut to 37 bytes plus three dots, 40 in all, so a whole object put in the wrong place still
  // fits in one error line.
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return std::string(v.type_name()) + " " + text;
}

// An empty path means the top of the entry, so the key then stands alone: "" and "id" give id,
// while "wheel" and "id" give wheel.id. This lets the same code serve an ordinary wheel and the
// wheel inside a boss.
std::string Field(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string Index(const std::string& path, size_t i) {
  return path + "[" + std::to_string(i) + "]";
}

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

// Case-insensitive edit distance, for "did you mean" hints on typos.
size_t Distance(std::string_view a, std::string_view b) {
  auto lower = [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  // One row of the edit-distance table is enough, since a cell needs just its left, upper and
  // upper-left neighbours. The row starts as the cost of building each prefix of b from nothing:
  // for "wod" against "wood" that is 0 1 2 3 4, and the last cell ends as 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // diag carries the upper-left cell, which the row no longer holds once it has been
    // overwritten. up saves the old row[j] for the same reason and becomes diag for the next
    // column.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t up = row[j];
      size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
      diag = up;
    }
  }
  return row[b.size()];
}

// Picks the known name with the fewest edits, the earlier one on a tie, and lists them all when
// none is close. Between one-letter names such as t and v, a single wrong letter already counts as
// close. The result is message text; the value that was written is not replaced.
std::string Suggest(std::string_view got, const std::vector<std::string>& known) {
  const std::string* best = nullptr;
  size_t bestDistance = 3;  // more than two edits away is not a typo
  for (const auto& k : known) {
    size_t d = Distance(got, k);
    if (d < bestDistance) bestDistance = d, best = &k;
  }
  if (best) return "did you mean " + Quote(*best) + "?";
  return "known: " + Join(known);
}

// Entry labels: the index plus whatever names the entry, so errors survive reordering.
std::string EntryLabel(std::string_view list, size_t i, const std::string& id,
                       const std::string* name = nullptr) {
  std::string label = std::string(list) + "[" + std::to_string(i) + "] (";
  label += id.empty() ? "no id" : "id " + Quote(id);
  if (name && !name->empty()) label += ", name " + Quote(*name);
  return label + ")";
}

// Reads a string for labelling before the entry's shape has been checked. A non-object, a missing
// key and a non-string therefore all give an empty string here, and reporting them is left to the
// Reader.
std::string PeekString(const Json& entry, const char* key) {
  if (!entry.is_object()) return "";
  auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : "";
}

// Where an error is reported: "file: entry" plus a field path inside the entry.
struct Where {
  // Not owned: the error list must outlive this Where and any Reader that holds a copy of it.
  std::vector<std::string>* out;
  std::string prefix;
  void operator()(const std::string& field, const std::string& what) const {
    out->push_back(prefix + ": " + (field.empty() ? "" : field + ": ") + what);
  }
};

// ---------------------------------------------------------------------------------------------
// Curve presets

struct Preset {
  const char* name;
  std::vector<eng::Keyframe> keys;  // empty: take the engine's preset of that name
};

const std::vector<Preset>& Presets() {
  // Built on first use and kept for the rest of the program, so references to it stay valid. Each
  // row of keys gives time, value and two tangents. A preset goes through CheckCurve like a
  // hand-written curve, so its first value must be 0, its last 1, and its times must increase.
  static const std::vector<Preset> presets = {
      {"linear", {}},
      {"easeInOut", {}},
      {"easeIn", {}},
      {"easeOut", {}},
      // Cubic ease-in: creeps, then ends at three times the average speed.
      {"surge", {{0, 0, 0, 0}, {1, 1, 3, 3}}},
      // Cubic ease-out: starts at three times the average speed and brakes to a stop.
      {"brake", {{0, 0, 3, 3}, {1, 1, 0, 0}}},
      // Enters at 2.5 times the average speed, flies 10% past the target, settles back onto it.
      {"overshoot", {{0, 0, 2.5f, 2.5f}, {0.6f, 1.1f, 0, 0}, {1, 1, 0, 0}}},
      // Pulls back about 12% first, then swings through to the target.
      {"windUp", {{0, 0, 0, 0}, {0.3f, -0.12f, 0, 0}, {1, 1, 0, 0}}},
      // Three jerks with a dead stop after each.
      {"stutter",
       {{0, 0, 0, 0},
        {0.2f, 0.34f, 0, 0},
        {0.34f, 0.34f, 0, 0},
        {0.54f, 0.67f, 0, 0},
        {0.67f, 0.67f, 0, 0},
        {0.87f, 1, 0, 0},
        {1, 1, 0, 0}}},
  };
  return presets;
}

// ---------------------------------------------------------------------------------------------
// JSON reading. A small DOM builder over nlohmann's SAX interface: the stock parser silently
// keeps the last of two equal keys, and a copy-pasted field must not slip through.

class DomBuilder {
 public:
  Json root;
  std::vector<std::string> duplicateKeys;  // paths such as "wheels[3].totalKnife"
  size_t errorPosition = 0;                // characters read when the syntax error hit
  std::string errorMessage;

  // The parser stops at the first callback that returns false, so the value, container and key
  // callbacks all return true and parse_error alone ends the run.
  bool null() { return Put(Json(nullptr)); }
  bool boolean(bool v) { return Put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Put(Json(v)); }
  bool number_float(Json::number_float_t v, const Json::string_t&) { return Put(Json(v)); }
  bool string(Json::string_t& v) { return Put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return Put(Json::binary(std::move(v))); }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(Json::string_t& k) {
    Frame& f = stack_.back();
    // The test has to come before the value arrives, because Place then overwrites the earlier
    // value and the repetition would no longer show.
    if (f.value->contains(k)) duplicateKeys.push_back(Field(f.path, k));
    // Remembered until the value event that follows. Inner objects may overwrite it, because Open
    // places the container under this key before any inner key is read.
    key_ = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    errorPosition = position;
    errorMessage = e.what();
    // Drop the library's "[json.exception...] parse error at line 1, column 2: " preamble.
    auto column = errorMessage.find("column ");
    // A message with no column part is kept whole: npos is carried through and the cut below is
    // skipped.
    auto colon = column == std::string::npos ? column : errorMessage.find(": ", column);
    if (colon != std::string::npos) errorMessage = errorMessage.substr(colon + 2);
    return false;
  }

 private:
  struct Frame {
    // Points at root or into it, so the builder must not be copied or moved during a parse.
    Json* value;
    std::string path;
  };

  // Places a finished value in its parent; objects hold children in a map, and an array only
  // grows while it is the innermost open container, so the pointers on the stack stay valid.
  Json* Place(Json&& v, std::string& path) {
    // An empty stack means the outermost value of the document. It becomes root, and path stays
    // empty so that its fields are named without a prefix.
    if (stack_.empty()) {
      root = std::move(v);
      return &root;
    }
    Frame& f = stack_.back();
    if (f.value->is_array()) {
      // The size before the push is the index of the new element, so the path has to be built
      // first.
      path = Index(f.path, f.value->size());
      f.value->push_back(std::move(v));
      return &f.value->back();
    }
    path = Field(f.path, key_);
    (*f.value)[key_] = std::move(v);
    // The address of the stored value, not of v, which has been moved from. Open keeps it as the
    // place where the container's children go.
    return &(*f.value)[key_];
  }
  bool Put(Json&& v) {
    std::string path;
    Place(std::move(v), path);
    return true;
  }
  bool Open(Json&& v) {
    std::string path;
    Json* at = Place(std::move(v), path);
    stack_.push_back({at, path});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  std::vector<Frame> stack_;
  std::string key_;
};

// Reads and parses one file; on failure reports it and returns nothing.
std::optional<Json> ReadJson(const std::string& dir, const char* file,
                             std::vector<std::string>& errors) {
  std::string path = dir + "/" + file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors.push_back(std::string(file) + ": cannot open " + path);
    return std::nullopt;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  DomBuilder dom;
  // Comments are allowed so designers can annotate their wheels.
  bool ok = Json::sax_parse(text, &dom, Json::input_format_t::json, true, true);
  if (!ok) {
    size_t end = std::min(dom.errorPosition > 0 ? dom.errorPosition - 1 : 0, text.size());
    size_t line = 1 + std::count(text.begin(), text.begin() + end, '\n');
    // The search starts one before end, so a newline at the error position still belongs to the
    // line it closes. The end == 0 cases keep the subtraction from wrapping below zero.
    size_t lineStart = text.rfind('\n', end == 0 ? 0 : end - 1);
    size_t column = lineStart == std::string::npos || end == 0 ? end + 1 : end - lineStart;
    errors.push_back(std::string(file) + ": line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ": " + dom.errorMessage);
    return std::nullopt;
  }
  // Duplicates are reported but do not stop the reading: the tree, holding the last value of each
  // repeated key, is still returned so that the other checks can run. The errors added here are
  // enough to keep the content from being accepted.
  for (const std::string& dup : dom.duplicateKeys) {
    // "wheels[3].totalKnife" -> the entry's label, then the field inside it.
    std::string prefix = file, field = dup;
    auto open = dup.find('[');
    auto close = dup.find(']');
    const Json* list = nullptr;
    if (open != std::string::npos && close != std::string::npos && open < close &&
        dom.root.is_object()) {
      auto it = dom.root.find(dup.substr(0, open));
      if (it != dom.root.end() && it->is_array()) list = &*it;
    }
    if (list) {
      size_t i = std::stoul(dup.substr(open + 1, close - open - 1));
      const Json& entry = (*list)[i];
      std::string id = PeekString(entry, "id");
      std::string name = PeekString(entry, "name");
      // A boss keeps its id inside its wheel object, so that is the place to look when the entry
      // itself has none.
      if (id.empty() && entry.is_object() && entry.contains("wheel"))
        id = PeekString(entry["wheel"], "id");
      prefix += ": " + EntryLabel(dup.substr(0, open), i, id, &name);
      field = dup.substr(close + 1);
      if (!field.empty() && field[0] == '.') field.erase(0, 1);
    }
    errors.push_back(prefix + ": " + field + ": field appears twice");
  }
  // root is a member of dom rather than a local variable, so without the explicit move the whole
  // tree would be copied into the optional.
  return std::move(dom.root);
}

// ---------------------------------------------------------------------------------------------
// Shape: JSON values into records. Every problem here is about what was written (a missing or
// unknown field, a wrong type); the values are judged afterwards by the validator.

class Reader {
 public:
  explicit Reader(Where where) : where_(std::move(where)) {}
  bool ok() const { return ok_; }

  // Clears ok_ for good, so a fresh Reader is needed for each entry whose shape is to be judged.
  // The scalar readers below leave their output untouched when they fail, which means the record
  // keeps its default there.
  void Fail(const std::string& field, const std::string& what) {
    ok_ = false;
    where_(field, what);
  }

  bool Object(const Json& v, const std::string& field) {
    if (v.is_object()) return true;
    Fail(field, "must be an object (got " + Describe(v) + ")");
    return false;
  }

  void Keys(const Json& obj, const std::string& path, const std::vector<std::string>& known) {
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      if (std::find(known.begin(), known.end(), it.key()) == known.end())
        Fail(Field(path, it.key()), "unknown field (" + Suggest(it.key(), known) + ")");
    }
  }

  // Finds a field; reports it when required and missing.
  const Json* Find(const Json& obj, const std::string& path, const char* key, bool required) {
    // The pointer returned refers into obj and lasts only as long as the document. A field written
    // as null counts as found, and the caller's type check then reports it.
    auto it = obj.find(key);
    if (it != obj.end()) return &*it;
    if (required) Fail(Field(path, key), "missing required field");
    return nullptr;
  }

  void Float(const Json& v, const std::string& field, float& out) {
    if (!v.is_number()) return Fail(field, "must be a number (got " + Describe(v) + ")");
    // The range is tested while the value is still a double, because converting a number beyond
    // the float range is undefined. 1e39 is therefore reported instead of being cast.
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
      return Fail(field, "must be a finite number (got " + v.dump() + ")");
    out = static_cast<float>(d);
  }

  void Float(const Json& obj, const std::string& path, const char* key, float& out, bool required) {
    if (const Json* v = Find(obj, path, key, required)) Float(*v, Field(path, key), out);
  }

  void Int(const Json& obj, const std::string& path, const char* key, int& out, bool required) {
    const Json* v = Find(obj, path, key, required);
    if (!v) return;
    std::string field = Field(path, key);
    // 5.0 is refused just as 5.5 is, since a JSON number written with a point or an exponent is
    // stored as a float.
    if (!v->is_number_integer())
      return Fail(field, "must be a whole number (got " + Describe(*v) + ")");
    // A double holds every int exactly and takes larger 64-bit values without wrapping, so
    // 4294967296 is reported as out of range instead of turning into 0.
    double d = v->get<double>();
    if (d < INT_MIN || d > INT_MAX) return Fail(field, "is out of range (got " + v->dump() + ")");
    out = static_cast<int>(d);
  }

  void String(const Json& obj, const std::string& path, const char* key, std::string& out,
              bool required) {
    const Json* v = Find(obj, path, key, required);
    if (!v) return;
    if (!v->is_string())
      return Fail(Field(path, key), "must be a string (got " + Describe(*v) + ")");
    out = v->get<std::string>();
  }

  void Bool(const Json& obj, const std::string& path, const char* key, bool& out, bool required) {
    const Json* v = Find(obj, path, key, required);
    if (!v) return;
    if (!v->is_boolean())
      return Fail(Field(path, key), "must be true or false (got " + Describe(*v) + ")");
    out = v->get<bool>();
  }

  // Calls each(element, elementPath) for every element of an array field.
  template <typename Each>
  void List(const Json& obj, const std::string& path, const char* key, bool required, Each each) {
    const Json* v = Find(obj, path, key, required);
    if (!v) return;
    std::string field = Field(path, key);
    if (!v->is_array()) return Fail(field, "must be a list (got " + Describe(*v) + ")");
    // A bad element does not end the loop, so one run reports the problems of the whole list.
    for (size_t i = 0; i < v->size(); ++i) each((*v)[i], Index(field, i));
  }

  void Angles(const Json& obj, const std::string& path, const char* key, std::vector<float>& out) {
    List(obj, path, key, false, [&](const Json& v, const std::string& field) {
      // A bad element still adds a 0, which keeps positions in out equal to positions in the file.
      // Its failure also marks the entry as broken, so the gap checks do not judge that 0.
      float a = 0;
      Float(v, field, a);
      out.push_back(a);
    });
  }

  void Curve(const Json& v, const std::string& field, TurnDef& turn) {
    if (v.is_string()) {
      std::string name = v.get<std::string>();
      // Presets match by exact name while the hint ignores case, so "Surge" is refused with a
      // pointer to "surge". An unknown name leaves the turn's curve as it was.
      if (auto preset = CurvePreset(name)) {
        turn.curve = *preset;
        turn.curveName = name;
      } else {
        Fail(field, "unknown curve preset " + Quote(name) + " (" +
                        Suggest(name, CurvePresetNames()) + ")");
      }
      return;
    }
    if (!v.is_array())
      return Fail(field, "must be a preset name or a list of keys (got " + Describe(v) + ")");
    std::vector<eng::Keyframe> keys;
    for (size_t i = 0; i < v.size(); ++i) {
      std::string keyField = Index(field, i);
      const Json& k = v[i];
      if (!Object(k, keyField)) continue;
      Keys(k, keyField, {"t", "v", "in", "out"});
      eng::Keyframe key;
      Float(k, keyField, "t", key.time, true);
      Float(k, keyField, "v", key.value, true);
      Float(k, keyField, "in", key.inTangent, false);
      Float(k, keyField, "out", key.outTangent, false);
      // The curve sorts its keys, so order must be judged as written.
      bool timed = k.contains("t") && k["t"].is_number();
      // timed spares a key whose t is missing or of the wrong type a second, misleading error
      // about order. Equal times fail as well: 0.5 after 0.5 is reported.
      if (timed && !keys.empty() && !(key.time > keys.back().time))
        Fail(Field(keyField, "t"), "key times must strictly increase (got " + Num(key.time) +
                                       " after " + Num(keys.back().time) + ")");
      keys.push_back(key);
    }
    turn.curve = eng::Curve(std::move(keys));
    turn.curveName = "custom";
  }

  // path is empty for an ordinary wheel and "wheel" inside a boss. Once j is known to be an
  // object, no problem stops the reading, so the designer sees all shape errors of the wheel
  // together.
  void Wheel(const Json& j, const std::string& path, WheelDef& w) {
    if (!Object(j, path)) return;
    Keys(j, path, {"id", "totalKnife", "rotation", "layouts", "skin", "isBoss"});
    String(j, path, "id", w.id, true);
    Int(j, path, "totalKnife", w.totalKnife, true);
    String(j, path, "skin", w.skin, true);
    Bool(j, path, "isBoss", w.isBoss, false);
    // Required even when empty: a still wheel should be a choice written down, not an omission.
    List(j, path, "rotation", true, [&](const Json& t, const std::string& field) {
      TurnDef turn;
      if (Object(t, field)) {
        Keys(t, field, {"time", "z", "curve"});
        Float(t, field, "time", turn.time, true);
        Float(t, field, "z", turn.z, true);
        // Leaving the curve out is allowed and keeps the one TurnDef starts with.
        if (const Json* c = Find(t, field, "curve", false)) Curve(*c, Field(field, "curve"), turn);
      }
      w.rotation.push_back(std::move(turn));
    });
    List(j, path, "layouts", true, [&](const Json& l, const std::string& field) {
      LayoutDef layout;
      if (Object(l, field)) {
        Keys(l, field, {"applePosibility", "appleAngles", "knifeAngles"});
        Float(l, field, "applePosibility", layout.applePosibility, false);
        Angles(l, field, "appleAngles", layout.appleAngles);
        Angles(l, field, "knifeAngles", layout.knifeAngles);
      }
      w.layouts.push_back(std::move(layout));
    });
  }

 private:
  Where where_;
  bool ok_ = true;
};

// ---------------------------------------------------------------------------------------------
// Values: the design rules every wheel must meet.

bool Finite(float v) { return std::isfinite(v); }

bool IsBossSkin(const std::string& skin) {
  const std::string prefix = "boss:";
  // The size test turns away a bare "boss:", for which all_of over an empty range would return
  // true. "boss:12" passes; "boss:1a" and "wood" do not.
  if (skin.size() <= prefix.size() || skin.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(skin.begin() + prefix.size(), skin.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

void CheckCurve(const eng::Curve& curve, const std::string& field, const Where& where) {
  const auto& keys = curve.Keys();
  if (keys.size() < 2)
    return where(field, "needs at least 2 keys (got " + std::to_string(keys.size()) + ")");
  bool finite = true;
  for (size_t i = 0; i < keys.size(); ++i) {
    const eng::Keyframe& k = keys[i];
    std::string keyField = Index(field, i);
    if (!Finite(k.time) || !Finite(k.value) || !Finite(k.inTangent) || !Finite(k.outTangent)) {
      where(keyField, "all of t, v, in and out must be finite");
      finite = false;
      continue;
    }
    if (k.time < 0 || k.time > 1)
      where(Field(keyField, "t"), "must be within [0, 1] (got " + Num(k.time) + ")");
    if (i > 0 && !(k.time > keys[i - 1].time))
      where(Field(keyField, "t"), "key times must strictly increase (got " + Num(k.time) +
                                      " after " + Num(keys[i - 1].time) + ")");
  }
  // NaN is unequal to both 0 and 1, so the two end tests would only repeat a problem that has
  // already been reported.
  if (!finite) return;
  // 0 and 1 are exact in float, so values written that way compare equal without a tolerance.
  if (keys.front().value != 0)
    where(Field(Index(field, 0), "v"),
          "the first key must have value 0 (got " + Num(keys.front().value) + ")");
  if (keys.back().value != 1)
    where(Field(Index(field, keys.size() - 1), "v"),
          "the last key must have value 1 so the turn ends on its target (got " +
              Num(keys.back().value) + ")");
}

void CheckTurn(const TurnDef& turn, const std::string& field, const Where& where) {
  // Each chain below reports at most one problem per value and tests for finiteness first, so the
  // later comparisons never see NaN. For z, -360 gets the pause message because z + 360 is 0, and
  // 200 is reported as playing as -160.
  std::string time = Field(field, "time");
  if (!Finite(turn.time))
    where(time, "must be finite");
  else if (!(turn.time > 0))
    where(time, "must be > 0 (got " + Num(turn.time) + ")");
  else if (turn.time > kMaxTurnSeconds)
    where(time,
          "must be at most " + Num(kMaxTurnSeconds) + " seconds (got " + Num(turn.time) + ")");

  // 0 and 360 are the two ways to write a pause; anything else at 180 or beyond would be played
  // the short way round, which is never what the designer meant.
  if (!Finite(turn.z))
    where(Field(field, "z"), "must be finite");
  else if (turn.z != 0 && turn.z != 360 && PlayedDegrees(turn.z) == 0)
    where(Field(field, "z"), "a pause is written 0 or 360 (got " + Num(turn.z) + ")");
  else if (turn.z != 0 && turn.z != 360 && !(std::fabs(turn.z) < 180))
    where(Field(field, "z"),
          "must be within (-180, 180), or 360 for a pause: the wheel turns the short way, so "
          "this plays as " +
              Num(PlayedDegrees(turn.z)) + " (got " + Num(turn.z) + ")");
  // The curve is checked even when time or z was wrong, since its rules depend on neither.
  CheckCurve(turn.curve, Field(field, "curve"), where);
}

void CheckLayout(const LayoutDef& layout, int totalKnife, const std::string& field,
                 const Where& where) {
  std::string chance = Field(field, "applePosibility");
  if (!Finite(layout.applePosibility) || layout.applePosibility < 0 || layout.applePosibility > 1)
    where(chance, "must be within [0, 1] (got " + Num(layout.applePosibility) + ")");

  // Reports each non-finite angle and tells whether the list can be measured. A gap to NaN is
  // itself NaN and fails the >= tests below, so without this guard one bad angle would also
  // produce a false gap error for each pair it belongs to.
  auto finiteAngles = [&](const std::vector<float>& angles, const char* key) {
    bool ok = true;
    for (size_t i = 0; i < angles.size(); ++i) {
      if (Finite(angles[i])) continue;
      where(Index(Field(field, key), i), "must be finite");
      ok = false;
    }
    return ok;
  };
  bool knivesOk = finiteAngles(layout.knifeAngles, "knifeAngles");
  bool applesOk = finiteAngles(layout.appleAngles, "appleAngles");

  const auto& knives = layout.knifeAngles;
  if (knivesOk) {
    // Tests each pair once and reports it on the later knife, naming the earlier one. Comparing
    // list neighbours alone would not do, since the angles may be written in any order.
    for (size_t j = 1; j < knives.size(); ++j) {
      for (size_t i = 0; i < j; ++i) {
        float gap = AngularDistance(knives[i], knives[j]);
        // With a minimum of 20 and the slack of 0.001, a gap of 19.9995 passes and one of 19.99 is
        // reported.
        if (gap >= kMinKnifeGapDegrees - kGapSlackDegrees) continue;
        where(Index(Field(field, "knifeAngles"), j),
              "only " + Num(gap) + "° from knifeAngles[" + std::to_string(i) +
                  "]; pre-stuck knives need at least " + Num(kMinKnifeGapDegrees) +
                  "° between them (got " + Num(knives[j]) + " and " + Num(knives[i]) + ")");
      }
    }
  }
  // Apples are measured against knives, not against each other, and only when both lists are
  // finite.
  if (knivesOk && applesOk) {
    for (size_t a = 0; a < layout.appleAngles.size(); ++a) {
      for (size_t k = 0; k < knives.size(); ++k) {
        float gap = AngularDistance(layout.appleAngles[a], knives[k]);
        if (gap >= kMinAppleGapDegrees - kGapSlackDegrees) continue;
        where(Index(Field(field, "appleAngles"), a),
              "only " + Num(gap) + "° from knifeAngles[" + std::to_string(k) +
                  "]; apples need at least " + Num(kMinAppleGapDegrees) +
                  "° of clear rim from a pre-stuck knife (got " + Num(layout.appleAngles[a]) +
                  " and " + Num(knives[k]) + ")");
      }
    }
  }
  int onWheel = totalKnife + static_cast<int>(knives.size());
  // CheckWheel reports a totalKnife outside its own range, so the sum is judged only for a valid
  // total. Otherwise one mistake would appear twice.
  if (totalKnife >= kMinKnives && totalKnife <= kMaxKnives && onWheel > kMaxKnivesOnWheel)
    where(Field(field, "knifeAngles"),
          std::to_string(totalKnife) + " to throw + " + std::to_string(knives.size()) +
              " pre-stuck = " + std::to_string(onWheel) + " knives, more than the " +
              std::to_string(kMaxKnivesOnWheel) + " that fit on a wheel");
}

// boss selects the skin and flag rules; the other rules apply to both kinds. It says which list
// the wheel came from and is not taken from w.isBoss, which is how a flag that disagrees with its
// list gets caught.
void CheckWheel(const WheelDef& w, bool boss, const std::string& path, const Where& where) {
  if (w.id.empty()) where(Field(path, "id"), "must not be empty");
  if (w.totalKnife < kMinKnives || w.totalKnife > kMaxKnives)
    where(Field(path, "totalKnife"), "must be within " + std::to_string(kMinKnives) + ".." +
                                         std::to_string(kMaxKnives) + " (got " +
                                         std::to_string(w.totalKnife) + ")");
  // An empty rotation is fine: the wheel stands still.
  for (size_t i = 0; i < w.rotation.size(); ++i)
    CheckTurn(w.rotation[i], Index(Field(path, "rotation"), i), where);
  if (w.layouts.empty())
    where(Field(path, "layouts"), "needs at least one layout (the layout draw has no fallback)");
  for (size_t i = 0; i < w.layouts.size(); ++i)
    CheckLayout(w.layouts[i], w.totalKnife, Index(Field(path, "layouts"), i), where);

  if (boss) {
    if (!IsBossSkin(w.skin))
      where(Field(path, "skin"), "boss wheels use \"boss:<n>\" (got " + Quote(w.skin) + ")");
    if (!w.isBoss) where(Field(path, "isBoss"), "must be true on boss wheels");
  } else {
    if (w.skin != "wood" && w.skin != "blue_wood")
      where(Field(path, "skin"),
            "ordinary wheels use \"wood\" or \"blue_wood\" (got " + Quote(w.skin) + ")");
    if (w.isBoss)
      where(Field(path, "isBoss"),
            "must be false on ordinary wheels (boss wheels belong in bosses.json)");
  }
}

// Which entries to judge: entries whose shape was broken are skipped (their values mean
// nothing), and a file that failed to load is not counted.
struct Scope {
  // The defaults suit a Content that did not come from files: both lists count as present and all
  // shapes as fine. Validate relies on this.
  bool wheelsLoaded = true;
  bool bossesLoaded = true;
  // When not empty, this and bossShapeOk need one element per entry in the same order, because
  // they are indexed by the entry's position.
  std::vector<bool> wheelShapeOk;  // empty: all fine
  std::vector<bool> bossShapeOk;
};

void ValidateInto(const Content& c, const Scope& scope, std::vector<std::string>& errors) {
  auto shapeOk = [](const std::vector<bool>& ok, size_t i) { return ok.empty() || ok[i]; };
  std::map<std::string, std::string> idOwner;  // id -> "wheels.json wheels[3]"
  auto claimId = [&](const std::string& id, const std::string& owner, const Where& where,
                     const std::string& field) {
    // Several missing ids are not duplicates of one another; an empty id has an error of its own.
    if (id.empty()) return;
    // emplace leaves an existing entry alone, so the first user of an id stays its owner and later
    // ones are reported against it. One map spans both lists, so a boss cannot reuse the id of an
    // ordinary wheel.
    auto [it, fresh] = idOwner.emplace(id, owner);
    if (!fresh) where(field, "duplicate id, already used by " + it->second);
  };

  for (size_t i = 0; i < c.wheels.size(); ++i) {
    const WheelDef& w = c.wheels[i];
    Where where{&errors, std::string(kWheelsFile) + ": " + EntryLabel("wheels", i, w.id)};
    if (shapeOk(scope.wheelShapeOk, i)) CheckWheel(w, false, "", where);
    // Claimed even when the shape was broken, so that a bad field elsewhere in the entry does not
    // hide a duplicate id.
    claimId(w.id, std::string(kWheelsFile) + " " + Index("wheels", i), where, "id");
  }
  // A file that failed to load leaves an empty list, and an extra complaint about 0 wheels would
  // distract from the real error.
  if (scope.wheelsLoaded && c.wheels.size() < static_cast<size_t>(kMinOrdinaryWheels))
    errors.push_back(std::string(kWheelsFile) + ": wheels: needs at least " +
                     std::to_string(kMinOrdinaryWheels) + " ordinary wheels (got " +
                     std::to_string(c.wheels.size()) + ")");

  // Names and skins have to be unique among bosses only. Ordinary wheels share two skins, so
  // theirs are not recorded here.
  std::map<std::string, size_t> nameOwner, skinOwner;
  for (size_t i = 0; i < c.bosses.size(); ++i) {
    const BossDef& b = c.bosses[i];
    Where where{&errors,
                std::string(kBossesFile) + ": " + EntryLabel("bosses", i, b.wheel.id, &b.name)};
    if (shapeOk(scope.bossShapeOk, i)) {
      if (b.name.empty()) where("name", "must not be empty");
      CheckWheel(b.wheel, true, "wheel", where);
    }
    claimId(b.wheel.id, std::string(kBossesFile) + " " + Index("bosses", i), where, "wheel.id");
    if (!b.name.empty()) {
      auto [it, fresh] = nameOwner.emplace(b.name, i);
      if (!fresh)
        where("name", "duplicate boss name, already used by " + Index("bosses", it->second));
    }
    // An empty skin is left to the other checks; entered here, two of them would look like
    // duplicates of each other.
    if (!b.wheel.skin.empty()) {
      auto [it, fresh] = skinOwner.emplace(b.wheel.skin, i);
      if (!fresh)
        where("wheel.skin", "duplicate boss skin, already used by " + Index("bosses", it->second));
    }
  }
  if (scope.bossesLoaded && c.bosses.size() < static_cast<size_t>(kMinBosses))
    errors.push_back(std::string(kBossesFile) + ": bosses: needs at least " +
                     std::to_string(kMinBosses) + " bosses (got " +
                     std::to_string(c.bosses.size()) + ")");
}

// The top level of a content file: an object holding exactly one list.
const Json* TopList(const Json& doc, const char* file, const char* list,
                    std::vector<std::string>& errors) {
  Reader top(Where{&errors, file});
  if (!top.Object(doc, "")) return nullptr;
  top.Keys(doc, "", {list});
  // The list returned is part of doc, so the caller has to keep doc alive while walking it.
  const Json* v = top.Find(doc, "", list, true);
  if (v && !v->is_array()) top.Fail(list, "must be a list (got " + Describe(*v) + ")");
  // Unknown top-level fields are reported, but the entries are still worth checking.
  return v && v->is_array() ? v : nullptr;
}

// Brings the layout angles into [0, 360), so -30 becomes 330. It runs after validation, which lets
// the error messages quote the angles as they were written.
void NormalizeWheel(WheelDef& w) {
  for (LayoutDef& l : w.layouts) {
    for (float& a : l.appleAngles) a = NormalizeDegrees(a);
    for (float& a : l.knifeAngles) a = NormalizeDegrees(a);
  }
}

LoadResult LoadUnguarded(const std::string& dir) {
  LoadResult result;
  auto& errors = result.errors;
  Content c;
  Scope scope;

  // Stays false until the list has been found, since the default of true would make an unreadable
  // file look like one with too few wheels.
  scope.wheelsLoaded = false;
  // A failure here does not skip the boss file below, so one run reports the problems of both.
  if (auto doc = ReadJson(dir, kWheelsFile, errors)) {
    if (const Json* list = TopList(*doc, kWheelsFile, "wheels", errors)) {
      scope.wheelsLoaded = true;
      for (size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        // The label is taken from the raw JSON because w has not been filled yet and may never get
        // a valid id.
        Reader r(Where{&errors, std::string(kWheelsFile) + ": " +
                                    EntryLabel("wheels", i, PeekString(entry, "id"))});
        WheelDef w;
        r.Wheel(entry, "", w);
        // A broken entry is stored too, and its flag is pushed in step. Index i therefore means
        // the same entry in the JSON list, in c.wheels and in wheelShapeOk.
        c.wheels.push_back(std::move(w));
        scope.wheelShapeOk.push_back(r.ok());
      }
    }
  }

  scope.bossesLoaded = false;
  if (auto doc = ReadJson(dir, kBossesFile, errors)) {
    if (const Json* list = TopList(*doc, kBossesFile, "bosses", errors)) {
      scope.bossesLoaded = true;
      for (size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        std::string name = PeekString(entry, "name");
        // On a const object, operator[] requires the key to exist, so contains is asked first.
        std::string id = entry.is_object() && entry.contains("wheel")
                             ? PeekString(entry["wheel"], "id")
                             : std::string();
        Reader r(
            Where{&errors, std::string(kBossesFile) + ": " + EntryLabel("bosses", i, id, &name)});
        BossDef b;
        if (r.Object(entry, "")) {
          r.Keys(entry, "", {"name", "wheel"});
          r.String(entry, "", "name", b.name, true);
          if (const Json* wheel = r.Find(entry, "", "wheel", true))
            r.Wheel(*wheel, "wheel", b.wheel);
        }
        c.bosses.push_back(std::move(b));
        scope.bossShapeOk.push_back(r.ok());
      }
    }
  }

  // Runs even after reading errors, adding the value errors of the sound entries to the same list.
  ValidateInto(c, scope, errors);
  // All or nothing: a single error in either file leaves content unset, so a caller cannot receive
  // half a set of wheels.
  if (errors.empty()) {
    for (WheelDef& w : c.wheels) NormalizeWheel(w);
    for (BossDef& b : c.bosses) NormalizeWheel(b.wheel);
    result.content = std::move(c);
  }
  return result;
}

}  // namespace

LoadResult Load(const std::string& dir) {
  LoadResult result;
  try {
    result = LoadUnguarded(dir);
  } catch (const std::exception& e) {
    // Drops whatever was collected before the throw, so the caller gets one failure message and no
    // content.
    result = LoadResult{};
    result.errors.push_back("content: unexpected failure while loading " + dir + ": " + e.what());
  } catch (...) {
    result = LoadResult{};
    result.errors.push_back("content: unexpected failure while loading " + dir);
  }
  // content is set exactly when errors is empty, so this one test separates success from failure.
  // Errors are logged here and also returned.
  if (result.content) {
    eng::Log::Info("content: " + std::to_string(result.content->wheels.size()) + " wheels and " +
                   std::to_string(result.content->bosses.size()) + " bosses from " + dir);
  } else {
    for (const std::string& e : result.errors) eng::Log::Error(e);
  }
  return result;
}

std::vector<std::string> Validate(const Content& content) {
  std::vector<std::string> errors;
  // The default Scope has every entry and both minimum counts judged. Unlike Load, this does not
  // normalise angles, and it lets exceptions reach the caller.
  ValidateInto(content, Scope{}, errors);
  return errors;
}

// Adding an engine preset takes a branch here and, for it to appear in hints, a row without keys
// in Presets(). A preset with its own keys needs just the row.
std::optional<eng::Curve> CurvePreset(std::string_view name) {
  if (name == "linear") return eng::Curve::Linear();
  if (name == "easeInOut") return eng::Curve::EaseInOut();
  if (name == "easeIn") return eng::Curve::EaseIn();
  if (name == "easeOut") return eng::Curve::EaseOut();
  // A row without keys is skipped, so a name listed there but lacking a branch above counts as
  // unknown instead of giving a curve with no keys.
  for (const Preset& p : Presets())
    if (name == p.name && !p.keys.empty()) return eng::Curve(p.keys);
  return std::nullopt;
}

const std::vector<std::string>& CurvePresetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const Preset& p : Presets()) out.push_back(p.name);
    return out;
  }();
  return names;
}

// Shifts by one full turn at most, so this is not a general wrap: 200 gives -160 and -200 gives
// 160, but 720 gives 360.
float PlayedDegrees(float z) {
  // The wheel's tween picks whichever of z, z - 360 and z + 360 is strictly shortest, in that
  // order of preference, so ties go to the later choice: 180 plays as -180 and -180 as +180.
  float down = z - 360, up = z + 360;
  if (std::fabs(z) < std::fabs(down) && std::fabs(z) < std::fabs(up)) return z;
  return std::fabs(down) < std::fabs(up) ? down : up;
}

float AngularDistance(float a, float b) {
  // fmod removes whole turns, so the inputs need not be normalised, and a remainder above 180 is
  // measured the other way round. 350 and 10 differ by 340, which gives 20; the result lies in [0,
  // 180].
  double d = std::fabs(std::fmod(static_cast<double>(a) - static_cast<double>(b), 360.0));
  return static_cast<float>(d > 180.0 ? 360.0 - d : d);
}

float NormalizeDegrees(float degrees) {
  // fmod keeps the sign of its input, so -30 stays -30 and needs the added turn to become 330,
  // while 750 comes out as 30 directly.
  double r = std::fmod(static_cast<double>(degrees), 360.0);
  if (r < 0) r += 360.0;
  float f = static_cast<float>(r);
  return f >= 360.0f ? 0.0f : f;  // a hair below 0 rounds up to 360 in float
}

float PeakSlope(const eng::Curve& curve) {
  // Fine enough that the sampled peak of every preset is within 0.1% of the true one.
  constexpr int kSamples = 4096;
  float peak = 0;
  float prev = curve.Evaluate(0);
  for (int i = 1; i <= kSamples; ++i) {
    float v = curve.Evaluate(static_cast<float>(i) / kSamples);
    // The change over one step divided by the step length 1/4096 is the average slope of that
    // step. Taking the absolute value lets a backward swing count as much as a forward one. A
    // linear curve gives about 1.
    peak = std::max(peak, std::fabs(v - prev) * kSamples);
    prev = v;
  }
  return peak;
}

float PeakSpeed(const TurnDef& turn) {
  float degrees = std::fabs(PlayedDegrees(turn.z));
  // A pause is settled before time is looked at, so a pause with zero time counts as still rather
  // than infinitely fast.
  if (degrees == 0) return 0;
  if (!(turn.time > 0)) return INFINITY;  // an instant snap
  // The curve's slope is in turns of the whole movement per whole duration, so degrees over time
  // scales it to degrees per second. With z = 200, a peak slope of 3 and 2 seconds, the wheel
  // covers 160 degrees and peaks at 160 * 3 / 2 = 240.
  return degrees * PeakSlope(turn.curve) / turn.time;
}

float TopAngularSpeed(const Content& content) {
  // Stays 0 when no wheel has a moving turn. A single moving turn without positive time makes the
  // result infinite.
  float top = 0;
  auto wheel = [&](const WheelDef& w) {
    for (const TurnDef& t : w.rotation) top = std::max(top, PeakSpeed(t));
  };
  for (const WheelDef& w : content.wheels) wheel(w);
  for (const BossDef& b : content.bosses) wheel(b.wheel);
  return top;
}

}  // namespace content
