#pragma once

#include "platform/exception.h"

#include <functional>
#include <string>

namespace qm {

// The input/output error: something of the local disk could not be read. The message names
// what and why; ErrorCode is the system's error number.
class EInOutError : public Exception {
public:
  EInOutError(const std::string &message, int errorCode)
      : Exception(message), errorCode_(errorCode) {}
  int ErrorCode() const { return errorCode_; }

private:
  int errorCode_;
};

// Runs what a user's action asked for. An input/output error is shown in a message box instead
// of being raised: an event handler has no caller that could take it. True when it succeeded.
bool ShowingInOutErrors(const std::function<void()> &action);
// Runs a reading that nobody asked for, such as the first one when a window is made: an
// input/output error goes to the debugger output, since there is no caller to raise to.
void LoggingInOutErrors(const std::function<void()> &action);

} // namespace qm
