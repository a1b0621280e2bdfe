#pragma once

// The process's resident memory as the kernel counts it, and its peak since the last reset, for
// the benchmarks that hold a step's peak against the bytes it handles.

#include <cstddef>
#include <fstream>
#include <string>

namespace qm::bench {

// A line of /proc/self/status ("VmRSS:", "VmHWM:") in bytes.
inline std::size_t StatusBytes(const std::string &field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  std::size_t kilobytes = 0;
  while (status >> name) {
    if (name == field && status >> kilobytes)
      return kilobytes * 1024;
    status.ignore(1 << 16, '\n');
  }
  return 0;
}

inline std::size_t ResidentBytes() {
  return StatusBytes("VmRSS:");
}

inline std::size_t PeakResidentBytes() {
  return StatusBytes("VmHWM:");
}

// Starts the peak resident size afresh from the present one.
inline void ResetPeakResident() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace qm::bench
