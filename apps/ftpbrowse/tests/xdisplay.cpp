#include "xdisplay.h"

#include "support/pump.h"

#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace ftpbrowse::test {

namespace {
constexpr int kFirstDisplay = 91;
constexpr int kLastDisplay = 160;
constexpr auto kStartBound = std::chrono::seconds(20);
constexpr auto kInputBound = std::chrono::seconds(30);

std::string SocketOf(int display) {
  return "/tmp/.X11-unix/X" + std::to_string(display);
}
std::string LockOf(int display) {
  return "/tmp/.X" + std::to_string(display) + "-lock";
}
} // namespace

XDisplay::XDisplay() {
  for (int display = kFirstDisplay; display <= kLastDisplay; ++display) {
    if (std::filesystem::exists(LockOf(display)) || std::filesystem::exists(SocketOf(display)))
      continue; // another X server's
    FName = ":" + std::to_string(display);
    FServer = std::make_unique<qm::test::ServerProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", FName, "-screen", "0", "1280x900x24", "-nolisten",
                                 "tcp"},
        FDir.path() + "/xvfb.log");
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (FServer->Running() && !std::filesystem::exists(SocketOf(display)) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (std::filesystem::exists(SocketOf(display)) && FServer->Running()) {
      FNumber = display;
      return;
    }
    FServer.reset(); // taken meanwhile, or broken: the next number
  }
  throw std::runtime_error("no Xvfb display could be started");
}

XDisplay::~XDisplay() {
  FServer.reset();
  std::error_code ignored;
  std::filesystem::remove(LockOf(FNumber), ignored);
  std::filesystem::remove(SocketOf(FNumber), ignored);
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
