#pragma once

#include "fixtures/process.h"
#include "fixtures/tempdir.h"

#include <memory>
#include <string>

namespace ftpbrowse::test {

// A real X server of the tests' own (Xvfb) on a display number no other server holds. Throws
// std::runtime_error when it does not start.
class XDisplay {
public:
  XDisplay();
  // Stops the server and removes the lock and socket it leaves behind.
  ~XDisplay();
  XDisplay(const XDisplay &) = delete;
  XDisplay &operator=(const XDisplay &) = delete;
  const std::string &Name() const { return FName; } // ":91"

private:
  qm::test::TempDir FDir{"ftpbrowse-x"};
  std::string FName;
  std::unique_ptr<qm::test::ServerProcess> FServer;
};

// Sends keys to the X server as a keyboard does (XTest, through xdotool) to whichever window
// has the focus: {"key", "Tab", "Tab"} or {"type", "text"} (which takes every word after it as
// text); runs the application's events while it waits. False when xdotool failed.
bool XInput(const std::vector<std::string> &arguments);

} // namespace ftpbrowse::test
