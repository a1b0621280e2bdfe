// Large directories, end to end, every figure beside what it is held against, in one run:
// vsftpd serves a directory of 100,000 files and one of 100,000 subdirectories; each round
// (rounds interleaved, medians printed) measures
// - Update of a fresh directory box with its file box (in name mode, and again in details
//   mode) until the file box holds every entry and has painted, beside curl listing the same
//   directory (a fresh process: connect, log in, list), and the longest gap of a 5 ms ticker
//   on the user-interface thread meanwhile;
// - the memory the shown directory holds (worker lists, box items, tree), beside the listing's
//   bytes, in name mode and after switching to details, and the growth of the resident peak
//   from Update to the shown directory (the boxes shown and painted empty before);
// - the worker's split of the 100,000 lines as received, in lines per second;
// - the client listing a canned 100,000-line listing from the scripted server beside a plain
//   socket read of the same bytes over the same commands;
// - BuildList of 100,000 subdirectories the tree does not know yet, beside QListWidget adding
//   and sorting the same names;
// - an exact search of one path among 100,000 children, beside the same among 1,000.
//
// The SFTP mode opens a directory of 100,000 files on the fixtures' sshd the same way (by the
// user's key, the host key in a known_hosts file), beside curl's sftp:// listing of it with the
// same key and the host key pinned, and prints the growth of the resident peak over each open
// and over all rounds beside the bytes of the names and attributes the server sent.
//
//   largedir_bench [rounds]        (11 by default; run as root, as vsftpd needs)
//   largedir_bench sftp [rounds]   (5 by default; as root, as the fixtures' sshd needs)
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "fixtures/process.h"
#include "fixtures/scriptedserver.h"
#include "fixtures/sshlogin.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "fixtures/vsftpdserver.h"
#include "ftpclient/ftpclient.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/listingparser.h"
#include "platform/strings.h"
#include "support/plainlist.h"
#include "support/resident.h"
#include "support/timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 100'000;
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Shuffled names of mixed case, so that the box's order is not the server's.
std::vector<std::string> EntryNames(int count, bool withExtensions) {
  std::mt19937 random(2024);
  const char *stems[] = {"index", "README", "photo_", "Backup-", "src", "data", "Makefile", "z"};
  const char *extensions[] = {".txt", ".html", ".JPG", ".tar.gz", "", ".c"};
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i)
    names.push_back(std::string(stems[random() % 8]) + std::to_string(i) +
                    (withExtensions ? extensions[random() % 6] : ""));
  std::shuffle(names.begin(), names.end(), random);
  return names;
}

// The file box, telling when it has painted while holding a given number of entries.
class WatchedFileBox : public qm::TINetFileBx {
public:
  using TINetFileBx::TINetFileBx;
  int Awaited = -1;
  Clock::time_point PaintedAt{};
  bool Painted = false;

protected:
  void paintEvent(QPaintEvent *event) override {
    TINetFileBx::paintEvent(event);
    if (!Painted && Count() == Awaited && Objects(0) != nullptr) {
      PaintedAt = Clock::now();
      Painted = true;
    }
  }
};

// Heap bytes in use, mapped blocks (the large vectors) included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

struct Open {
  double Ms = 0;
  double LongestStallMs = 0;
  double HeldBytes = 0;
  double HeldDetailsBytes = 0;
  double PeakGrowthBytes = 0; // of the resident peak, from Update to the open's end
  double PeakResident = 0;    // since Update, the switch to details included
};

// Runs the user-interface thread's event loop until the condition holds (bounded).
template <typename Condition> bool RunUntil(Condition condition, int boundMs = 120'000) {
  QEventLoop loop;
  QTimer check;
  QElapsedTimer elapsed;
  elapsed.start();
  bool held = false;
  QObject::connect(&check, &QTimer::timeout, [&] {
    held = condition();
    if (held || elapsed.elapsed() > boundMs)
      loop.quit();
  });
  check.start(1);
  loop.exec();
  return held;
}

