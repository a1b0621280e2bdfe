// Destroying a directory box never waits for its server: whatever the server holds back, the
// worker's waits are cut short and the worker is joined at once.
#include "dirbox/netdirbox.h"
#include "fixtures/holdups.h"
#include "support/pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qm {
namespace {

using namespace std::chrono_literals;

class TeardownTest : public testing::TestWithParam<test::HoldupCase> {};

TEST_P(TeardownTest, DestroyingTheBoxDoesNotWaitForTheServer) {
  test::ScriptedFtpServer server;
  const auto held = test::ScriptHoldup(server, GetParam().Kind);
  auto box = std::make_unique<TINetDirBx>();
  box->OnReportFTPErrors = [](const std::string &) {};
  box->SetHost(server.host());
  box->SetUser("user");
  box->SetPassword("secret");
  box->Update();
  ASSERT_TRUE(test::PumpUntil(held));
  const auto start = std::chrono::steady_clock::now();
  box.reset();
  // Generous, to catch a wait for the server; bench/ measures the real figure.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

INSTANTIATE_TEST_SUITE_P(Holdups, TeardownTest, testing::ValuesIn(test::kHoldups),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
} // namespace qm
