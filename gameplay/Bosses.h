#pragma once
#include <string>

class Circle;

// A boss record: its display name and its wheel template.
struct Bosses {
  std::string Bossname;
  Circle* BossTemplate = nullptr;
};
