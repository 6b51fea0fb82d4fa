#pragma once
// Comparing two ways of doing the same work on a shared, noisy machine: short blocks of each
// alternate in one loop (A B, then B A, and so on), so both meet the same load, and each pair of
// blocks gives one ratio. The median of those ratios and its spread (the middle half of them) are
// what to read; rates of separate runs are not comparable on a busy machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace morvek::bench {

struct RatioSummary {
  double median = 0;
  double q1 = 0;  // first quartile
  double q3 = 0;  // third quartile
};

inline RatioSummary summarise(std::vector<double> ratios) {
  RatioSummary s;
  if (ratios.empty()) return s;
  std::sort(ratios.begin(), ratios.end());
  const auto at = [&](double q) { return ratios[static_cast<std::size_t>(q * double(ratios.size() - 1) + 0.5)]; };
  s.median = at(0.5);
  s.q1 = at(0.25);
  s.q3 = at(0.75);
  return s;
}

// Runs `blocks` pairs of blocks of `perBlock` calls each of measured() and reference(); each pair gives
// the ratio reference time / measured time (above 1: the measured way is faster). Reports the median
// ratio, its quartiles and the spread (q3 - q1) as counters of the benchmark, and both rates.
template <typename Measured, typename Reference>
void interleavedRatio(benchmark::State& state, Measured measured, Reference reference, int blocks, int perBlock) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  double measuredSeconds = 0;
  double referenceSeconds = 0;
  for (auto _ : state) {
    ratios.clear();
    measuredSeconds = referenceSeconds = 0;
    for (int block = 0; block < blocks; ++block) {
      double times[2] = {0, 0};
      // Alternate which goes first, so a slow start or end of a pair falls on both alike.
      for (int half = 0; half < 2; ++half) {
        const bool measuredNow = (block + half) % 2 == 0;
        const auto start = Clock::now();
        for (int i = 0; i < perBlock; ++i) {
          if (measuredNow) measured();
          else reference();
        }
        times[measuredNow ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
      }
      measuredSeconds += times[0];
      referenceSeconds += times[1];
      if (times[0] > 0) ratios.push_back(times[1] / times[0]);
    }
  }
  const RatioSummary s = summarise(ratios);
  state.counters["ratio"] = s.median;
  state.counters["q1"] = s.q1;
  state.counters["q3"] = s.q3;
  state.counters["spread"] = s.q3 - s.q1;
  const double calls = double(blocks) * perBlock;
  if (measuredSeconds > 0) state.counters["own/s"] = calls / measuredSeconds;
  if (referenceSeconds > 0) state.counters["ref/s"] = calls / referenceSeconds;
}

}  // namespace morvek::bench
