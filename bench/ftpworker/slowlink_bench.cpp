// The directory box on a slow link: walks 1, 5 and 10 levels down and the open of a directory of
// 10,000 files, over a link delayed to 20 and 100 ms round trips (a delaying relay in front of
// vsftpd), with the step-by-step walk and the direct walk, beside curl's one-CWD mode in the
// same run. One line per measurement: medians in milliseconds, the commands the box sent, the
// round trips the direct walk's time makes, and curl's time from its login (the 230 reply) to
// the end of the listing (its 226), and in all. First at each round trip, the open of the login
// directory: a new box's login to its first listing beside curl's whole run.
//
//   slowlink_bench [repetitions] [login]  (3 unless given; login: only the open of the login
//                                          directory)
#include "delayedlink.h"

#include "dirbox/netdirbox.h"
#include "fixtures/process.h"
#include "fixtures/realserver.h"
#include "fixtures/tempdir.h"
#include "fixtures/vsftpdserver.h"
#include "ftpworker/dirthread.h"
#include "platform/component.h"
#include "support/pump.h"

#include "support/timing.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

constexpr int kManyFiles = 10'000;
constexpr int kDepths[] = {1, 5, 10};
constexpr int kRoundTripsMs[] = {20, 100};

std::string DeepPath(int levels) {
  std::string path = "/deep";
  for (int level = 1; level <= levels; ++level)
    path += (level < 10 ? "/l0" : "/l") + std::to_string(level);
  return path;
}

void MakeTree(const qm::test::RealFtpServer &server) {
  for (int level = 0; level <= 10; ++level)
    server.MakeDir(DeepPath(level).substr(1));
  server.MakeDir("many");
  char name[32];
  for (int index = 0; index < kManyFiles; ++index) {
    std::snprintf(name, sizeof name, "many/file-%05d.txt", index);
    server.WriteFile(name);
  }
}

// A directory box logged in anonymously through the link, walking in one mode.
class Walker {
public:
  Walker(std::uint16_t port, bool direct) : FBox(new qm::TINetDirBx(&FForm)) {
    FBox->FTPThread()->SetTraceEnabled(true);
    FBox->SetHost("127.0.0.1:" + std::to_string(port));
    FBox->SetUser(qm::test::kAnonymousUser);
    FBox->SetPassword(qm::test::kAnonymousPassword);
    FBox->SetDirectWalk(direct);
    Publish([&] { FBox->Update(); });
    if (!FBox->FTPThread()->Connected())
      throw std::runtime_error("the box did not log in through the link");
  }

  // Goes to `from` and waits there untimed: the worker rests 100 ms after each request.
  void Prepare(const std::string &from) {
    Publish([&] { FBox->SetDirectory(from); });
    qm::test::PumpFor(milliseconds(150));
    FMark = FBox->FTPThread()->Trace().size();
  }
  // The walk to `to`, from its request to its publication.
  void WalkTo(const std::string &to) {
    Publish([&] { FBox->SetDirectory(to); });
  }
  // The commands sent since Prepare.
  std::size_t Commands() const { return CommandsSince(FMark); }
  // The commands sent since the box was made, its login's among them.
  std::size_t CommandsSinceStart() const { return CommandsSince(0); }

private:
  std::size_t CommandsSince(std::size_t mark) const {
    const std::vector<std::string> trace = FBox->FTPThread()->Trace();
    std::size_t commands = 0;
    for (std::size_t line = mark; line < trace.size(); ++line)
      commands += trace[line].starts_with("> ");
    return commands;
  }
  // Runs the action and Qt's event loop until the publication that ends its request, as an
  // application waits: the worker's hand-overs wake the loop, so none waits for a poll.
  void Publish(const std::function<void()> &action) {
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] { loop.exit(1); });
    FBox->OnChange = [&](qm::TObject *) {
      if (FBox->FTPThread()->PendingCount() == 0)
        loop.exit(0);
    };
    action();
    bound.start(milliseconds(60'000));
    const int failed = loop.exec();
    FBox->OnChange = nullptr;
    if (failed)
      throw std::runtime_error("no publication within a minute");
  }

  qm::TComponent FForm;
  qm::TINetDirBx *FBox;
  std::size_t FMark = 0;
};

