#include "platform/debug.h"

#include <algorithm>
#include <mutex>

namespace qm {

// Quiet unless asked for (QT_LOGGING_RULES="qm.debug.debug=true"), as a debugger output is
// seen only by a developer who listens.
Q_LOGGING_CATEGORY(debugOutput, "qm.debug", QtWarningMsg)

namespace {
struct CaptureState {
  std::mutex mutex;
  int captures = 0;
  std::vector<std::string> lines;
};
CaptureState &Capture() {
  static CaptureState state;
  return state;
}
} // namespace

void OutputDebugString(const std::string &text) {
  qCDebug(debugOutput, "%s", text.c_str());
  CaptureState &capture = Capture();
  std::lock_guard lock(capture.mutex);
  if (capture.captures > 0)
    capture.lines.push_back(text);
}

DebugOutputCapture::DebugOutputCapture() {
  std::lock_guard lock(Capture().mutex);
  if (Capture().captures++ == 0)
    Capture().lines.clear();
}

DebugOutputCapture::~DebugOutputCapture() {
  std::lock_guard lock(Capture().mutex);
  --Capture().captures;
}

std::vector<std::string> DebugOutputCapture::Lines() const {
  std::lock_guard lock(Capture().mutex);
  return Capture().lines;
}

bool DebugOutputCapture::Contains(const std::string &text) const {
  const std::vector<std::string> lines = Lines();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

} // namespace qm
