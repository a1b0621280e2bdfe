// The FTP client's cost on loopback:
// - a 100,000-entry listing from vsftpd, connect to the last line, beside curl fetching the same
//   listing in the same run (client_ms, curl_ms, ratio);
// - the same number of lines from the scripted server, whose own cost is next to nothing,
//   beside a plain socket read of the same bytes over the same commands (client_ms, plain_ms,
//   ratio);
// - the same vsftpd listing over explicit TLS (with the tests' CA file) beside the plain one,
//   in interleaved rounds of the same run (plain_median_ms, tls_median_ms, ratio);
// - one command round trip (NOOP, PWD) on vsftpd.
#include "ftpclient/errors.h"
#include "ftpclient/ftpclient.h"
#include "ftpclient/socket.h"

#include "fixtures/process.h"
#include "fixtures/realserver.h"
#include "fixtures/scriptedserver.h"
#include "fixtures/testcertificates.h"
#include "fixtures/vsftpdserver.h"
#include "support/plainlist.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 100'000;
constexpr char kBigDir[] = "big";

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string EntryName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "file-%06d.txt", index);
  return name;
}

// vsftpd with kEntries empty files in /big; made once per run. It offers TLS, which it demands
// of the writing user only: anonymous sessions may be plain or secured.
qm::test::VsftpdServer &BigServer() {
  static qm::test::VsftpdServer server(qm::test::ServerTLS::Explicit);
  static const bool filled = [] {
    server.MakeDir(kBigDir);
    for (int index = 0; index < kEntries; ++index)
      server.WriteFile(std::string(kBigDir) + "/" + EntryName(index));
    return true;
  }();
  (void)filled;
  return server;
}

// secured: explicit TLS, trusting the tests' certificate authority.
std::unique_ptr<qm::TFTPClient> Client(const std::string &host, bool secured = false) {
  auto client = std::make_unique<qm::TFTPClient>();
  client->SetHost(host);
  client->SetUsername(qm::test::kAnonymousUser);
  client->SetPassword(qm::test::kAnonymousPassword);
  if (secured) {
    qm::TFTPTLSSettings tls;
    tls.Mode = qm::TFTPTLSMode::Required;
    tls.CAFile = qm::test::ServerCertificates().CAFile;
    client->SetTLS(tls);
  }
  return client;
}

// Connect, log in, change into the directory, list it: the seconds to the last line.
double ClientListSeconds(const std::string &host, std::size_t &lines, bool secured = false) {
  const Clock::time_point start = Clock::now();
  auto client = Client(host, secured);
  client->Connect();
  client->ChangeDir(std::string("/") + kBigDir);
  std::vector<std::string> listing;
  client->List(listing, "", true);
  const double seconds = SecondsSince(start);
  client->Quit();
  lines = listing.size();
  return seconds;
}

// curl as a whole process: it logs in, changes into the directory and lists it.
double CurlListSeconds(std::uint16_t port) {
  const std::string url = "ftp://127.0.0.1:" + std::to_string(port) + "/" + kBigDir + "/";
  const Clock::time_point start = Clock::now();
  if (qm::test::RunToEnd({"/usr/bin/curl", "-s", "-S", "-o", "/dev/null", url}) != 0)
    throw std::runtime_error("curl failed on " + url);
  return SecondsSince(start);
}

