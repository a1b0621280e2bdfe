// The worker with a small stand-in for its view, built without any box: what a change of server
// hands over, in the order the hand-overs run, against a real server.
#include "dirtree/dirrecobj.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/workerview.h"
#include "platform/strings.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace qm {
namespace {

using test::PumpUntil;

// Notes every hand-over as one line, and what the publications carried.
class StandInView : public TWorkerView {
public:
  TWorkerGlyphs Glyphs() const override { return {}; }
  // The view has no busy object to offer, so it returns null and EndBusy has nothing to undo.
  TObject *BeginBusy() override {
    calls.push_back("BeginBusy");
    return nullptr;
  }
  void EndBusy() override { calls.push_back("EndBusy"); }
  // Keeps what the last publication carried, while calls keeps them all. The names are copied as
  // strings, and a null list leaves them empty.
  void Publish(const TFTPServerRecord &server, TDirRecObj *current, const std::string &path,
               TStringList *dirNames, bool) override {
    calls.push_back("Publish " + path);
    homeDir = server.HomeDir;
    shown = current;
    names.clear();
    for (int i = 0; dirNames && i < dirNames->Count(); ++i)
      names.push_back(dirNames->Strings(i));
  }
  void Published() override { calls.push_back("Published"); }
  // Like the queries below, this leaves no line in calls, so the sequences the tests compare do
  // not show it.
  bool StageRebuild(TDirRecObj *, std::chrono::steady_clock::time_point) override { return true; }
  TDirRecObj *ShownDir() const override { return shown; }
  // Drops the pointer, so that ShownDir() no longer hands out a node the worker asked to forget.
  // The view does not own the node.
  void ForgetShownDir(bool) override { shown = nullptr; }
  // The text goes to failures only, which keeps the expected calls free of the server's wording.
  void RecordFailure(const std::string &text, const TFTPFailure &failure) override {
    calls.push_back("RecordFailure");
    failures.push_back({text, failure.Kind});
  }
  // Noted with its text, so a comparison of calls also proves that nothing was reported.
  void ReportError(const std::string &text) override { calls.push_back("ReportError " + text); }
  bool ShowsConnectionFailure(const std::string &) const override { return false; }
  bool ConfirmReplace(const std::string &) override { return false; }
  TViewSelection Selection() const override { return {}; }
  void Reselect(const TViewSelection &, char) override {}

  std::vector<std::string> calls;
  std::string homeDir;
  TDirRecObj *shown = nullptr;
  std::vector<std::string> names;
  std::vector<std::pair<std::string, TFTPFailureKind>> failures;
};

class StandInViewTest : public testing::Test {
protected:
  void SetUp() override {
    server = test::StartServer(test::ServerKind::Pyftpd);
    server->MakeDir("pub");
    server->MakeDir("incoming");
    worker.SetView(&view);
  }
  // A change of server logged in with password; true once its publication has run.
  bool ChangeServer(const std::string &password) {
    worker.SetServer({test::kWriteUser, server->host(), "", password});
    worker.PushList(new TFTPCompActionList(TFTPActions::taChangeServer));
    // Hand-overs run while this thread pumps. Published comes last, also after a refused login, so
    // calls is complete once this returns true. calls is not cleared: a second change in the same
    // test would be taken as done at once.
    return PumpUntil(
        [&] { return std::count(view.calls.begin(), view.calls.end(), "Published") > 0; });
  }

  // Members are destroyed in reverse order, so the server still runs while the worker ends.
  std::unique_ptr<test::RealFtpServer> server;
  StandInView view; // outlives the worker, as the box does
  TFTPDirThread worker;
};

TEST_F(StandInViewTest, AChangeOfServerPublishesTheLoginDirectoryInsideOneBusySection) {
  ASSERT_TRUE(ChangeServer(test::kWritePassword));
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"BeginBusy", "Publish /", "EndBusy", "Published"}));
  EXPECT_EQ(view.homeDir, "/");
  ASSERT_NE(view.shown, nullptr);
  EXPECT_EQ(view.shown->Path(), "/");
  // Sorted first, since the order of the names is the server's.
  std::sort(view.names.begin(), view.names.end());
  EXPECT_EQ(view.names, (std::vector<std::string>{"incoming", "pub"}));
  EXPECT_TRUE(view.failures.empty());
}

TEST_F(StandInViewTest, AChangeOfServerLogsInBeforeTheUserInterfaceThreadTakesAHandOver) {
  // Tracing must be on before the request is pushed, or the PWD waited for below could be missed.
  worker.SetTraceEnabled(true);
  // Not through ChangeServer(), which pumps and would let the hand-overs run.
  worker.SetServer({test::kWriteUser, server->host(), "", test::kWritePassword});
  worker.PushList(new TFTPCompActionList(TFTPActions::taChangeServer));
  // No hand-over runs here until the login has sent its PWD (as while the window builds).
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto pwdSent = [&] {
    const std::vector<std::string> trace = worker.Trace();
    return std::any_of(trace.begin(), trace.end(),
                       [](const std::string &line) { return line == "> PWD"; });
  };
  // Sleeps instead of pumping, for the same reason. The bound ends the loop if the login hangs,
  // and the ASSERT after it then fails.
  while (!pwdSent() && std::chrono::steady_clock::now() < bound)
    Sleep(1);
  ASSERT_TRUE(pwdSent());
  // The login has come as far as PWD, yet even BeginBusy still waits for this thread to pump.
  EXPECT_TRUE(view.calls.empty());
  ASSERT_TRUE(
      PumpUntil([&] { return std::count(view.calls.begin(), view.calls.end(), "Published") > 0; }));
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"BeginBusy", "Publish /", "EndBusy", "Published"}));
}

TEST_F(StandInViewTest, ARefusedLoginIsRecordedWithItsKindAndShownToNobody) {
  ASSERT_TRUE(ChangeServer("wrong"));
  ASSERT_EQ(view.failures.size(), 1u);
  EXPECT_EQ(view.failures[0].second, TFTPFailureKind::LoginRefused);
  // "Publish " ends in a blank because the path is empty: there is no directory to show. No
  // ReportError line appears, so the failure is recorded without being shown.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"BeginBusy", "RecordFailure", "Publish ",
                                                  "EndBusy", "Published"}));
  EXPECT_EQ(view.shown, nullptr);
}

} // namespace
} // namespace qm
