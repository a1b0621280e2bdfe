#include "dirbox/netdirbox.h"
#include "ftpworker/dirthread.h"
#include "platform/cursor.h"
#include "platform/debug.h"
#include "platform/exception.h"
#include "support/pump.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace qm {
namespace {

using test::PumpFor;
using test::PumpUntil;

// A listing request whose callback runs the given code (on the user-interface thread).
TFTPCompActionList *ListRequest(std::function<void()> onReturn) {
  auto *request = new TFTPCompActionList(TFTPActions::taList);
  request->FOnReturn = [onReturn = std::move(onReturn)](TStringList &) { onReturn(); };
  return request;
}

// Each test's box is linked to its worker by a change of server with an empty host, which
// queues nothing.
class DirThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    box = std::make_unique<TINetDirBx>();
    TFTPServerRecord noServer;
    box->LaunchChangeServer(noServer);
    box->OnReportFTPErrors = [this](const std::string &text) { reports.push_back(text); };
    box->OnChange = [this](TObject *) { ++changes; };
    worker = box->FTPThread();
  }
  int ReportsOf(const std::string &text) const {
    return int(std::count(reports.begin(), reports.end(), text));
  }

  std::unique_ptr<TINetDirBx> box;
  TFTPDirThread *worker = nullptr;
  std::vector<std::string> reports;
  int changes = 0;
};