// A server or client failure ends the benchmark with its message, not the whole run.
template <typename Body> void Guarded(benchmark::State &state, Body body) {
  try {
    body();
  } catch (const std::exception &error) {
    state.SkipWithError(error.what());
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Rounds {
  std::vector<double> Measured;
  std::vector<double> Reference;
};

// One of each per iteration, the seconds each returns; which goes first alternates, so that
// neither always meets a warmer server. The iteration's time is the measured one's.
Rounds Interleaved(benchmark::State &state, const std::function<double()> &measured,
                   const std::function<double()> &reference) {
  Rounds rounds;
  for (auto _ : state) {
    const bool referenceFirst = rounds.Measured.size() % 2 == 1;
    if (referenceFirst)
      rounds.Reference.push_back(reference());
    rounds.Measured.push_back(measured());
    if (!referenceFirst)
      rounds.Reference.push_back(reference());
    state.SetIterationTime(rounds.Measured.back());
  }
  return rounds;
}

// NAME_median_ms for both, and the ratio of the measured median to the reference's.
void ReportMedians(benchmark::State &state, const Rounds &rounds, const std::string &measured,
                   const std::string &reference) {
  state.counters[measured + "_median_ms"] = Median(rounds.Measured) * 1e3;
  state.counters[reference + "_median_ms"] = Median(rounds.Reference) * 1e3;
  state.counters["ratio"] = Median(rounds.Measured) / Median(rounds.Reference);
}

// The server's own time for the listing (about 0.5 s) varies by tens of percent from one
// round to the next; medians of interleaved rounds keep that noise out of the ratio.
void VsftpdList100kClientBesideCurl(benchmark::State &state) {
  Guarded(state, [&] {
    qm::test::VsftpdServer &server = BigServer();
    std::size_t lines = 0;
    ClientListSeconds(server.host(), lines); // warm the server's directory cache
    const Rounds rounds = Interleaved(
        state, [&] { return ClientListSeconds(server.host(), lines); },
        [&] { return CurlListSeconds(server.port()); });
    state.counters["lines"] = static_cast<double>(lines);
    ReportMedians(state, rounds, "client", "curl");
  });
}
BENCHMARK(VsftpdList100kClientBesideCurl)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void VsftpdList100kTLSBesidePlain(benchmark::State &state) {
  Guarded(state, [&] {
    qm::test::VsftpdServer &server = BigServer();
    std::size_t lines = 0;
    std::size_t securedLines = 0;
    ClientListSeconds(server.host(), lines); // warm the server's directory cache
    const Rounds rounds = Interleaved(
        state, [&] { return ClientListSeconds(server.host(), securedLines, true); },
        [&] { return ClientListSeconds(server.host(), lines); });
    if (securedLines != lines || lines != static_cast<std::size_t>(kEntries))
      state.SkipWithError("the two listings did not get the same lines");
    state.counters["lines"] = static_cast<double>(securedLines);
    ReportMedians(state, rounds, "tls", "plain");
  });
}
BENCHMARK(VsftpdList100kTLSBesidePlain)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The client hands each line to the worker's split as it arrives (client_ms), or collects the
// lines into strings (lines_ms); each beside a plain read of the same bytes, rounds interleaved.
// The *_cpu_ms counters are the reading thread's own processor time, which the scripted server's
// pace does not hide.
void ScriptedList100kClientBesidePlainRead(benchmark::State &state) {
  Guarded(state, [&] {
    qm::test::ScriptedFtpServer server;
    server.SetListing(qm::bench::CannedListing(kEntries));
    auto client = Client(server.host());
    client->Connect();
    auto plain = qm::Socket::Connect(qm::Resolve({"127.0.0.1", server.port()}).front(),
                                     std::chrono::seconds(10));
    qm::bench::ReadReply(*plain, "220");
    std::size_t handed = 0;
    std::vector<std::string> lines;
    double clientTotal = 0, linesTotal = 0, plainTotal = 0;
    double clientCpu = 0, linesCpu = 0, plainCpu = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
      Clock::time_point start = Clock::now();
      double cpu = ThreadCpuSeconds();
      handed = 0;
      client->List([&handed](std::string_view) { ++handed; }, "", true);
      const double clientTime = SecondsSince(start);
      clientCpu += ThreadCpuSeconds() - cpu;
      start = Clock::now();
      cpu = ThreadCpuSeconds();
      bytes = qm::bench::PlainList(*plain);
      plainTotal += SecondsSince(start);
      plainCpu += ThreadCpuSeconds() - cpu;
      start = Clock::now();
      cpu = ThreadCpuSeconds();
      client->List(lines, "", true);
      linesTotal += SecondsSince(start);
      linesCpu += ThreadCpuSeconds() - cpu;
      clientTotal += clientTime;
      state.SetIterationTime(clientTime);
    }
    if (bytes != client->LastTransferBytes() || handed != std::size_t(kEntries) ||
        lines.size() != std::size_t(kEntries))
      state.SkipWithError("the reads did not get the same listing");
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["client_ms"] = clientTotal / state.iterations() * 1e3;
    state.counters["lines_ms"] = linesTotal / state.iterations() * 1e3;
    state.counters["plain_ms"] = plainTotal / state.iterations() * 1e3;
    state.counters["ratio"] = clientTotal / plainTotal;
    state.counters["lines_ratio"] = linesTotal / plainTotal;
    state.counters["client_cpu_ms"] = clientCpu / state.iterations() * 1e3;
    state.counters["lines_cpu_ms"] = linesCpu / state.iterations() * 1e3;
    state.counters["plain_cpu_ms"] = plainCpu / state.iterations() * 1e3;
    state.counters["cpu_ratio"] = clientCpu / plainCpu;
  });
}
BENCHMARK(ScriptedList100kClientBesidePlainRead)
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

void VsftpdRoundTrip(benchmark::State &state, bool pwd) {
  Guarded(state, [&] {
    qm::test::VsftpdServer &server = BigServer();
    auto client = Client(server.host());
    client->Connect();
    for (auto _ : state) {
      if (pwd)
        benchmark::DoNotOptimize(client->RetrieveCurrentDir());
      else
        client->Noop();
    }
    client->Quit();
  });
}
BENCHMARK_CAPTURE(VsftpdRoundTrip, NOOP, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(VsftpdRoundTrip, PWD, true)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
