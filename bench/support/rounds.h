// Timing helpers of the ratio benchmarks: a piece of work's wall time per
// round, and the median ratio of two pieces timed in alternating rounds, so
// that a busy machine slows both alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchrounds {

// The seconds one call of work takes, averaged over rounds calls.
template <class Work>
double SecondsOf(const Work& work, int rounds) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// The median over rounds of work's time against baseline's, each timed for
// callsPerRound calls, the two in turn.
template <class Work, class Baseline>
double MedianRatio(const Work& work, const Baseline& baseline, int rounds, int callsPerRound) {
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    const double a = SecondsOf(work, callsPerRound);
    const double b = SecondsOf(baseline, callsPerRound);
    ratios.push_back(a / b);
  }
  std::nth_element(ratios.begin(), ratios.begin() + rounds / 2, ratios.end());
  return ratios[static_cast<size_t>(rounds / 2)];
}

}  // namespace benchrounds
