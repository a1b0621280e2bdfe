#include "secretservice.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

namespace ftpbrowse::test {

namespace {

constexpr auto kStartBound = std::chrono::seconds(30);
constexpr char kSecretServiceName[] = "org.freedesktop.secrets";
// The keyring's own password, which the test never needs again once it is unlocked.
constexpr char kKeyringPassword[] = "keyring-of-the-test";

template <typename Ready>
void WaitFor(Ready ready, const std::string &what, const std::string &log) {
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error(what + " did not start:\n" + log);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

} // namespace

SecretService::SecretService() {
  const std::string home = FHome.path();
  const std::string runtime = home + "/runtime";
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  std::filesystem::create_directories(home + "/data/keyrings");
  const std::string socket = home + "/bus";
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
  FBus = std::make_unique<qm::test::ServerProcess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--address=unix:path=" + socket},
      home + "/bus.log");
  WaitFor([&] { return std::filesystem::exists(socket); }, "dbus-daemon", FBus->Log());
  // With --unlock the daemon reads the login keyring's password from its input and makes the
  // keyring when there is none, as a desktop login does.
  FKeyring = std::make_unique<qm::test::ServerProcess>(
      std::vector<std::string>{"/bin/sh", "-c",
                               std::string("printf %s '") + kKeyringPassword +
                                   "' | exec gnome-keyring-daemon --foreground --unlock "
                                   "--components=secrets"},
      home + "/keyring.log");
  // Asked with the bus's own tool, not through a connection of the test process: the bus
  // library's threads are none of the process's until the code under test makes them.
  const std::string owned = std::string("/usr/bin/dbus-send --session --print-reply "
                                        "--dest=org.freedesktop.DBus /org/freedesktop/DBus "
                                        "org.freedesktop.DBus.NameHasOwner string:") +
                            kSecretServiceName + " | grep -q 'boolean true'";
  WaitFor(
      [&] {
        return std::filesystem::exists(KeyringFile()) &&
               qm::test::RunToEnd({"/bin/sh", "-c", owned}) == 0;
      },
      "gnome-keyring-daemon", FKeyring->Log());
}

SecretService::~SecretService() {
  FKeyring.reset();
  FBus.reset();
}

std::string SecretService::Log() const {
  return FBus->Log() + FKeyring->Log();
}

std::string SecretService::KeyringFile() const {
  return FHome.path() + "/data/keyrings/login.keyring";
}

void WithoutSecretService() {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ftpbrowse-test-bus", 1);
}

} // namespace ftpbrowse::test
