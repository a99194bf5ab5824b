#pragma once
// A tiny bench registry. Each bench prints its figures as "name value unit" lines:
//
//   WW_BENCH(sprite_batch_1000) {
//     double us = bench::MicrosPerCall([&] { batch.Draw(); });
//     reporter.Report("sprite_batch_1000", us, "us");
//   }
//
// The body sees a `bench::Reporter& reporter`. whirlwood_bench runs every bench, or only those
// whose name contains its first argument.
#include <functional>
#include <string>

namespace bench {

class Reporter {
 public:
  void Report(std::string name, double value, std::string unit);
};

using BenchFn = void (*)(Reporter&);

// Adds a bench to the program; returns true so it can initialise a static.
bool Register(const char* name, BenchFn fn);

// Calls fn at least minIterations times and for at least minSeconds (after one untimed warm-up
// call) and returns the mean time per call in microseconds.
double MicrosPerCall(std::function<void()> fn, int minIterations = 10, double minSeconds = 0.2);

}  // namespace bench

#define WW_BENCH(name)                                            \
  static void WwBench_##name(::bench::Reporter& reporter);        \
  [[maybe_unused]] static const bool ww_bench_registered_##name = \
      ::bench::Register(#name, &WwBench_##name);                  \
  static void WwBench_##name([[maybe_unused]] ::bench::Reporter& reporter)
