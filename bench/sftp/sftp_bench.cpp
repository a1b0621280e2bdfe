// One file downloaded and uploaded by the SFTP session and by OpenSSH's sftp (batch mode, the
// same key), in interleaved rounds, against the fixtures' sshd on loopback. Prints each round's
// times and the median of the per-round ratios (the session's speed over sftp's: above 1 is
// faster). The list mode lists a directory of ENTRIES files and prints the time and how much
// the process's peak memory grew meanwhile.
//
//   sftp_bench [MIB [ROUNDS]]      defaults: 1024 MiB, 5 rounds
//   sftp_bench list [ENTRIES]      default: 100000
#include "fixtures/process.h"
#include "fixtures/sshlogin.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "sftpclient/sftpsession.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsOf(const std::function<void()> &action) {
  const Clock::time_point start = Clock::now();
  action();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void MakeFile(const std::string &path, std::size_t mebibytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<char>(i * 7 + i / 4096);
  for (std::size_t i = 0; i < mebibytes; ++i)
    if (fd < 0 || ::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      std::exit(1);
    }
  ::close(fd);
}

long PeakKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int ListMode(std::size_t entries) {
  qm::test::SshServer server;
  qm::test::TempDir local("qm-sftpbench");
  server.MakeDir("many");
  for (std::size_t i = 0; i < entries; ++i)
    std::ofstream(server.root() + "/many/file number " + std::to_string(i) + ".txt");
  qm::TSFTPSession session;
  qm::test::PrepareKeyLogin(session, server, local.path() + "/known_hosts");
  session.Connect();
  std::size_t listed = 0;
  std::size_t nameBytes = 0;
  const long before = PeakKilobytes();
  const double seconds = SecondsOf([&] {
    session.List("many", [&](qm::TSFTPEntry &&entry) {
      ++listed;
      nameBytes += entry.Name.size();
    });
  });
  std::printf("listed %zu entries (%zu bytes of names) in %.3f s; peak memory grew %ld KiB\n",
              listed, nameBytes, seconds, PeakKilobytes() - before);
  return listed == entries ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::string(argv[1]) == "list")
    return ListMode(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100'000);
  const std::size_t mebibytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  qm::test::SshServer server;
  qm::test::TempDir local("qm-sftpbench");
  const std::string knownHosts = local.path() + "/known_hosts";
  MakeFile(server.root() + "/big", mebibytes);
  MakeFile(local.path() + "/up", mebibytes);

  qm::TSFTPSession session;
  qm::test::PrepareKeyLogin(session, server, knownHosts);
  session.Connect();
  const auto goOn = [] { return true; };

  const auto sftp = [&](const std::string &command) {
    const std::string batch = local.path() + "/batch";
    std::ofstream(batch) << command << "\n";
    if (qm::test::RunToEnd({"/usr/bin/sftp", "-q", "-b", batch, "-i", server.UserKeyFile(), "-o",
                            "UserKnownHostsFile=" + knownHosts, "-o", "IdentitiesOnly=yes", "-P",
                            std::to_string(server.port()), server.user() + "@127.0.0.1"}) != 0) {
      std::fprintf(stderr, "sftp failed: %s\n", command.c_str());
      std::exit(1);
    }
  };
  const auto download = [&] {
    const int fd = ::open((local.path() + "/down").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    session.Retrieve(
        "big", 0,
        [&](const char *data, std::size_t size) {
          if (::write(fd, data, size) != static_cast<ssize_t>(size))
            std::exit(1);
        },
        goOn);
    ::close(fd);
  };
  const auto upload = [&] {
    const int fd = ::open((local.path() + "/up").c_str(), O_RDONLY);
    session.Store(
        "uploaded", 0,
        [&](char *buffer, std::size_t size) {
          const ssize_t got = ::read(fd, buffer, size);
          return got > 0 ? static_cast<std::size_t>(got) : 0;
        },
        goOn);
    ::close(fd);
  };

  std::vector<double> downRatios, upRatios;
  std::printf("%zu MiB, %d rounds; seconds: session, sftp\n", mebibytes, rounds);
  for (int round = 1; round <= rounds; ++round) {
    const double ourDown = SecondsOf(download);
    const double theirDown = SecondsOf([&] { sftp("get big " + local.path() + "/down-sftp"); });
    const double ourUp = SecondsOf(upload);
    const double theirUp = SecondsOf([&] { sftp("put " + local.path() + "/up uploaded-sftp"); });
    downRatios.push_back(theirDown / ourDown);
    upRatios.push_back(theirUp / ourUp);
    std::printf("round %d: download %.2f %.2f (%.2f)  upload %.2f %.2f (%.2f)\n", round, ourDown,
                theirDown, downRatios.back(), ourUp, theirUp, upRatios.back());
    std::fflush(stdout);
  }
  std::printf("median speed over sftp's: download %.2f, upload %.2f\n", Median(downRatios),
              Median(upRatios));
  return 0;
}
