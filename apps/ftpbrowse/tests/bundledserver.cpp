#include "bundledserver.h"

#include "fixtures/ports.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace ftpbrowse::test {

namespace {
constexpr char kPython[] = "/usr/bin/python3";
constexpr auto kStartBound = std::chrono::seconds(60);
} // namespace

BundledServer::BundledServer(std::uint16_t port) : FRoot(FDir.path() + "/root") {
  std::filesystem::create_directory(FRoot);
  const std::string portFile = FDir.path() + "/port";
  // The server reads the password from its environment, as the main command gives it.
  ::setenv("FTPBROWSE_PASSWORD", kBrowsePassword, 1);
  FProcess = std::make_unique<qm::test::ServerProcess>(
      std::vector<std::string>{kPython, QM_SAMPLE_SERVER, "--make-tree", "--root", FRoot,
                               "--port-file", portFile, "--port", std::to_string(port)},
      FDir.path() + "/server.log");
  ::unsetenv("FTPBROWSE_PASSWORD");
  const auto deadline = std::chrono::steady_clock::now() + kStartBound;
  while (FPort == 0) {
    std::ifstream file(portFile);
    unsigned port = 0;
    if (file >> port)
      FPort = static_cast<std::uint16_t>(port);
    else if (!FProcess->Running() || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the sample server did not start:\n" + FProcess->Log());
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string BundledServer::host() const {
  return qm::test::HostSetting("127.0.0.1", FPort);
}

} // namespace ftpbrowse::test
