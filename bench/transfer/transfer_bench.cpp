// Download and upload of a 1 GB file from vsftpd on loopback through the transfer queue,
// beside curl moving the same file in the same run, in interleaved rounds:
// - throughput of each direction and its ratio to curl's (at least 0.95);
// - growth of the process's resident memory while the transfer runs (less than 16 MB);
// - the longest time the user-interface thread spends on one progress event (moving a bar and
//   a label), and the longest gap between its 5 ms ticks while they arrive, beside the same
//   gap of an idle thread (one frame is 16 ms).
// - a walk down and up again with both listings in the directory box, beside a 1 GB download
//   and without one (about equal).
// Usage: transfer_bench [rounds] (3 by default; run as root, as vsftpd needs).
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fixtures/process.h"
#include "fixtures/tempdir.h"
#include "fixtures/vsftpdserver.h"
#include "ftpworker/dirthread.h"
#include "support/patternfile.h"
#include "transfer/transferqueue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kFileBytes = std::uint64_t{1} << 30;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Resident memory of this process, from the kernel's account.
double ResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 12, '\n');
  }
  return 0;
}

struct Run {
  double Seconds = 0;
  double ResidentGrowth = 0;
  double LongestStallMs = 0;
  double LongestProgressEventMs = 0;
};

// Runs the event loop until done() holds, with a 5 ms ticker on the user-interface thread
// that notes the longest gap between its ticks and calls onTick; the gap in ms.
double LongestTickGapMs(const std::function<bool()> &done, const std::function<void()> &onTick) {
  double longest = 0;
  Clock::time_point lastTick = Clock::now();
  QEventLoop loop;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(now - lastTick).count());
    lastTick = now;
    onTick();
    if (done())
      loop.quit();
  });
  ticker.start(5);
  loop.exec();
  return longest;
}

