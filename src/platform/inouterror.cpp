#include "platform/inouterror.h"

#include "platform/application.h"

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

} // namespace qm