// Gives a fresh directory box its server.
using BoxSetup = std::function<void(qm::TINetDirBx &)>;

BoxSetup FtpBox(const qm::test::RealFtpServer &server) {
  return [host = server.host()](qm::TINetDirBx &dirs) { dirs.SetHost(host); };
}

// Over SFTP by the user's key alone, the host key known from knownHosts.
BoxSetup SftpBox(const qm::test::SshServer &server, const std::string &knownHosts) {
  return [&server, knownHosts](qm::TINetDirBx &dirs) {
    qm::TSSHSettings ssh;
    ssh.KnownHostsFile = knownHosts;
    ssh.KeyFiles = {server.UserKeyFile()};
    ssh.UseAgent = false;
    dirs.SetProtocol(qm::TRemoteProtocol::SFTP);
    dirs.SetSSH(ssh);
    dirs.SetUser(server.user());
    dirs.SetHost(server.host());
  };
}

Open OpenDirectory(const BoxSetup &setup, int entries, bool details = false) {
  Open result;
  qm::TComponent form;
  auto *dirs = new qm::TINetDirBx(&form);
  auto *files = new WatchedFileBox(&form);
  dirs->SetNetFileList(files);
  files->SetLongFormFiles(details);
  for (QWidget *widget : {static_cast<QWidget *>(dirs), static_cast<QWidget *>(files)}) {
    widget->resize(400, 600);
    widget->show();
  }
  setup(*dirs);
  RunUntil([] { return true; });
  const std::size_t heapBefore = HeapInUse();
  // The open's own peak: the widgets' first paint (fonts, backing stores) and earlier steps'
  // peaks are left out, and so is the switch to details below.
  qm::bench::ResetPeakResident();
  const std::size_t residentBefore = qm::bench::ResidentBytes();

  // The ticker's longest gap from Update to the paint.
  Clock::time_point lastTick = Clock::now();
  double longestGap = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longestGap =
        std::max(longestGap, std::chrono::duration<double, std::milli>(now - lastTick).count());
    lastTick = now;
  });
  files->Awaited = entries;
  ticker.start(5);
  const Clock::time_point start = Clock::now();
  lastTick = start;
  dirs->Update();
  if (!RunUntil([&] { return files->Painted; }))
    throw std::runtime_error("the directory of " + std::to_string(entries) +
                             " entries did not show");
  ticker.stop();
  result.Ms = std::chrono::duration<double, std::milli>(files->PaintedAt - start).count();
  result.LongestStallMs = longestGap;

  RunUntil([&] {
    return dirs->FTPThread()->PendingCount() == 0 && dirs->FTPThread()->BusyCount() == 0;
  });
  result.PeakGrowthBytes = double(qm::bench::PeakResidentBytes() - residentBefore);
  result.HeldBytes = double(HeapInUse() - heapBefore);
  if (!details) {
    files->SetLongFormFiles(true);
    (void)files->Strings(0);
    result.HeldDetailsBytes = double(HeapInUse() - heapBefore);
  }
  result.PeakResident = double(qm::bench::PeakResidentBytes());
  return result;
}

// A fresh curl process's whole run, the URL and its options last.
double CurlMs(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"/usr/bin/curl", "-s", "-S", "-o", "/dev/null"});
  const Clock::time_point start = Clock::now();
  if (qm::test::RunToEnd(arguments) != 0)
    throw std::runtime_error("curl failed on " + arguments.back());
  return MillisecondsSince(start);
}

double CurlListMs(std::uint16_t port) {
  return CurlMs({"ftp://127.0.0.1:" + std::to_string(port) + "/"});
}

// The served directory by its real path, where SFTP logins start.
std::string SftpHome(const qm::test::SshServer &server) {
  return std::filesystem::canonical(server.root()).string();
}