// Runs one transfer to its end. Its progress events move a progress bar and a label, as a
// host's transfer list does, and are timed.
Run Transfer(qm::TTransferQueue &queue, const qm::TTransferRequest &request) {
  Run run;
  bool ended = false;
  qm::TTransferState state = qm::TTransferState::Waiting;
  std::string failure;
  queue.OnDone = [&](const qm::TTransferInfo &info) {
    ended = true;
    state = info.State;
    failure = info.FailureText;
  };
  QProgressBar bar;
  bar.setRange(0, 1000);
  QLabel label;
  int progressEvents = 0;
  queue.OnProgress = [&](const qm::TTransferProgress &progress) {
    const Clock::time_point start = Clock::now();
    ++progressEvents;
    if (progress.BytesExpected > 0)
      bar.setValue(static_cast<int>(progress.BytesDone * 1000 / progress.BytesExpected));
    label.setText(QString::number(progress.BytesPerSecond / (1 << 20), 'f', 1) + " MB/s");
    run.LongestProgressEventMs =
        std::max(run.LongestProgressEventMs,
                 std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  };
  ::sync(); // the other client's written bytes do not slow this one
  const double residentBefore = ResidentBytes();
  double residentPeak = residentBefore;
  const Clock::time_point start = Clock::now();
  queue.Add(request);
  run.LongestStallMs = LongestTickGapMs(
      [&] { return ended; }, [&] { residentPeak = std::max(residentPeak, ResidentBytes()); });
  run.Seconds = Seconds(start);
  run.ResidentGrowth = residentPeak - residentBefore;
  if (state != qm::TTransferState::Done)
    throw std::runtime_error("transfer failed: " + failure);
  std::printf("  %s: %.2f s, %d progress events\n",
              request.Direction == qm::TTransferDirection::Download ? "download" : "upload",
              run.Seconds, progressEvents);
  return run;
}

double Curl(const std::vector<std::string> &arguments) {
  ::sync(); // the other client's written bytes do not slow this one
  const Clock::time_point start = Clock::now();
  if (qm::test::RunToEnd(arguments) != 0)
    throw std::runtime_error("curl failed");
  const double seconds = Seconds(start);
  std::printf("  curl %s: %.2f s\n", arguments[5] == "-T" ? "upload" : "download", seconds);
  return seconds;
}

// A directory box and its file box logged in on the server: the time of a walk into
// /tree/sub and back, each step ending with its listing published.
class Browser {
public:
  explicit Browser(const qm::test::VsftpdServer &server)
      : FBox(new qm::TINetDirBx(&FForm)), FFiles(new qm::TINetFileBx(&FForm)) {
    FBox->SetNetFileList(FFiles);
    FBox->SetHost(server.host());
    FBox->SetUser(qm::test::kWriteUser);
    FBox->SetPassword(qm::test::kWritePassword);
    FBox->OnChange = [this](qm::TObject *) { ++FChanges; };
    Published([&] { FBox->Update(); });
  }
  qm::TINetDirBx &Box() { return *FBox; }
  double WalkDownAndUpMs() {
    return Published([&] { FBox->SetDirectory("/tree/sub/"); }) +
           Published([&] { FBox->SetDirectory("/tree/"); });
  }

private:
  double Published(const std::function<void()> &action) {
    const int before = FChanges;
    const Clock::time_point start = Clock::now();
    action();
    LongestTickGapMs([&] { return FChanges > before && FBox->FTPThread()->PendingCount() == 0; },
                     [] {});
    return Seconds(start) * 1e3;
  }

  qm::TComponent FForm;
  qm::TINetDirBx *FBox;
  qm::TINetFileBx *FFiles;
  int FChanges = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QApplication app(argc, argv);
  try {
    qm::test::VsftpdServer server;
    server.MakeDir("up");
    qm::test::WritePatternFile(server.root() + "/big.bin", kFileBytes, 11);
    qm::test::TempDir local("qm-transfer-bench");
    // curl reads the login from a file, so that no password stands on a command line.
    const std::string netrc = local.path() + "/netrc";
    std::ofstream(netrc) << "machine 127.0.0.1 login " << qm::test::kWriteUser << " password "
                         << qm::test::kWritePassword << "\n";
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port());
    const std::string in = local.path() + "/in";
    std::filesystem::create_directory(in);

    qm::TTransferQueue queue;
    const qm::TFTPServerRecord login{qm::test::kWriteUser, server.host(), "",
                                     qm::test::kWritePassword};
    std::map<std::string, std::vector<double>> figures;
    for (int round = 0; round < rounds; ++round) {
      std::printf("round %d\n", round + 1);
      // Each client writes new files: replacing a 1 GB file would time the freeing of its blocks.
      for (const std::string &path :
           {in + "/big.bin", local.path() + "/curl.bin", server.root() + "/up/big.bin",
            server.root() + "/up/curl.bin"})
        std::filesystem::remove(path);
      // Who goes first changes from round to round.
      const bool curlFirst = round % 2 == 0;
      const auto curlDown = [&] {
        figures["curl down"].push_back(Curl({"/usr/bin/curl", "-s", "-S", "--netrc-file", netrc,
                                             "-o", local.path() + "/curl.bin", url + "/big.bin"}));
      };
      const auto curlUp = [&] {
        figures["curl up"].push_back(Curl({"/usr/bin/curl", "-s", "-S", "--netrc-file", netrc, "-T",
                                           local.path() + "/curl.bin", url + "/up/curl.bin"}));
      };
      if (curlFirst)
        curlDown();
      const Run down =
          Transfer(queue, {qm::TTransferDirection::Download, login, {}, "/big.bin", in, true});
      if (!curlFirst)
        curlDown();
      if (curlFirst)
        curlUp();
      const Run up = Transfer(
          queue, {qm::TTransferDirection::Upload, login, {}, in + "/big.bin", "/up", true});
      if (!curlFirst)
        curlUp();
      figures["down"].push_back(down.Seconds);
      figures["up"].push_back(up.Seconds);
      figures["growth"].push_back(std::max(down.ResidentGrowth, up.ResidentGrowth));
      figures["stall"].push_back(std::max(down.LongestStallMs, up.LongestStallMs));
      figures["event"].push_back(std::max(down.LongestProgressEventMs, up.LongestProgressEventMs));
      if (!qm::test::SameBytes(server.root() + "/big.bin", server.root() + "/up/big.bin"))
        throw std::runtime_error("the uploaded file differs");
    }
    // Browsing beside a download, and alone.
    server.MakeDir("tree/sub");
    for (int i = 0; i < 2000; ++i)
      server.WriteFile("tree/file" + std::to_string(i) + ".txt", "x");
    Browser browser(server);
    for (int i = 0; i < 10; ++i)
      figures["browse idle"].push_back(browser.WalkDownAndUpMs());
    qm::TTransferQueue &transfers = browser.Box().Transfers();
    bool downloaded = false;
    transfers.OnDone = [&](const qm::TTransferInfo &) { downloaded = true; };
    browser.Box().Download("/big.bin", in, true);
    while (!downloaded)
      figures["browse beside"].push_back(browser.WalkDownAndUpMs());
    std::printf("walks beside the download: %zu\n", figures["browse beside"].size());

    const double mb = double(kFileBytes) / (1 << 20);
    const auto rate = [&](const char *key) { return mb / Median(figures[key]); };
    std::printf("\n%-44s %10s %10s %8s %s\n", "median of rounds", "ours", "beside", "ratio",
                "goal");
    std::printf("%-44s %10.0f %10.0f %8.2f %s\n", "download 1 GB (MB/s) / curl (MB/s)",
                rate("down"), rate("curl down"), rate("down") / rate("curl down"), ">= 0.95");
    std::printf("%-44s %10.0f %10.0f %8.2f %s\n", "upload 1 GB (MB/s) / curl (MB/s)", rate("up"),
                rate("curl up"), rate("up") / rate("curl up"), ">= 0.95");
    std::printf("%-44s %10.1f %10.1f %8.2f %s\n", "resident memory growth (MB) / 16 MB",
                Median(figures["growth"]) / (1 << 20), 16.0,
                Median(figures["growth"]) / (1 << 20) / 16, "< 1");
    std::printf("%-44s %10.2f %10.1f %8.3f %s\n", "longest progress event (ms) / one frame (ms)",
                Median(figures["event"]), 16.0, Median(figures["event"]) / 16, "<= 1");
    std::printf("%-44s %10.1f %10.1f %8.2f %s\n", "longest UI tick gap (ms) / one frame (ms)",
                Median(figures["stall"]), 16.0, Median(figures["stall"]) / 16, "<= 1");
    std::printf("%-44s %10.1f %10.1f %8.2f %s\n", "walk down, up, 2 listings, beside (ms) / alone",
                Median(figures["browse beside"]), Median(figures["browse idle"]),
                Median(figures["browse beside"]) / Median(figures["browse idle"]), "~ 1");
    const Clock::time_point idleStart = Clock::now();
    const double idle = LongestTickGapMs([&] { return Seconds(idleStart) > 3; }, [] {});
    std::printf("%-44s %10.1f %10.1f %8.2f %s\n", "longest UI tick gap, idle 3 s (ms) / frame",
                idle, 16.0, idle / 16, "(the machine alone)");
  } catch (const std::exception &error) {
    std::fprintf(stderr, "transfer_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
