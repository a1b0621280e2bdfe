#pragma once

#include <functional>
#include <string>

namespace qm {

// The running application as the controls see it.
class TApplication {
public:
  using MessageBoxHandler = std::function<int(const std::string &text, const std::string &caption)>;

  // Handles pending events and the hand-overs that worker threads wait on.
  void ProcessMessages();

  // Shows a modal message box with an OK button; returns the button pressed. Tests and hosts
  // may put their own handler in place of the dialog.
  int MessageBox(const std::string &text, const std::string &caption = std::string());
  // Returns the previous handler; an empty handler restores the dialog.
  MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

private:
  MessageBoxHandler messageBoxHandler_;
};

extern TApplication *const Application;

} // namespace qm