// curl listing the served directory with the user's key and the host key pinned.
double CurlSftpListMs(const qm::test::SshServer &server) {
  std::string pin = server.HostKeyFingerprint().substr(std::string("SHA256:").size());
  pin.erase(pin.find_last_not_of('=') + 1);
  return CurlMs({"--key", server.UserKeyFile(), "--pubkey", server.UserKeyFile() + ".pub",
                 "--hostpubsha256", pin,
                 "sftp://" + server.user() + "@127.0.0.1:" + std::to_string(server.port()) +
                     SftpHome(server) + "/"});
}

// The bytes of the names and attributes of the served directory's entries as the server sends
// them in its NAME replies (each name and long name with its length, and the attributes sshd
// sends: flags, size, uid and gid, permissions, times), listed by a session of its own.
std::size_t SftpEntryBytes(const qm::test::SshServer &server, const std::string &knownHosts,
                           std::size_t &entries) {
  qm::TSFTPSession session;
  qm::test::PrepareKeyLogin(session, server, knownHosts);
  session.Connect();
  constexpr std::size_t kAttributeBytes = 4 + 8 + 8 + 4 + 8;
  std::size_t bytes = 0;
  entries = 0;
  session.List(SftpHome(server), [&](qm::TSFTPEntry &&entry) {
    ++entries;
    bytes += 4 + entry.Name.size() + 4 + entry.LongName.size() + kAttributeBytes;
  });
  return bytes;
}

std::unique_ptr<qm::TFTPClient> LoggedIn(const std::string &host) {
  auto client = std::make_unique<qm::TFTPClient>();
  client->SetHost(host);
  client->SetUsername(qm::test::kAnonymousUser);
  client->SetPassword(qm::test::kAnonymousPassword);
  client->Connect();
  return client;
}

// The lines of a server's root as the worker receives them, and their bytes.
std::vector<std::string> RootListing(const qm::test::VsftpdServer &server, std::size_t &bytes) {
  auto client = LoggedIn(server.host());
  std::vector<std::string> lines;
  client->List(lines, "", true);
  bytes = client->LastTransferBytes();
  client->Quit();
  return lines;
}

// The split's time; orderMs gets the time of the two file lists' order the worker works out.
double SplitMs(const std::vector<std::string> &lines, double &orderMs) {
  std::atomic<bool> unixStructure{true};
  qm::TStringList dirNames, fileNames, fileDetails;
  const double splitMs = qm::bench::Milliseconds([&] {
    qm::FillListingNames(lines, '/', qm::ListingGlyphs{}, unixStructure, dirNames, fileNames,
                         fileDetails);
  });
  orderMs = qm::bench::Milliseconds([&] {
    if (qm::CollatedOrder(fileNames).size() + qm::CollatedOrder(fileDetails).size() !=
        2 * lines.size())
      throw std::runtime_error("the orders do not cover the lists");
  });
  return splitMs;
}

// BuildList of names the current node has no children for yet; the box's lines go first, as
// they point at the nodes.
double BuildListMs(qm::TINetDirBx &dirs, qm::TStringList &names) {
  dirs.Clear();
  dirs.CurrentDir()->FreeChildList();
  return qm::bench::Milliseconds([&] { dirs.BuildList(&names); });
}

double QListWidgetMs(const QStringList &names) {
  QListWidget widget;
  return qm::bench::Milliseconds([&] {
    widget.addItems(names);
    widget.sortItems();
  });
}

