#pragma once

// Wall-clock timing for the side-by-side benchmarks, which report medians and ratios.

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace qm::bench {

inline double Milliseconds(const std::function<void()> &work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// Median over the repetitions of the timed part; prepare runs untimed before each.
inline double Median(int repetitions, const std::function<void()> &prepare,
                     const std::function<void()> &timed) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    prepare();
    times.push_back(Milliseconds(timed));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

} // namespace qm::bench
