#pragma once

#include "fixtures/process.h"
#include "fixtures/tempdir.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ftpbrowse::test {

// The password the tests give the sample server's writing user.
inline constexpr char kBrowsePassword[] = "browse-Test-0815";
inline constexpr char kBrowseUser[] = "browse";

// The sample server that the main command starts, over a fresh sample tree. Throws
// std::runtime_error when it does not start.
class BundledServer {
public:
  // On the port given, or one of the system's choice.
  explicit BundledServer(std::uint16_t port = 0);
  // Ends the server, as a server that goes away does.
  void Stop() { FProcess->Stop(); }
  std::uint16_t port() const { return FPort; }
  // "127.0.0.1:port", the directory box's host setting.
  std::string host() const;
  const std::string &root() const { return FRoot; }
  std::string Log() const { return FProcess->Log(); }

private:
  qm::test::TempDir FDir{"ftpbrowse-test"};
  std::string FRoot;
  std::uint16_t FPort = 0;
  std::unique_ptr<qm::test::ServerProcess> FProcess;
};

} // namespace ftpbrowse::test
