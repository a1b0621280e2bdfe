#include "platform/inouterror.h"

#include "platform/application.h"
#include "platform/debug.h"

namespace qm {

bool ShowingInOutErrors(const std::function<void()> &action) {
  try {
    action();
    return true;
  } catch (const EInOutError &error) {
    Application->MessageBox(error.what());
    return false;
  }
}

void LoggingInOutErrors(const std::function<void()> &action) {
  try {
    action();
  } catch (const EInOutError &error) {
    OutputDebugString(error.what());
  }
}

} // namespace qm
