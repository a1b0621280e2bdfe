// ftpbrowse's start to its first listing painted, beside a bare Qt window's start to its first
// paint and curl's whole run listing the same directory, in the same rounds (who goes first
// turning from round to round), on loopback against vsftpd. Both windows are timed from the
// start of their process to the line they print just before they take their picture
// (ftpbrowse's --screenshot mode, which takes it once the first listing is shown and painted),
// so that encoding the pictures counts for neither. The ratio is the median of the rounds' own
// ratios of ftpbrowse's time to the bare window's plus curl's. Given another build of
// ftpbrowse (the code before a change), it runs in the same rounds too, and its figures and
// this build's ratio to it are printed beside.
//
//   startup_bench [rounds] [other-ftpbrowse]    (11 rounds unless given; as root, as vsftpd needs)
#include "fixtures/tempdir.h"
#include "fixtures/vsftpdserver.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the program to its end; the milliseconds from its start to the first line on its
// standard output that holds `mark` (to its end for an empty mark).
double MillisecondsTo(const std::vector<std::string> &arguments, const std::string &mark) {
  std::vector<char *> argv;
  for (const std::string &argument : arguments)
    argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipe");
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(output[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(output[1]);
  std::string seen;
  double marked = -1;
  char buffer[4096];
  for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) {
    seen.append(buffer, static_cast<std::size_t>(count));
    if (marked < 0 && !mark.empty() && seen.find(mark) != std::string::npos)
      marked = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  ::close(output[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    throw std::runtime_error(arguments[0] + " failed: " + seen);
  if (mark.empty())
    marked = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (marked < 0)
    throw std::runtime_error(arguments[0] + " never said \"" + mark + "\": " + seen);
  return marked;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  const std::string other = argc > 2 ? argv[2] : "";
  try {
    qm::test::VsftpdServer server;
    for (int index = 0; index < 20; ++index)
      server.WriteFile("file-" + std::to_string(index) + ".txt", "x");
    server.MakeDir("pub");
    const qm::test::TempDir scratch("qm-startup-bench");
    const std::string picture = scratch.path() + "/window.png";
    const std::string url = "ftp://127.0.0.1:" + std::to_string(server.port()) + "/";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::unsetenv("FTPBROWSE_PASSWORD"); // anonymous needs none
    // The browser keeps its sites in the configuration directory: a fresh one, not the user's.
    ::setenv("XDG_CONFIG_HOME", scratch.path().c_str(), 1);

    const auto browse = [&](const std::string &program) {
      return MillisecondsTo({program, "--screenshot", picture, url}, "ftpbrowse: ");
    };
    std::vector<double> browser, bare, curl, ratios, otherBrowser, otherRatios, toOther;
    std::vector<std::function<void()>> runs{
        [&] { browser.push_back(browse(FTPBROWSE_PROGRAM)); },
        [&] {
          bare.push_back(MillisecondsTo({BAREWINDOW_PROGRAM, picture}, "barewindow: painted"));
        },
        [&] {
          curl.push_back(MillisecondsTo({"/usr/bin/curl", "-s", "-S", "-o", "/dev/null", url}, ""));
        }};
    if (!other.empty())
      runs.push_back([&] { otherBrowser.push_back(browse(other)); });
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t turn = 0; turn < runs.size(); ++turn)
        runs[(turn + static_cast<std::size_t>(round)) % runs.size()]();
      ratios.push_back(browser.back() / (bare.back() + curl.back()));
      std::printf("round %d: ftpbrowse %.1f ms, bare window %.1f ms, curl %.1f ms", round + 1,
                  browser.back(), bare.back(), curl.back());
      if (!other.empty()) {
        otherRatios.push_back(otherBrowser.back() / (bare.back() + curl.back()));
        toOther.push_back(browser.back() / otherBrowser.back());
        std::printf(", other ftpbrowse %.1f ms", otherBrowser.back());
      }
      std::printf("\n");
    }
    std::printf("\n%-58s %8s %8s %6s %s\n", "median of rounds", "ours", "beside", "ratio", "goal");
    std::printf("%-58s %8.1f %8.1f %6.2f %s\n",
                "ftpbrowse to first listing (ms) / bare window + curl (ms)", Median(browser),
                Median(bare) + Median(curl), Median(ratios), "<= 1.3");
    std::printf("%-58s %8.1f %8.1f\n", "  bare window to first paint (ms), curl's run (ms)",
                Median(bare), Median(curl));
    if (!other.empty()) {
      std::printf("%-58s %8.1f %8.1f %6.2f\n", "other ftpbrowse (ms) / bare window + curl (ms)",
                  Median(otherBrowser), Median(bare) + Median(curl), Median(otherRatios));
      std::printf("%-58s %8.1f %8.1f %6.2f\n", "ftpbrowse (ms) / other ftpbrowse (ms)",
                  Median(browser), Median(otherBrowser), Median(toOther));
    }
  } catch (const std::exception &error) {
    std::fprintf(stderr, "startup_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
