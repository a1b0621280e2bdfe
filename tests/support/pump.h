#pragma once

#include "platform/application.h"
#include "platform/thread.h"

#include <chrono>

namespace qm::test {

// Pumps the user-interface thread (events and hand-overs) until the condition holds; false
// after a generous bound, so a lost result fails the test instead of hanging it.
template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    Application->ProcessMessages();
    Sleep(1);
  }
  return true;
}

// Pumps for a while: for checking that something does not happen.
inline void PumpFor(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

} // namespace qm::test
