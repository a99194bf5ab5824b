#pragma once
// Wheel content: the ordinary stage wheels and the boss wheels, kept as data that designers edit
// in content/data/wheels.json and content/data/bosses.json without recompiling. Load() turns the
// files into the plain records below and checks them strictly; the game only ever sees content
// that passed every check, so gameplay code can trust every field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tween/Curve.h"

namespace content {

// One turn of a wheel's rotation programme. The wheel plays its turns in a cycle starting from
// the second entry (the first entry closes each cycle).
struct TurnDef {
  // Seconds the turn lasts; must be in (0, 30].
  float time = 1.0f;
  // Degrees added to the wheel's angle, positive = counter-clockwise. The wheel turns the short
  // way, so |z| must stay below 180; 0 and 360 both leave the wheel still for `time` (a pause).
  float z = 0.0f;
  // Progress 0..1 over the turn's time; starts at value 0 and ends exactly on 1.
  eng::Curve curve = eng::Curve::Linear();
  // The preset the curve came from, or "custom" for keys written out in the file.
  std::string curveName = "linear";
};

// One arrangement of a wheel's rim; the wheel draws one of its layouts at random when it starts.
// Angles are degrees on the rim, 0 = 3 o'clock, running clockwise; the loader normalises them to
// [0, 360).
struct LayoutDef {
  float applePosibility = 0.5f;    // chance 0..1 that this layout's apples appear
  std::vector<float> appleAngles;  // default: no apples
  std::vector<float> knifeAngles;  // pre-stuck knives; default: none
};

struct WheelDef {
  std::string id;                  // unique across wheels and bosses ("w01", "b01"); required
  int totalKnife = 5;              // knives the player must land to clear the wheel; 1..20
  std::vector<TurnDef> rotation;   // empty leaves the wheel still
  std::vector<LayoutDef> layouts;  // at least one; the draw has no fallback
  std::string skin;                // "wood", "blue_wood", or "boss:<n>" on boss wheels
  bool isBoss = false;             // set on boss wheels only
};

struct BossDef {
  std::string name;  // shown on the boss banner and HUD; non-empty, unique
  WheelDef wheel;    // isBoss set, a unique "boss:<n>" skin
};

struct Content {
  std::vector<WheelDef> wheels;  // ordinary templates; stage s in 1..49 plays wheels[s - 1]
  std::vector<BossDef> bosses;
};

struct LoadResult {
  std::optional<Content> content;   // present only when errors is empty
  std::vector<std::string> errors;  // "file: entry: field: problem", in file order
};

// Limits the validator holds the content to.
inline constexpr int kMinOrdinaryWheels = 50;
inline constexpr int kMinBosses = 4;
inline constexpr int kMinKnives = 1;
inline constexpr int kMaxKnives = 20;
inline constexpr int kMaxKnivesOnWheel = 18;  // budget plus pre-stuck knives of any layout
inline constexpr float kMaxTurnSeconds = 30.0f;
inline constexpr float kMinKnifeGapDegrees = 20.0f;  // between two pre-stuck knives
inline constexpr float kMinAppleGapDegrees = 10.0f;  // between an apple and a pre-stuck knife

// Stages divisible by 5 are boss wheels; stages from 51 on draw an ordinary template from
// kEndlessFirstTemplate up to but excluding the last index.
inline constexpr int kEndlessFirstTemplate = 11;
constexpr bool IsBossStage(int stage) { return stage % 5 == 0; }

// Reads <dir>/wheels.json and <dir>/bosses.json. Never throws and never half-loads: any error
// leaves `content` empty. Errors are also written to the log.
LoadResult Load(const std::string& dir);

// The same checks Load applies after parsing, for content built in code. Messages name the file
// the record would live in ("wheels.json" or "bosses.json").
std::vector<std::string> Validate(const Content& content);

// The curve presets a turn may name instead of writing out keys: linear, easeInOut, easeIn,
// easeOut, surge, brake, overshoot, windUp, stutter.
std::optional<eng::Curve> CurvePreset(std::string_view name);
const std::vector<std::string>& CurvePresetNames();

// Degrees a turn of `z` really moves the wheel: z, z - 360 or z + 360, whichever is shortest
// (200 plays as -160, 180 as -180, -180 as +180, 360 as 0).
float PlayedDegrees(float z);
// Shortest distance between two rim angles, 0..180 degrees.
float AngularDistance(float a, float b);
// `degrees` wrapped into [0, 360).
float NormalizeDegrees(float degrees);
// Steepest slope of the curve over 0..1 (progress per unit of normalised time). Sampled: at most
// 0.1% below the true peak on the presets.
float PeakSlope(const eng::Curve& curve);
// Fastest the wheel spins during one turn, degrees per second.
float PeakSpeed(const TurnDef& turn);
// Fastest any turn of any wheel or boss spins, degrees per second.
float TopAngularSpeed(const Content& content);

}  // namespace content
