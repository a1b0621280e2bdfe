#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace qm {

// The lines a session writes of what it sent, what came back and how its state changed, for
// tests and diagnostics; off until enabled. The session's thread adds, any thread reads.
class TSessionTrace {
public:
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  // Kept only while enabled.
  void Add(std::string line);
  std::vector<std::string> Lines() const;
  // Appends the lines from line `first` on to `lines` (all of them when the trace is shorter,
  // as after Clear) and gives the trace's length: a reader that follows the trace copies only
  // what is new.
  std::size_t LinesSince(std::size_t first, std::vector<std::string> &lines) const;
  void Clear();

private:
  std::atomic<bool> FEnabled{false};
  mutable std::mutex FLock; // guards FLines
  std::vector<std::string> FLines;
};

} // namespace qm
