#pragma once
// Watched-ad progress per knife: a pending flag (an unlock press waits for a video's reward)
// and a view counter, persisted under "index" + knife by the shop. Knife 0 has neither.
//
// The shop's own names for them follow the knife index: counters count1, count11..count19,
// count110..count118 (knives 1-19), count2, count21.., count220.. (20-39), count3, count31..,
// count330..count359 (40-79); flags c2, c21.., c220.. (20-39), c3, c31.., c330..c359 (40-79).
#include <array>
#include <string>

class Gamecountrewarded {
 public:
  static constexpr int kKnives = 80;
  static std::array<bool, kKnives> pending;  // knives 20..79 have flags
  static std::array<int, kKnives> counts;

  static bool HasFlag(int knife) { return knife >= 20 && knife < kKnives; }
  static bool HasCounter(int knife) { return knife >= 1 && knife < kKnives; }
  static std::string CounterName(int knife);  // "count352" for knife 72
  static std::string FlagName(int knife);     // "" for knives without a flag
  static std::string Key(int knife) { return "index" + std::to_string(knife); }
  static int ViewsNeeded(int knife);  // 2, 3 or 4 by page

  // Every waiting knife (20..79) gains a view and stops waiting.
  static void AdvanceWatchedAdCounters();
  static void Reset();
};
