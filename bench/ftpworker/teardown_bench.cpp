// The time to destroy a directory box while its server holds the worker up: a slow
// 100,000-entry listing, a server that never greets, a listing line every 20 s. Prints the
// median and the worst of the repetitions for each; the bound to meet is 200 ms.
//
//   teardown_bench [repetitions]
#include "dirbox/netdirbox.h"
#include "fixtures/holdups.h"
#include "support/pump.h"
#include "support/timing.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

double DestroyWhileHeld(qm::test::Holdup holdup) {
  qm::test::ScriptedFtpServer server;
  const auto held = qm::test::ScriptHoldup(server, holdup);
  auto box = std::make_unique<qm::TINetDirBx>();
  box->OnReportFTPErrors = [](const std::string &) {};
  box->SetHost(server.host());
  box->SetUser("user");
  box->SetPassword("secret");
  box->Update();
  if (!qm::test::PumpUntil(held)) {
    std::fprintf(stderr, "the server never held the box up\n");
    std::exit(1);
  }
  return qm::bench::Milliseconds([&] { box.reset(); });
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  for (const qm::test::HoldupCase &holdup : qm::test::kHoldups) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i)
      times.push_back(DestroyWhileHeld(holdup.Kind));
    std::sort(times.begin(), times.end());
    std::printf("%-14s destroy median %8.3f ms   worst %8.3f ms   (%d runs, bound 200 ms)\n",
                holdup.Name, times[times.size() / 2], times.back(), repetitions);
  }
  return 0;
}
