#include "xdisplay.h"

#include "support/pump.h"

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace ftpbrowse::test {

namespace {
constexpr auto kStartBound = std::chrono::seconds(20);
constexpr auto kInputBound = std::chrono::seconds(30);
} // namespace

XDisplay::XDisplay() {
  // Xvfb picks a display number no other server holds, and writes it once it listens; the
  // shell only opens the file it is written to.
  const std::string numberFile = FDir.path() + "/display";
  FServer = std::make_unique<qm::test::ServerProcess>(
      std::vector<std::string>{"/bin/sh", "-c",
                               "exec /usr/bin/Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten "
                               "tcp 3>'" +
                                   numberFile + "'"},
      FDir.path() + "/xvfb.log");
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  for (;;) {
    std::ifstream file(numberFile);
    int number = -1;
    if (file >> number) {
      FName = ":" + std::to_string(number);
      return;
    }
    if (!FServer->Running() || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("Xvfb did not start:\n" + FServer->Log());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

XDisplay::~XDisplay() {
  // Stopped at once, the server leaves its lock and socket behind.
  FServer.reset();
  const std::string number = FName.substr(1);
  std::remove(("/tmp/.X" + number + "-lock").c_str());
  std::remove(("/tmp/.X11-unix/X" + number).c_str());
}

bool XInput(const std::vector<std::string> &arguments) {
  QStringList words;
  for (const std::string &argument : arguments)
    words << QString::fromStdString(argument);
  QProcess tool;
  tool.start("/usr/bin/xdotool", words);
  // The keys arrive while the window's events run, as they would from a keyboard.
  if (!qm::test::PumpUntil([&] { return tool.state() == QProcess::NotRunning; }, kInputBound))
    return false;
  return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

} // namespace ftpbrowse::test