// Microseconds per exact search of the last child's path below a node with `children`.
double ExactSearchUs(int children) {
  qm::TDirRecObj *top = nullptr;
  qm::TDirRecObj *parent = new qm::TDirRecObj("/pub/big", top);
  for (const std::string &name : EntryNames(children, false)) {
    qm::TDirRecObj *anchor = parent;
    new qm::TDirRecObj(parent->ChildPath(name), anchor);
  }
  std::string wanted = parent->Path();
  for (const qm::TDirRecObj *child = parent->Child(); child; child = child->Next())
    wanted = child->Path();
  constexpr int kSearches = 200;
  const double ms = qm::bench::Milliseconds([&] {
    for (int i = 0; i < kSearches; ++i)
      if (!top->FindFullNameDownLevel(wanted))
        throw std::runtime_error("exact search missed " + wanted);
  });
  delete top;
  return ms * 1000 / kSearches;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintHeader() {
  std::printf("%-62s %10s %10s %8s %8s\n", "step", "ours", "beside", "ratio", "target");
}

void PrintRow(const char *step, double ours, double beside, double ratio, const char *target) {
  std::printf("%-62s %10.2f %10.2f %8.3f %8s\n", step, ours, beside, ratio, target);
}

// The resident peak's growth over the first open, the process's first listing, and the largest
// over all opens, beside the bytes they are held against.
void PrintPeakGrowth(const std::vector<double> &growths, const char *against, double bytes) {
  const std::string unit = std::string(" (MB) / ") + against + " (MB)";
  const double largest = *std::max_element(growths.begin(), growths.end());
  PrintRow(("peak growth, first open" + unit).c_str(), growths.front() / 1e6, bytes / 1e6,
           growths.front() / bytes, "<= 4");
  PrintRow(("peak growth, largest open" + unit).c_str(), largest / 1e6, bytes / 1e6,
           largest / bytes, "<= 4");
}

// Each round's figure over the same round's anchor.
std::vector<double> RoundRatios(const std::vector<double> &ours,
                                const std::vector<double> &anchor) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i)
    ratios.push_back(ours[i] / anchor[i]);
  return ratios;
}

