/*
 * Holds the list of benches, times their bodies and prints their figures. Benches add themselves
 * while statics are initialised, so the list is filled before main copies it. Main sorts the copy,
 * runs the entries whose name contains the first argument, and gives each a Reporter that prints
 * and flushes at once. The exit code is 1 when nothing ran.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"

namespace bench {
namespace {

struct Entry {
  std::string name;
  BenchFn fn;
};

// A function-local list, so registrations from other files' statics never race its creation.
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

}  // namespace

void Reporter::Report(std::string name, double value, std::string unit) {
  std::printf("%s %.3f %s\n", name.c_str(), value, unit.c_str());
  std::fflush(stdout);
}

bool Register(const char* name, BenchFn fn) {
  Registry().push_back({name, fn});
  return true;
}

double MicrosPerCall(std::function<void()> fn, int minIterations, double minSeconds) {
  using Clock = std::chrono::steady_clock;
  fn();
  long long calls = 0;
  auto start = Clock::now();
  double elapsed = 0;
  // Both floors must be met: with 10 calls and 0.2 s, a 50 ms call runs 10 times and a 1 ms call
  // about 200. The clock is read after each call, so that small cost is part of the mean.
  while (calls < minIterations || elapsed < minSeconds) {
    fn();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  return elapsed * 1e6 / static_cast<double>(calls);
}

}  // namespace bench

int main(int argc, char** argv) {
  std::string filter = argc > 1 ? argv[1] : "";
  auto entries = bench::Registry();
  // Registration order depends on link order; sorted output is easier to compare run to run.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  int ran = 0;
  for (const auto& entry : entries) {
    if (!filter.empty() && entry.name.find(filter) == std::string::npos) continue;
    bench::Reporter reporter;
    entry.fn(reporter);
    ++ran;
  }
  if (ran == 0) {
    std::fprintf(stderr, "no bench matches '%s'\n", filter.c_str());
    return 1;
  }
  return 0;
}