// Seconds of the day of a trace line's time stamp ("14:02:07.123456 <= Recv header, ...").
double StampSeconds(const std::string &line) {
  int hours = 0, minutes = 0;
  double seconds = 0;
  if (std::sscanf(line.c_str(), "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
    throw std::runtime_error("no time stamp in curl's trace: " + line);
  return hours * 3600.0 + minutes * 60.0 + seconds;
}

struct CurlTime {
  double afterLoginMs = 0;
  double totalMs = 0;
};

// curl lists the directory with one CWD to its full path; its trace dates each reply.
CurlTime CurlList(std::uint16_t port, const std::string &directory) {
  const qm::test::TempDir scratch("qm-curl");
  const std::string trace = scratch.path() + "/trace";
  const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + directory + "/";
  CurlTime time;
  time.totalMs = qm::bench::Milliseconds([&] {
    if (qm::test::RunToEnd({"/usr/bin/curl", "-s", "-S", "--ftp-method", "singlecwd", "-o",
                            "/dev/null", "--trace-ascii", trace, "--trace-time", url}) != 0)
      throw std::runtime_error("curl failed on " + url);
  });
  std::ifstream lines(trace);
  double headerStamp = 0, loggedIn = 0, listed = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<= Recv header") != std::string::npos)
      headerStamp = StampSeconds(line);
    else if (line.starts_with("0000: 230"))
      loggedIn = headerStamp;
    else if (line.starts_with("0000: 226"))
      listed = headerStamp;
  }
  if (loggedIn == 0 || listed == 0)
    throw std::runtime_error("curl's trace shows no login or no listing");
  time.afterLoginMs = (listed - loggedIn) * 1e3;
  return time;
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One measurement in both walks and with curl, printed as one line.
void Row(int roundTrip, const std::string &what, std::uint16_t port, const std::string &from,
         const std::string &to, int repetitions) {
  Walker steps(port, false);
  Walker direct(port, true);
  auto walk = [&](Walker &walker) {
    return qm::bench::Median(
        repetitions, [&] { walker.Prepare(from); }, [&] { walker.WalkTo(to); });
  };
  const double stepsMs = walk(steps);
  const double directMs = walk(direct);
  std::vector<double> curlAfterLogin, curlTotal;
  for (int round = 0; round < repetitions; ++round) {
    const CurlTime time = CurlList(port, to.substr(0, to.size() - 1));
    curlAfterLogin.push_back(time.afterLoginMs);
    curlTotal.push_back(time.totalMs);
  }
  std::printf("rtt_ms=%d %-10s steps_ms=%7.1f steps_cmds=%2zu direct_ms=%6.1f direct_cmds=%zu "
              "direct_rtts=%4.1f curl_after_login_ms=%6.1f curl_total_ms=%6.1f\n",
              roundTrip, what.c_str(), stepsMs, steps.Commands(), directMs, direct.Commands(),
              directMs / roundTrip, MedianOf(curlAfterLogin), MedianOf(curlTotal));
  std::fflush(stdout);
}

// The open of the login directory: a new box's login to its first publication, beside
// curl's whole run listing the same directory, in alternating rounds (who goes first turning);
// the ratio is the median of the rounds' own ratios.
void LoginRow(int roundTrip, std::uint16_t port, int repetitions) {
  std::vector<double> boxMs, curlMs, ratios;
  std::size_t commands = 0;
  for (int round = 0; round < repetitions; ++round) {
    double box = 0, curl = 0;
    const auto boxOpen = [&] {
      box = qm::bench::Milliseconds([&] {
        Walker walker(port, true);
        commands = walker.CommandsSinceStart();
      });
    };
    const auto curlOpen = [&] { curl = CurlList(port, "").totalMs; };
    if (round % 2 == 0) {
      boxOpen();
      curlOpen();
    } else {
      curlOpen();
      boxOpen();
    }
    boxMs.push_back(box);
    curlMs.push_back(curl);
    ratios.push_back(box / curl);
    qm::test::PumpFor(milliseconds(150)); // the box's teardown is done
  }
  std::printf("rtt_ms=%d %-10s box_ms=%7.1f box_cmds=%2zu curl_total_ms=%6.1f ratio=%5.2f\n",
              roundTrip, "login_open", MedianOf(boxMs), commands, MedianOf(curlMs),
              MedianOf(ratios));
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const bool loginOnly = argc > 2 && std::string(argv[2]) == "login";
  try {
    qm::test::VsftpdServer server;
    MakeTree(server);
    for (const int roundTrip : kRoundTripsMs) {
      qm::bench::DelayedLink link(server.port(), milliseconds(roundTrip));
      LoginRow(roundTrip, link.Port(), repetitions);
      if (loginOnly)
        continue;
      for (const int depth : kDepths)
        Row(roundTrip, "down_" + std::to_string(depth), link.Port(), "/deep/",
            DeepPath(depth) + "/", repetitions);
      Row(roundTrip, "open_10000", link.Port(), "/", "/many/", repetitions);
    }
  } catch (const std::exception &error) {
    std::cerr << "slowlink_bench: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