int SftpMode(int rounds) {
  std::fprintf(stderr, "filling the server...\n");
  qm::test::SshServer server;
  qm::test::TempDir local("qm-largedir-sftp");
  const std::string knownHosts = local.path() + "/known_hosts";
  std::ofstream(knownHosts) << server.KnownHostsLine() << "\n";
  for (const std::string &name : EntryNames(kEntries, true))
    server.WriteFile(name);
  const BoxSetup setup = SftpBox(server, knownHosts);
  const double residentBefore = double(qm::bench::ResidentBytes());
  double peakResident = residentBefore;
  std::map<std::string, std::vector<double>> figures;
  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    const bool curlFirst = round % 2 == 1;
    if (curlFirst)
      figures["curl"].push_back(CurlSftpListMs(server));
    const Open files = OpenDirectory(setup, kEntries);
    if (!curlFirst)
      figures["curl"].push_back(CurlSftpListMs(server));
    figures["update"].push_back(files.Ms);
    figures["stall"].push_back(files.LongestStallMs);
    figures["held"].push_back(files.HeldBytes);
    figures["held details"].push_back(files.HeldDetailsBytes);
    figures["peak growth"].push_back(files.PeakGrowthBytes);
    const Open details = OpenDirectory(setup, kEntries, true);
    peakResident = std::max({peakResident, files.PeakResident, details.PeakResident});
    figures["update details"].push_back(details.Ms);
    figures["stall details"].push_back(details.LongestStallMs);
    figures["peak growth"].push_back(details.PeakGrowthBytes);
  }
  const double peakGrowth = peakResident - residentBefore;
  // Listed only now, so that its own peak does not hide the opens'.
  std::size_t listed = 0;
  const std::size_t entryBytes = SftpEntryBytes(server, knownHosts, listed);
  if (listed != std::size_t(kEntries))
    throw std::runtime_error("the session listed " + std::to_string(listed) + " entries");

  const auto median = [&](const char *key) { return Median(figures[key]); };
  std::printf("SFTP, %d rounds, medians; %d entries; names and attributes %zu bytes\n", rounds,
              kEntries, entryBytes);
  PrintHeader();
  PrintRow("Update to painted (ms) / curl sftp:// (ms)", median("update"), median("curl"),
           Median(RoundRatios(figures["update"], figures["curl"])), "<= 1.1");
  PrintRow("Update to painted as details (ms) / curl sftp:// (ms)", median("update details"),
           median("curl"), Median(RoundRatios(figures["update details"], figures["curl"])),
           "<= 1.1");
  std::printf("(the ratio is the median of each round's open beside its own curl)\n");
  PrintRow("longest stall, 100,000 files (ms)", median("stall"), 16, median("stall") / 16, "<= 1");
  PrintRow("longest stall, 100,000 files as details (ms)", median("stall details"), 16,
           median("stall details") / 16, "<= 1");
  const double bytes = double(entryBytes);
  PrintRow("memory held, names (MB) / names and attributes (MB)", median("held") / 1e6, bytes / 1e6,
           median("held") / bytes, "<= 4");
  PrintRow("memory held, details (MB) / names and attributes (MB)", median("held details") / 1e6,
           bytes / 1e6, median("held details") / bytes, "<= 4");
  PrintPeakGrowth(figures["peak growth"], "names and attributes", bytes);
  PrintRow("peak growth, all rounds (MB) / names and attributes (MB)", peakGrowth / 1e6,
           bytes / 1e6, peakGrowth / bytes, "<= 4");
  std::printf("(all rounds: the opens' and switches' peaks beside the resident size before the "
              "first round's boxes were made)\n");
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bool sftp = argc > 1 && std::string(argv[1]) == "sftp";
  const int roundsArgument = sftp ? 2 : 1;
  const int rounds =
      argc > roundsArgument ? std::max(1, std::atoi(argv[roundsArgument])) : (sftp ? 5 : 11);
  try {
    if (sftp)
      return SftpMode(rounds);
    std::fprintf(stderr, "filling the servers...\n");
    qm::test::VsftpdServer fileServer;
    for (const std::string &name : EntryNames(kEntries, true))
      fileServer.WriteFile(name);
    qm::test::VsftpdServer dirServer;
    const std::vector<std::string> subdirectories = EntryNames(kEntries, false);
    for (const std::string &name : subdirectories)
      dirServer.MakeDir(name);
    std::size_t listingBytes = 0;
    const std::vector<std::string> lines = RootListing(fileServer, listingBytes);

    qm::test::ScriptedFtpServer canned;
    canned.SetListing(qm::bench::CannedListing(kEntries));
    auto cannedClient = LoggedIn(canned.host());
    auto plain = qm::Socket::Connect(qm::Resolve({"127.0.0.1", canned.port()}).front(),
                                     std::chrono::seconds(10));
    qm::bench::ReadReply(*plain, "220");

    qm::TStringList subdirectoryNames;
    QStringList subdirectoryTexts;
    for (const std::string &name : subdirectories) {
      subdirectoryNames.Add(name);
      subdirectoryTexts.push_back(QString::fromStdString(name));
    }

    std::map<std::string, std::vector<double>> figures;
    for (int round = 0; round < rounds; ++round) {
      std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
      // Alternate who goes first, so that neither always meets a warmer server.
      const bool curlFirst = round % 2 == 1;
      if (curlFirst)
        figures["curl"].push_back(CurlListMs(fileServer.port()));
      const Open files = OpenDirectory(FtpBox(fileServer), kEntries);
      if (!curlFirst)
        figures["curl"].push_back(CurlListMs(fileServer.port()));
      figures["update"].push_back(files.Ms);
      figures["stall"].push_back(files.LongestStallMs);
      figures["held"].push_back(files.HeldBytes);
      figures["held details"].push_back(files.HeldDetailsBytes);
      figures["peak growth"].push_back(files.PeakGrowthBytes);

      // The same open shown as details, beside the same round's curl.
      const Open details = OpenDirectory(FtpBox(fileServer), kEntries, true);
      figures["update details"].push_back(details.Ms);
      figures["stall details"].push_back(details.LongestStallMs);
      figures["peak growth"].push_back(details.PeakGrowthBytes);

      figures["stall subdirectories"].push_back(
          OpenDirectory(FtpBox(dirServer), kEntries).LongestStallMs);

      double orderMs = 0;
      figures["split"].push_back(SplitMs(lines, orderMs));
      figures["order"].push_back(orderMs);

      std::vector<std::string> received;
      Clock::time_point start = Clock::now();
      cannedClient->List(received, "", true);
      figures["client"].push_back(MillisecondsSince(start));
      start = Clock::now();
      if (qm::bench::PlainList(*plain) != cannedClient->LastTransferBytes())
        throw std::runtime_error("the two reads did not get the same listing");
      figures["plain"].push_back(MillisecondsSince(start));

      figures["exact 100000"].push_back(ExactSearchUs(kEntries));
      figures["exact 1000"].push_back(ExactSearchUs(1000));
    }

    // BuildList needs a box that shows the directory of subdirectories.
    {
      qm::TComponent form;
      auto *dirs = new qm::TINetDirBx(&form);
      dirs->SetHost(dirServer.host());
      dirs->Update();
      if (!RunUntil(
              [&] { return dirs->Count() > kEntries && dirs->FTPThread()->PendingCount() == 0; }))
        throw std::runtime_error("the directory of subdirectories did not show");
      for (int round = 0; round < rounds; ++round) {
        figures["build list"].push_back(BuildListMs(*dirs, subdirectoryNames));
        figures["qlistwidget"].push_back(QListWidgetMs(subdirectoryTexts));
      }
    }

    const auto median = [&](const char *key) { return Median(figures[key]); };
    std::printf("%d rounds, medians; %d entries; listing %zu bytes\n", rounds, kEntries,
                listingBytes);
    PrintHeader();
    const auto row = PrintRow;
    row("Update to painted (ms) / curl LIST (ms)", median("update"), median("curl"),
        median("update") / median("curl"), "<= 1.1");
    // Each round's open beside the curl next to it: on a machine whose speed drifts, the pairs
    // tell what the medians of the two columns can blur.
    const std::vector<double> pairs = RoundRatios(figures["update"], figures["curl"]);
    std::printf("(the same, each round beside its own curl: median %.3f, from %.3f to %.3f)\n",
                Median(pairs), *std::min_element(pairs.begin(), pairs.end()),
                *std::max_element(pairs.begin(), pairs.end()));
    const std::vector<double> detailsPairs =
        RoundRatios(figures["update details"], figures["curl"]);
    row("Update to painted as details (ms) / curl LIST (ms)", median("update details"),
        median("curl"), Median(detailsPairs), "<= 1.1");
    std::printf("(the ratio is the median of each round's open beside its own curl)\n");
    row("longest stall, 100,000 files (ms)", median("stall"), 16, median("stall") / 16, "<= 1");
    row("longest stall, 100,000 files as details (ms)", median("stall details"), 16,
        median("stall details") / 16, "<= 0.5");
    row("longest stall, 100,000 subdirectories (ms)", median("stall subdirectories"), 16,
        median("stall subdirectories") / 16, "<= 1");
    row("memory held, names (MB) / listing (MB)", median("held") / 1e6, double(listingBytes) / 1e6,
        median("held") / double(listingBytes), "<= 4");
    row("memory held, details (MB) / listing (MB)", median("held details") / 1e6,
        double(listingBytes) / 1e6, median("held details") / double(listingBytes), "<= 4");
    PrintPeakGrowth(figures["peak growth"], "listing", double(listingBytes));
    const double linesPerSecond = double(lines.size()) / (median("split") / 1000);
    row("split of the listing (M lines/s) / 3 M lines/s", linesPerSecond / 1e6, 3,
        linesPerSecond / 3e6, ">= 1");
    std::printf("(the worker's order of both file lists for the box, in that time: %.2f ms)\n",
                median("order"));
    row("client on a canned listing (ms) / plain socket read (ms)", median("client"),
        median("plain"), median("client") / median("plain"), "<= 1.5");
    row("BuildList, 100,000 new (ms) / QListWidget add + sort (ms)", median("build list"),
        median("qlistwidget"), median("build list") / median("qlistwidget"), "<= 0.35");
    row("exact search among 100,000 (us) / among 1,000 (us)", median("exact 100000"),
        median("exact 1000"), median("exact 100000") / median("exact 1000"), "~ 1");
  } catch (const std::exception &error) {
    std::fprintf(stderr, "largedir_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
