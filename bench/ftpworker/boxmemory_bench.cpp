// The memory a directory box with its file box takes for a listing: the peak while it lists and
// what it holds once the lists are shown, beside the listing's bytes, for a 100,000-entry
// listing shown as names and as details, and for 64 MB of bare line feeds; then the peak above
// that while the shown directory is listed again, when the old lists and the new ones meet. Each
// case runs in a process of its own, its server in another, so that neither the server's copy of
// the listing nor an earlier case is counted.
//
//   boxmemory_bench
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fixtures/scriptedserver.h"
#include "ftpworker/dirthread.h"
#include "support/plainlist.h"
#include "support/pump.h"
#include "support/resident.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Serves the listing from a child process until the caller closes the returned descriptor;
// the port comes back through the pipe.
int ServeInChild(const std::string &listing, std::uint16_t &port) {
  int portPipe[2], stopPipe[2];
  if (::pipe(portPipe) != 0 || ::pipe(stopPipe) != 0)
    std::exit(1);
  if (::fork() == 0) {
    ::close(portPipe[0]);
    ::close(stopPipe[1]);
    qm::test::ScriptedFtpServer server;
    server.SetListing(listing);
    const std::uint16_t serving = server.port();
    if (::write(portPipe[1], &serving, sizeof serving) != sizeof serving)
      ::_exit(1);
    char ignored;
    while (::read(stopPipe[0], &ignored, 1) > 0) {
    }
    ::_exit(0); // the server's threads end with the process
  }
  ::close(portPipe[1]);
  ::close(stopPipe[0]);
  if (::read(portPipe[0], &port, sizeof port) != sizeof port)
    std::exit(1);
  ::close(portPipe[0]);
  return stopPipe[1];
}

void MeasureBox(const char *name, std::string listing, bool details, int argc, char **argv) {
  std::uint16_t port = 0;
  const int stop = ServeInChild(listing, port);
  const std::size_t bytes = listing.size();
  std::string().swap(listing);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qm::TComponent form;
  auto *box = new qm::TINetDirBx(&form);
  auto *files = new qm::TINetFileBx(&form);
  files->SetLongFormFiles(details);
  box->SetNetFileList(files);
  int changes = 0;
  box->OnChange = [&changes](qm::TObject *) { ++changes; };
  box->SetHost("127.0.0.1:" + std::to_string(port));
  box->SetUser("user");
  box->SetPassword("secret");
  const std::size_t before = qm::bench::ResidentBytes();
  qm::bench::ResetPeakResident();
  const auto shownAfter = [&](const std::function<void()> &list) {
    const int shown = changes;
    list();
    if (!qm::test::PumpUntil(
            [&] { return changes > shown && box->FTPThread()->PendingCount() == 0; },
            std::chrono::minutes(5))) {
      std::fprintf(stderr, "%s: the listing was never shown\n", name);
      std::exit(1);
    }
  };
  shownAfter([box] { box->Update(); });
  const std::size_t peak = qm::bench::PeakResidentBytes() - before;
  const std::size_t held = qm::bench::ResidentBytes() - before;
  const std::size_t beforeRelisting = qm::bench::ResidentBytes();
  qm::bench::ResetPeakResident();
  shownAfter([box] { box->LaunchBuildList(); });
  const std::size_t relisted = qm::bench::PeakResidentBytes() - beforeRelisting;
  std::printf("%-19s listing %5.1f MB   peak %5.1f MB (%4.2f x)   held %5.1f MB (%4.2f x)   "
              "listed again: peak +%4.1f MB   %d file box items\n",
              name, double(bytes) / 1e6, double(peak) / 1e6, double(peak) / double(bytes),
              double(held) / 1e6, double(held) / double(bytes), double(relisted) / 1e6,
              files->Count());
  ::close(stop);
}

} // namespace

int main(int argc, char **argv) {
  struct Case {
    const char *name;
    std::string (*listing)();
    bool details;
  };
  const Case cases[] = {
      {"100,000 entries", [] { return qm::bench::CannedListing(100'000); }, false},
      {"100,000, details", [] { return qm::bench::CannedListing(100'000); }, true},
      {"64 MB of line feeds", [] { return std::string(std::size_t(64) << 20, '\n'); }, false},
  };
  for (const auto &[name, listing, details] : cases) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
      MeasureBox(name, listing(), details, argc, argv);
      std::fflush(stdout);
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return 1;
  }
  return 0;
}
