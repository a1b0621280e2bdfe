#pragma once

#include "fixtures/tempdir.h"
#include "support/pump.h"
#include "support/realservers.h"
#include "support/sftpbox.h"
#include "transfer/localfiles.h"
#include "transfer/transferqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// Files that every transfer must carry byte for byte: empty, one byte, names with blanks and
// other scripts, and a big one of bigSize bytes.
struct TransferFileCase {
  std::string Name;
  std::uint64_t Size;
};
inline std::vector<TransferFileCase> TransferFileCases(std::uint64_t bigSize) {
  return {{"empty.bin", 0},
          {"one.bin", 1},
          {"name with  blanks.txt", 1000},
          {"Grüße ✓ 日本.dat", 70'000},
          {"big.bin", bigSize}};
}

// A transfer queue with its trace on, its events recorded, and a local folder to work in.
class TransferQueueFixture {
protected:
  TransferQueueFixture() {
    queue.SetTraceEnabled(true);
    queue.OnProgress = [this](const TTransferProgress &progress) {
      progressEvents.push_back(progress);
    };
    queue.OnDone = [this](const TTransferInfo &info) { doneEvents.push_back(info); };
  }

  static TFTPServerRecord Login(const RealFtpServer &server) {
    return {kWriteUser, server.host(), "", kWritePassword};
  }
  static bool Finished(TTransferState state) {
    return state != TTransferState::Waiting && state != TTransferState::Running;
  }
  // Pumps until the transfer's end has been delivered; its state then.
  TTransferInfo WaitForEnd(int id) {
    const auto delivered = [&] {
      return std::any_of(doneEvents.begin(), doneEvents.end(),
                         [&](const TTransferInfo &info) { return info.Id == id; });
    };
    EXPECT_TRUE(PumpUntil(delivered, std::chrono::minutes(3))) << "transfer " << id;
    return queue.Info(id);
  }
  // The bytes the latest progress event of a transfer reports; -1 before the first.
  std::int64_t BytesReported(int id) const {
    for (auto it = progressEvents.rbegin(); it != progressEvents.rend(); ++it)
      if (it->Id == id)
        return it->BytesDone;
    return -1;
  }
  bool TraceHas(const std::string &line) const {
    const std::vector<std::string> trace = queue.Trace();
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  }
  // The names in a folder (local, or a server's root seen on disk) that are partial files.
  static std::vector<std::string> PartialsIn(const std::string &folder) {
    std::vector<std::string> partials;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
      if (IsPartialName(entry.path().filename().string()))
        partials.push_back(entry.path().filename().string());
    return partials;
  }
  bool TraceHasPrefix(const std::string &prefix) const {
    const std::vector<std::string> trace = queue.Trace();
    return std::any_of(trace.begin(), trace.end(),
                       [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
  }

  TempDir local{"qm-transfer"};
  TTransferQueue queue;
  std::vector<TTransferProgress> progressEvents;
  std::vector<TTransferInfo> doneEvents;
};

// The fixture for a suite run against each real server, in a directory of its own below the
// shared server's root.
class TransferOnServerTest : public TransferQueueFixture,
                             public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    try {
      server = &SharedServer(GetParam());
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    dir = OwnDirectoryName();
    server->MakeDir(dir);
  }

  // A request as a host makes it for this server: over SFTP for sshd, with settings that know
  // its host key.
  TTransferRequest RequestFor(TTransferDirection direction, const std::string &source,
                              const std::string &folder) const {
    TTransferRequest request;
    request.Direction = direction;
    request.Server = {WriteUserOf(*server), server->host(), "", WritePasswordOf(*server)};
    if (const SshServer *sshd = AsSshd(*server)) {
      request.Protocol = TRemoteProtocol::SFTP;
      request.SSH = KnownServerSettings(*sshd, home.path());
    }
    request.Source = source;
    request.TargetFolder = folder;
    return request;
  }
  std::string Remote(const std::string &name) const {
    return ClientPath(*server, "/" + dir + "/" + name);
  }
  std::string OnServer(const std::string &name) const {
    return server->root() + "/" + dir + "/" + name;
  }
  std::string Local(const std::string &name) const { return local.path() + "/" + name; }

  RealFtpServer *server = nullptr;
  std::string dir;
  TempDir home{"qm-transferclient"}; // the client's known_hosts for sshd
};

// The fixture on its own, for a test that is not one of a suite's.
class TransferQueueFixtureAlone : public TransferQueueFixture {
public:
  using TransferQueueFixture::local;
  using TransferQueueFixture::Login;
  using TransferQueueFixture::queue;
  using TransferQueueFixture::WaitForEnd;
};

} // namespace qm::test
