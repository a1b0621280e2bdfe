// Download and upload of a 1 GB file through the transfer queue, beside curl and a minimal
// client (plaintransfer, beside this program) moving the same file in the same run, in
// interleaved rounds (who goes first turning from round to round); every ratio is the median of
// the rounds' own ratios:
// - throughput of each direction and its ratio to curl's (at least 0.95);
// - CPU seconds (user and system) per GiB moved, the process's own (without the benchmark's
//   memory sampling) beside curl's and the minimal client's (at most 1.1 times the minimal
//   client's);
// - growth of the process's resident memory while the transfer runs (less than 16 MB);
// - the longest time the user-interface thread spends on one progress event (moving a bar and
//   a label), and the longest gap between its 5 ms ticks while they arrive, beside the same
//   gap of an idle thread (one frame is 16 ms).
// - with vsftpd in plain FTP: a walk down and up again with both listings in the directory
//   box, beside a 1 GB download and without one (about equal).
// Usage: transfer_bench [rounds] [tls] [pyftpdlib]
//   rounds: 3 by default; tls: every client secures the session with AUTH TLS against the test
//   authority; pyftpdlib: that server instead of vsftpd. Run as root, as vsftpd needs.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fixtures/process.h"
#include "fixtures/pyftpdserver.h"
#include "fixtures/tempdir.h"
#include "fixtures/testcertificates.h"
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
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t kFileBytes = std::uint64_t{1} << 30;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

// User and system CPU seconds of this process (RUSAGE_SELF) or of its waited-for children.
double CpuSeconds(int who) {
  rusage usage{};
  ::getrusage(who, &usage);
  const auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
  double CpuSeconds = 0;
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
  // Reading the kernel's account every 5 ms is the benchmark's cost, not the transfer's, and
  // grows with the transfer's time: it is taken out of the process's figure.
  double samplingSeconds = 0;
  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  const Clock::time_point start = Clock::now();
  queue.Add(request);
  run.LongestStallMs = LongestTickGapMs([&] { return ended; },
                                        [&] {
                                          const double before = ThreadCpuSeconds();
                                          residentPeak = std::max(residentPeak, ResidentBytes());
                                          samplingSeconds += ThreadCpuSeconds() - before;
                                        });
  run.Seconds = Seconds(start);
  run.CpuSeconds = CpuSeconds(RUSAGE_SELF) - cpuBefore - samplingSeconds;
  run.ResidentGrowth = residentPeak - residentBefore;
  if (state != qm::TTransferState::Done)
    throw std::runtime_error("transfer failed: " + failure);
  std::printf("  ours %s: %.2f s, %.2f CPU s, %d progress events\n",
              request.Direction == qm::TTransferDirection::Download ? "down" : "up", run.Seconds,
              run.CpuSeconds, progressEvents);
  return run;
}

// Another client's run to its end, with the password on its standard input.
Run RunClient(const char *what, const std::vector<std::string> &arguments,
              const std::string &input = "") {
  ::sync(); // the other client's written bytes do not slow this one
  Run run;
  const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
  const Clock::time_point start = Clock::now();
  if (qm::test::RunToEnd(arguments, input) != 0)
    throw std::runtime_error(std::string(what) + " failed");
  run.Seconds = Seconds(start);
  run.CpuSeconds = CpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
  std::printf("  %s: %.2f s, %.2f CPU s\n", what, run.Seconds, run.CpuSeconds);
  return run;
}

// The minimal client, built beside this program.
std::string PlainTransferProgram() {
  return (std::filesystem::canonical("/proc/self/exe").parent_path() / "plaintransfer").string();
}

