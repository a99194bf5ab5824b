/*
 * Tracks watched-ad progress per knife and builds the shop's names for it. A raised pending flag
 * becomes one counted view when AdvanceWatchedAdCounters runs, and ViewsNeeded gives the number of
 * views a knife takes. The arrays are static, so all callers share one set of progress.
 */
#include "shop/Gamecountrewarded.h"

std::array<bool, Gamecountrewarded::kKnives> Gamecountrewarded::pending{};
std::array<int, Gamecountrewarded::kKnives> Gamecountrewarded::counts{};

namespace {
// Names are a group prefix followed by the digits of the knife's offset in its group.
std::string GroupName(const char* prefix, int knife) {
  if (knife >= 1 && knife <= 19)
    return knife == 1 ? std::string(prefix) + "1"
                      : std::string(prefix) + "1" + std::to_string(knife - 1);
  if (knife == 20) return std::string(prefix) + "2";
  if (knife >= 21 && knife <= 29) return std::string(prefix) + "2" + std::to_string(knife - 20);
  // Subtracting 10 keeps these names apart from the range before: knife 30 gives 220, while knife
  // 21 gives 21.
  if (knife >= 30 && knife <= 39) return std::string(prefix) + "2" + std::to_string(knife - 10);
  if (knife == 40) return std::string(prefix) + "3";
  if (knife >= 41 && knife <= 49) return std::string(prefix) + "3" + std::to_string(knife - 40);
  if (knife >= 50 && knife <= 79) return std::string(prefix) + "3" + std::to_string(knife - 20);
  return "";
}
}  // namespace

std::string Gamecountrewarded::CounterName(int knife) { return GroupName("count", knife); }

std::string Gamecountrewarded::FlagName(int knife) {
  // GroupName would name knives 1 to 19 as well, so the ones without a flag are turned away first.
  if (!HasFlag(knife)) return "";
  std::string counter = GroupName("c", knife);
  return counter;
}

int Gamecountrewarded::ViewsNeeded(int knife) {
  if (knife >= 1 && knife <= 19) return 2;
  if (knife >= 20 && knife <= 39) return 3;
  if (knife >= 40 && knife <= 79) return 4;
  return 0;
}

void Gamecountrewarded::AdvanceWatchedAdCounters() {
  for (int k = 20; k < kKnives; ++k)
    if (pending[k]) {
      counts[k] += 1;
      // Clearing the flag means a second call adds nothing until it is raised again.
      pending[k] = false;
    }
}

void Gamecountrewarded::Reset() {
  pending.fill(false);
  counts.fill(0);
}
