#pragma once

#include <QLoggingCategory>
#include <string>
#include <vector>

namespace qm {

Q_DECLARE_LOGGING_CATEGORY(debugOutput)

// The debugger output: diagnostics meant only for a developer. Thread-safe.
void OutputDebugString(const std::string &text);

// While one exists, every text sent to the debugger output is also kept here (tests read it).
class DebugOutputCapture {
public:
  DebugOutputCapture();
  ~DebugOutputCapture();
  DebugOutputCapture(const DebugOutputCapture &) = delete;
  DebugOutputCapture &operator=(const DebugOutputCapture &) = delete;

  std::vector<std::string> Lines() const;
  bool Contains(const std::string &text) const;
};

} // namespace qm