// A directory box and its file box logged in on the server: the time of a walk into
// /tree/sub and back, each step ending with its listing published.
class Browser {
public:
  explicit Browser(const qm::test::RealFtpServer &server)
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

struct Setup {
  int Rounds = 3;
  bool TLS = false;
  bool PyFtpd = false;
};

Setup ReadSetup(int argc, char **argv) {
  Setup setup;
  for (int index = 1; index < argc; ++index) {
    const std::string word = argv[index];
    if (word == "tls")
      setup.TLS = true;
    else if (word == "pyftpdlib")
      setup.PyFtpd = true;
    else if (std::atoi(word.c_str()) > 0)
      setup.Rounds = std::atoi(word.c_str());
    else
      throw std::runtime_error("usage: transfer_bench [rounds] [tls] [pyftpdlib]");
  }
  return setup;
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  try {
    const Setup setup = ReadSetup(argc, argv);
    const qm::test::ServerTLS serverTLS =
        setup.TLS ? qm::test::ServerTLS::Explicit : qm::test::ServerTLS::None;
    std::unique_ptr<qm::test::RealFtpServer> server;
    if (setup.PyFtpd)
      server = std::make_unique<qm::test::PyFtpdServer>("127.0.0.1", serverTLS);
    else
      server = std::make_unique<qm::test::VsftpdServer>(serverTLS);
    std::printf("%s, %s, %d rounds\n", setup.PyFtpd ? "pyftpdlib" : "vsftpd",
                setup.TLS ? "AUTH TLS" : "plain FTP", setup.Rounds);
    server->MakeDir("up");
    qm::test::WritePatternFile(server->root() + "/big.bin", kFileBytes, 11);
    qm::test::TempDir local("qm-transfer-bench");
    // curl reads the login from a file, so that no password stands on a command line.
    const std::string netrc = local.path() + "/netrc";
    std::ofstream(netrc) << "machine 127.0.0.1 login " << qm::test::kWriteUser << " password "
                         << qm::test::kWritePassword << "\n";
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server->port());
    const std::string in = local.path() + "/in";
    std::filesystem::create_directory(in);
    std::vector<std::string> curlSecurity;
    std::vector<std::string> plainSecurity;
    qm::TFTPTLSSettings tls;
    if (setup.TLS) {
      const std::string &authority = qm::test::ServerCertificates().CAFile;
      curlSecurity = {"--ssl-reqd", "--cacert", authority};
      plainSecurity = {authority};
      tls.Mode = qm::TFTPTLSMode::Required;
      tls.CAFile = authority;
    }
    const auto curl = [&](std::vector<std::string> arguments) {
      arguments.insert(arguments.begin(), {"/usr/bin/curl", "-s", "-S", "--netrc-file", netrc});
      arguments.insert(arguments.end(), curlSecurity.begin(), curlSecurity.end());
      return arguments;
    };
    // curl starts a data connection's TLS handshake before the transfer command's preliminary
    // reply, and pyftpdlib resets such a connection: there curl cannot take part.
    const bool withCurl = !(setup.TLS && setup.PyFtpd);
    if (!withCurl)
      std::printf("curl left out: pyftpdlib resets its secured data connections\n");
    const std::string plainProgram = PlainTransferProgram();
    const auto plain = [&](const char *way, const std::string &remote, const std::string &file) {
      std::vector<std::string> arguments{
          plainProgram, way, std::to_string(server->port()), qm::test::kWriteUser, remote, file};
      arguments.insert(arguments.end(), plainSecurity.begin(), plainSecurity.end());
      return RunClient(way == std::string("get") ? "plain down" : "plain up", arguments,
                       std::string(qm::test::kWritePassword) + "\n");
    };

    qm::TTransferQueue queue;
    const qm::TFTPServerRecord login{qm::test::kWriteUser, server->host(), "",
                                     qm::test::kWritePassword};
    std::map<std::string, std::vector<double>> figures;
    const auto note = [&](const std::string &key, const Run &run) {
      figures[key].push_back(run.Seconds);
      figures[key + " cpu"].push_back(run.CpuSeconds);
    };
    for (int round = 0; round < setup.Rounds; ++round) {
      std::printf("round %d\n", round + 1);
      // Each client writes new files: replacing a 1 GB file would time the freeing of its blocks.
      for (const std::string &path :
           {in + "/big.bin", local.path() + "/curl.bin", local.path() + "/plain.bin",
            server->root() + "/up/big.bin", server->root() + "/up/curl.bin",
            server->root() + "/up/plain.bin"})
        std::filesystem::remove(path);
      Run down, up;
      std::vector<std::function<void()>> downloads{
          [&] {
            down = Transfer(queue,
                            {qm::TTransferDirection::Download, login, tls, "/big.bin", in, true});
          },
          [&] {
            note("curl down", RunClient("curl down", curl({"-o", local.path() + "/curl.bin",
                                                           url + "/big.bin"})));
          },
          [&] { note("plain down", plain("get", "/big.bin", local.path() + "/plain.bin")); }};
      std::vector<std::function<void()>> uploads{
          [&] {
            up = Transfer(
                queue, {qm::TTransferDirection::Upload, login, tls, in + "/big.bin", "/up", true});
          },
          [&] {
            note("curl up", RunClient("curl up", curl({"-T", local.path() + "/curl.bin",
                                                       url + "/up/curl.bin"})));
          },
          [&] { note("plain up", plain("put", "/up/plain.bin", local.path() + "/plain.bin")); }};
      if (!withCurl) {
        downloads.erase(downloads.begin() + 1);
        uploads.erase(uploads.begin() + 1);
      }
      // Who goes first turns from round to round.
      for (const auto *clients : {&downloads, &uploads})
        for (std::size_t turn = 0; turn < clients->size(); ++turn)
          (*clients)[(turn + static_cast<std::size_t>(round)) % clients->size()]();
      note("down", down);
      note("up", up);
      figures["growth"].push_back(std::max(down.ResidentGrowth, up.ResidentGrowth));
      figures["stall"].push_back(std::max(down.LongestStallMs, up.LongestStallMs));
      figures["event"].push_back(std::max(down.LongestProgressEventMs, up.LongestProgressEventMs));
      if (!qm::test::SameBytes(server->root() + "/big.bin", server->root() + "/up/big.bin"))
        throw std::runtime_error("the uploaded file differs");
    }
    const double gib = double(kFileBytes) / (1 << 30);
    const double mb = double(kFileBytes) / (1 << 20);
    // The median of the rounds' own ratios of a figure of ours to one beside it.
    const auto ratio = [&](const std::string &ours, const std::string &beside) {
      std::vector<double> ratios;
      for (std::size_t round = 0; round < figures[ours].size(); ++round)
        ratios.push_back(figures[ours][round] / figures[beside][round]);
      return Median(ratios);
    };
    std::printf("\n%-46s %10s %10s %8s %s\n", "median of rounds", "ours", "beside", "ratio",
                "goal");
    for (const char *way : {"down", "up"}) {
      const std::string ours = way;
      for (const char *other : {"curl", "plain"}) {
        const std::string beside = std::string(other) + " " + ours;
        const std::string name = other == std::string("curl") ? "curl" : "minimal client";
        if (figures[beside].empty())
          continue;
        std::printf("%-46s %10.0f %10.0f %8.2f %s\n",
                    (ours + "load 1 GB (MB/s) / " + name + " (MB/s)").c_str(),
                    mb / Median(figures[ours]), mb / Median(figures[beside]),
                    1 / ratio(ours, beside), ">= 0.95");
        std::printf("%-46s %10.2f %10.2f %8.2f %s\n",
                    (ours + "load CPU s/GiB / " + name + "'s").c_str(),
                    Median(figures[ours + " cpu"]) / gib, Median(figures[beside + " cpu"]) / gib,
                    ratio(ours + " cpu", beside + " cpu"), other == name ? "" : "<= 1.1");
      }
    }
    std::printf("%-46s %10.1f %10.1f %8.2f %s\n", "resident memory growth (MB) / 16 MB",
                Median(figures["growth"]) / (1 << 20), 16.0,
                Median(figures["growth"]) / (1 << 20) / 16, "< 1");
    std::printf("%-46s %10.2f %10.1f %8.3f %s\n", "longest progress event (ms) / one frame (ms)",
                Median(figures["event"]), 16.0, Median(figures["event"]) / 16, "<= 1");
    std::printf("%-46s %10.1f %10.1f %8.2f %s\n", "longest UI tick gap (ms) / one frame (ms)",
                Median(figures["stall"]), 16.0, Median(figures["stall"]) / 16, "<= 1");
    const Clock::time_point idleStart = Clock::now();
    const double idle = LongestTickGapMs([&] { return Seconds(idleStart) > 3; }, [] {});
    std::printf("%-46s %10.1f %10.1f %8.2f %s\n", "longest UI tick gap, idle 3 s (ms) / frame",
                idle, 16.0, idle / 16, "(the machine alone)");
    if (setup.TLS || setup.PyFtpd)
      return 0;
    // Browsing beside a download, and alone.
    server->MakeDir("tree/sub");
    for (int i = 0; i < 2000; ++i)
      server->WriteFile("tree/file" + std::to_string(i) + ".txt", "x");
    Browser browser(*server);
    for (int i = 0; i < 10; ++i)
      figures["browse idle"].push_back(browser.WalkDownAndUpMs());
    qm::TTransferQueue &transfers = browser.Box().Transfers();
    bool downloaded = false;
    transfers.OnDone = [&](const qm::TTransferInfo &) { downloaded = true; };
    browser.Box().Download("/big.bin", in, true);
    while (!downloaded)
      figures["browse beside"].push_back(browser.WalkDownAndUpMs());
    std::printf("walks beside the download: %zu\n", figures["browse beside"].size());
    std::printf("%-46s %10.1f %10.1f %8.2f %s\n", "walk down, up, 2 listings, beside (ms) / alone",
                Median(figures["browse beside"]), Median(figures["browse idle"]),
                Median(figures["browse beside"]) / Median(figures["browse idle"]), "~ 1");
  } catch (const std::exception &error) {
    std::fprintf(stderr, "transfer_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