TEST_F(DirThreadTest, RequestsRunInPushOrderAndTheFirstPushStartsTheWorker) {
  EXPECT_FALSE(worker->Started());
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    worker->PushList(ListRequest([&order, i] { order.push_back(i); }));
  worker->PushList(nullptr);
  EXPECT_TRUE(worker->Started());
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(DirThreadTest, FailedListingIsReportedAndTheCallbackStillRuns) {
  bool called = false;
  worker->PushList(ListRequest([&] { called = true; }));
  ASSERT_TRUE(PumpUntil([&] { return called; }));
  ASSERT_EQ(reports.size(), 1u); // the client is not connected
  EXPECT_EQ(worker->ResultList()->Count(), 0);
}

TEST_F(DirThreadTest, ChangeOfServerDiscardsTheWaitingRequestsButNotTheRunningOne) {
  int discardedRan = 0;
  bool firstDone = false;
  int pendingAfterChange = -1;
  worker->PushList(ListRequest([&] {
    for (int i = 0; i < 3; ++i)
      worker->PushList(ListRequest([&] { ++discardedRan; }));
    worker->PushList(new TFTPCompActionList(TFTPActions::taChangeServer));
    pendingAfterChange = worker->PendingCount();
    firstDone = true;
  }));
  ASSERT_TRUE(PumpUntil([&] { return firstDone && worker->PendingCount() == 0; }));
  EXPECT_EQ(pendingAfterChange, 1);
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(discardedRan, 0);
}

TEST_F(DirThreadTest, EscapedFailureIsReportedOnceAndDropsTheQueue) {
  int droppedRan = 0;
  worker->PushList(ListRequest([&] {
    worker->PushList(ListRequest([&] { ++droppedRan; }));
    worker->PushList(ListRequest([&] { ++droppedRan; }));
    throw Exception("callback failed");
  }));
  ASSERT_TRUE(PumpUntil([&] { return ReportsOf("callback failed") == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return worker->PendingCount() == 0; }));
  bool laterRan = false;
  worker->PushList(ListRequest([&] { laterRan = true; }));
  ASSERT_TRUE(PumpUntil([&] { return laterRan; }));
  EXPECT_EQ(droppedRan, 0);
  EXPECT_EQ(ReportsOf("callback failed"), 1);
}

TEST_F(DirThreadTest, NestedBusySectionsShowOneHourglassAndPublishOnce) {
  box->SetCursor(crDefault);
  worker->BusyCursorAndDisable();
  EXPECT_EQ(box->Cursor(), crHourGlass);
  box->SetCursor(crDefault); // an inner section must not save and restore this
  worker->BusyCursorAndDisable();
  worker->BusyCursorAndDisable();
  EXPECT_EQ(worker->BusyCount(), 3);
  worker->RecoverValues();
  worker->RecoverValues();
  EXPECT_EQ(changes, 0);
  worker->RecoverValues();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(worker->BusyCount(), 0);
  EXPECT_EQ(box->Cursor(), crDefault);
}

TEST_F(DirThreadTest, SectionLeftOpenByARequestIsClosedAfterIt) {
  box->SetCursor(crDefault);
  worker->PushList(ListRequest([&] { worker->BusyCursorAndDisable(); }));
  ASSERT_TRUE(PumpUntil([&] { return changes == 1; }));
  EXPECT_EQ(worker->BusyCount(), 0);
  EXPECT_EQ(box->Cursor(), crDefault);
}

TEST(DirThreadWithoutBox, HandOversAssertNoDirObject) {
  TFTPDirThread worker;
  DebugOutputCapture debug;
  worker.BusyCursorAndDisable();
  EXPECT_TRUE(debug.Contains("No Dir Object"));
  EXPECT_EQ(worker.BusyCount(), 1);
  try {
    worker.RecoverValues();
    FAIL() << "the recover hand-over must raise without a box";
  } catch (const Exception &error) {
    EXPECT_STREQ(error.what(), "No Dir Object");
  }
  EXPECT_EQ(worker.BusyCount(), 0);
  bool reported = false;
  auto previous = Application->SetMessageBoxHandler([&](const std::string &, const std::string &) {
    reported = true;
    return 0;
  });
  worker.ReportFTPErrors("nobody hears this");
  Application->SetMessageBoxHandler(previous);
  EXPECT_FALSE(reported);
}

TEST(DirThreadReports, WithoutAHandlerAMessageBoxShowsTheError) {
  TINetDirBx box;
  box.LaunchChangeServer(TFTPServerRecord{});
  std::string shown;
  auto previous =
      Application->SetMessageBoxHandler([&](const std::string &text, const std::string &) {
        shown = text;
        return 0;
      });
  box.FTPThread()->ReportFTPErrors("550 No such file");
  Application->SetMessageBoxHandler(previous);
  EXPECT_EQ(shown, "FTP Error: 550 No such file");
}

TEST_F(DirThreadTest, PushesRacingTheWorkersSleepAreNeverLost) {
  // Pushes land at random moments around the worker's pause and its going to sleep.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> gap(0, 140);
  int done = 0;
  constexpr int kRequests = 25;
  for (int i = 0; i < kRequests; ++i) {
    worker->PushList(ListRequest([&] { ++done; }));
    PumpFor(std::chrono::milliseconds(gap(random)));
  }
  ASSERT_TRUE(PumpUntil([&] { return done == kRequests; }));
}

TEST(DirThreadTeardown, BoxDestroyedWhileItsWorkerWaitsForAHandOver) {
  for (int round = 0; round < 5; ++round) {
    auto box = std::make_unique<TINetDirBx>();
    box->LaunchChangeServer(TFTPServerRecord{});
    int called = 0;
    for (int i = 0; i < 3; ++i)
      box->FTPThread()->PushList(ListRequest([&] { ++called; }));
    // No pumping: the worker soon sits in a hand-over nobody runs until the teardown waits.
    // Its failed listings have no handler to go to, yet the teardown shows no message box.
    Sleep(unsigned(round * 20));
    box.reset();
    EXPECT_LE(called, 3);
  }
}

TEST(DirThreadServer, ServerDetailsAreNeverReadHalfWritten) {
  TFTPDirThread worker;
  const TFTPServerRecord first{"anonymous", "127.0.0.1:2121", "", "guest@example.org"};
  const TFTPServerRecord second{"writer", "[::1]:2122", "/home/writer", "secret"};
  worker.SetServer(first);
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      const TFTPServerRecord seen = worker.Server();
      if (!(seen == first) && !(seen == second))
        ++torn;
    }
  });
  for (int i = 0; i < 20000; ++i)
    worker.SetServer(i % 2 ? first : second);
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

} // namespace
} // namespace qm
