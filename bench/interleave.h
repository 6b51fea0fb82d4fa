#pragma once
// Comparing two ways of doing the same work on a shared, noisy machine: short blocks of each
// alternate in one loop (A B, then B A, and so on), so both meet the same load, and each pair of
// blocks gives one ratio. The median of those ratios and its spread (the middle half of them) are
// what to read; rates of separate runs are not comparable on a busy machine.

#include <benchmark/benchmark.h>
#include <sched.h>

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
  if (ratios.empty()) {
    // No block was timed: a ratio of 0 would read as a figure.
    state.SkipWithError("no block timed: no ratio");
    return;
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

// Where the two ends of a pair run. Left to the scheduler, the client and the server meet on one core
// in some blocks and on two in others; on a virtual machine a wake-up across cores costs tens of
// microseconds, so the placement, not the code, decides a block's time and two runs disagree.
// Pinned, every block meets the same placement:
//   OneCore   the client and the server's threads share one core: each exchange is two switches
//             on that core, and every bit of the client's own work shows in the ratio (the strict
//             comparison);
//   TwoCores  the server's threads on one core, the client on another: each exchange crosses
//             cores, as a panel and a PLC on two machines do.
enum class Placement { OneCore = 1, TwoCores = 2 };

// Pins the calling thread for the server first: threads it starts inherit that core. clientNext()
// then moves the calling thread to the client's core; the destructor gives it back all it had.
class PinnedPlacement {
 public:
  explicit PinnedPlacement(Placement placement) {
    ok_ = sched_getaffinity(0, sizeof original_, &original_) == 0;
    for (int cpu = 0; ok_ && cpu < CPU_SETSIZE && found_ < 2; ++cpu)
      if (CPU_ISSET(cpu, &original_)) cores_[found_++] = cpu;
    const int needed = placement == Placement::TwoCores ? 2 : 1;
    ok_ = ok_ && found_ >= needed;
    clientCore_ = placement == Placement::TwoCores ? cores_[1] : cores_[0];
    if (ok_) ok_ = pin(cores_[0]);
  }
  ~PinnedPlacement() {
    if (found_ > 0) sched_setaffinity(0, sizeof original_, &original_);
  }
  PinnedPlacement(const PinnedPlacement&) = delete;
  PinnedPlacement& operator=(const PinnedPlacement&) = delete;

  // False when the machine has too few cores for the placement (or pinning failed).
  bool ok() const { return ok_; }
  // Call once the server's threads are started.
  void clientNext() {
    if (ok_) ok_ = pin(clientCore_);
  }

 private:
  static bool pin(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
  }

  cpu_set_t original_{};
  int cores_[2] = {0, 0};
  int found_ = 0;
  int clientCore_ = 0;
  bool ok_ = false;
};

inline Placement placementOf(const benchmark::State& state, int argument) {
  return state.range(argument) == 2 ? Placement::TwoCores : Placement::OneCore;
}

}  // namespace morvek::bench
