#pragma once

#include <chrono>
#include <optional>

namespace qm {

// A slice of work on the user-interface thread that ends at a deadline, so that the thread
// paints and takes input between slices. The clock is read every kStepsBetweenClockReads steps
// only, as reading it costs more than a step, and never before the first of them, so that every
// slice gets on. Without a deadline the work runs to its end.
class TTimeSlice {
public:
  static constexpr int kStepsBetweenClockReads = 1024;

  explicit TTimeSlice(std::optional<std::chrono::steady_clock::time_point> deadline)
      : FDeadline(deadline) {}
  // After `taken` steps of this slice: whether it is over.
  bool Over(int taken) const {
    return FDeadline && taken > 0 && taken % kStepsBetweenClockReads == 0 &&
           std::chrono::steady_clock::now() > *FDeadline;
  }
  // Whether the deadline has passed, read now: for steps that each take longer than a read.
  bool Passed() const { return FDeadline && std::chrono::steady_clock::now() > *FDeadline; }

private:
  std::optional<std::chrono::steady_clock::time_point> FDeadline;
};

} // namespace qm
