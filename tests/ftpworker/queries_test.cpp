// The directory box's two waiting queries: their answers from real servers, and how they wait
// (give up, refuse a second query, survive the box, keep the window painting) against a
// scripted server whose SIZE answers only when the test lets it.
#include "dirbox/netdirbox.h"
#include "fixtures/scriptedserver.h"
#include "ftpworker/dirthread.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>

namespace qm {
namespace {

using test::ServerKind;
using Answer = TYesNoDontKnow;
using Paths = std::set<std::string>;

class QueriesTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
  }

  Paths ListAll(const std::string &dir, int levels, int maxFiles, Answer &answer) {
    TStringList target;
    answer = box->ReadAllFilesInNetDirectory(dir, "unread", &target, levels, maxFiles);
    Paths paths;
    for (int i = 0; i < target.Count(); ++i)
      paths.insert(target.Strings(i));
    return paths;
  }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(QueriesTest, FileExistsAsksForTheSizeOnceAndAMissingFileIsAnAnswer) {
  server->MakeDir("dir");
  server->WriteFile("dir/data.txt", "hello");
  server->WriteFile("dir/empty", "");
  ASSERT_TRUE(LoggedIn());
  struct Case {
    const char *name;
    Answer answer;
  };
  const Case cases[] = {
      {"/dir/data.txt", Answer::ynYes}, {"/dir/empty", Answer::ynYes},
      {"/dir/missing", Answer::ynNo},   {"/dir", Answer::ynNo}, // no file of that name
      {"dir/data.txt", Answer::ynYes},                          // from the working directory
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t mark = TraceMark();
    EXPECT_EQ(box->FileExists(c.name), c.answer);
    EXPECT_EQ(CommandsSince(mark), (Commands{std::string("SIZE ") + c.name}));
  }
  const std::size_t mark = TraceMark();
  EXPECT_EQ(box->FileExists(""), Answer::ynDontKnow);
  EXPECT_TRUE(CommandsSince(mark).empty());
  EXPECT_TRUE(reports.empty()); // no "no" is reported
}

TEST_P(QueriesTest, FileExistsFromAnOnChangeHandlerAnswersAtOnce) {
  ASSERT_TRUE(LoggedIn());
  int clockReads = 0;
  box->QueryClock = [&] {
    ++clockReads;
    return std::chrono::steady_clock::now();
  };
  std::vector<Answer> fromHandler;
  box->OnChange = [&](TObject *) {
    fromHandler.push_back(box->FileExists("/anything"));
    ++changes;
  };
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(fromHandler, (std::vector<Answer>{Answer::ynDontKnow}));
  EXPECT_EQ(clockReads, 0); // it did not wait
  EXPECT_EQ(CommandsSince(mark), (Commands{"LIST"}));
}

TEST_P(QueriesTest, ReadAllFilesGivesFullPathsAndYesOnlyWhenNothingWasCutOff) {
  for (const char *dir : {"d", "d/s", "d/s/t", "keep"})
    server->MakeDir(dir);
  for (const char *file : {"d/f1", "d/.hidden", "d/s/f2", "d/s/t/f3", "keep/k"})
    server->WriteFile(file, "data");
  std::filesystem::create_directory_symlink(server->root() + "/keep", server->root() + "/d/ln");
  ASSERT_TRUE(LoggedIn());
  const Paths top = {"/d/f1", "/d/.hidden", "/d/ln"}; // the link is listed, never entered
  Paths two = top;
  two.insert("/d/s/f2");
  Paths all = two;
  all.insert("/d/s/t/f3");
  struct Case {
    const char *dir;
    int levels, maxFiles;
    Paths paths;
    Answer answer;
  };
  const Case cases[] = {
      {"/d", 0, 100, top, Answer::ynNo}, // the subdirectory was cut off
      {"/d", 1, 100, two, Answer::ynNo},
      {"/d", 2, 100, all, Answer::ynYes},
      {"/d/", 50, 100, all, Answer::ynYes},
      {"/d/s/t", 0, 100, {"/d/s/t/f3"}, Answer::ynYes}, // files only
      {"/d", -1, 100, {}, Answer::ynNo},
      // A maximum of 0 enters a directory only while nothing has been found yet.
      {"/d", 5, 0, top, Answer::ynNo},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dir) + " levels " + std::to_string(c.levels));
    Answer answer = Answer::ynDontKnow;
    EXPECT_EQ(ListAll(c.dir, c.levels, c.maxFiles, answer), c.paths);
    EXPECT_EQ(answer, c.answer);
  }
  EXPECT_TRUE(reports.empty());

  // The target keeps its lines; the names come after them.
  TStringList target;
  target.Add("earlier");
  EXPECT_EQ(box->ReadAllFilesInNetDirectory("/d/s/t", "", &target, 0, 100), Answer::ynYes);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target.Strings(0), "earlier");
  EXPECT_EQ(target.Strings(1), "/d/s/t/f3");
  EXPECT_EQ(box->ReadAllFilesInNetDirectory("", "", &target, 5, 100), Answer::ynDontKnow);
}

TEST_P(QueriesTest, ReadAllFilesListsEachDirectoryFromInsideItAndGoesBack) {
  server->MakeDir("d");
  server->MakeDir("d/s");
  server->WriteFile("d/s/f", "data");
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  TStringList target;
  EXPECT_EQ(box->ReadAllFilesInNetDirectory("/d", "", &target, 5, 100), Answer::ynYes);
  // Both take "-a" (vsftpd shows dot-files only with it); pyftpdlib refuses "NLST -p".
  EXPECT_EQ(CommandsSince(mark),
            (Commands{"CWD /d", "NLST -p", "LIST -a", "CWD /d/s", "NLST -p", "LIST -a", "CWD /"}));
}

INSTANTIATE_TEST_SUITE_P(BothServers, QueriesTest, test::BothServers(), test::KindName);

// A server whose SIZE waits until the test lets it answer: the first SIZE "213 5", every later
// one "550".
class HeldQueryTest : public test::BoxFixture, public testing::Test {
protected:
  void SetUp() override {
    server.On("SIZE", [this](test::ScriptedFtpServer::Session &session, const std::string &) {
      for (int i = 0; i < 10000 && !released.load(); ++i)
        Sleep(1);
      session.Send(sizes.fetch_add(1) == 0 ? "213 5\r\n" : "550 No such file.\r\n");
    });
    box->SetHost(server.host());
    ASSERT_TRUE(LoggedIn());
  }
  void TearDown() override { released = true; }

  // A clock that moves half a second each time it is read.
  void UseFakeClock() {
    box->QueryClock = [this] {
      fakeNow += std::chrono::milliseconds(500);
      return fakeNow;
    };
  }

  std::atomic<bool> released{false};
  std::atomic<int> sizes{0};
  std::chrono::steady_clock::time_point fakeNow{};
  test::ScriptedFtpServer server;
};

TEST_F(HeldQueryTest, GivesUpAfterItsPassesAndItsLateAnswerNeverDecidesTheNext) {
  UseFakeClock();
  const auto start = fakeNow;
  EXPECT_EQ(box->FileExists("/held"), Answer::ynDontKnow);
  const auto waited = fakeNow - start;
  // The read that starts the wait, then one read per pass of the clock's half second.
  EXPECT_EQ(waited, std::chrono::milliseconds(500 + 21 * 500));
  // The late "exists" of the query that gave up arrives while the next one waits.
  released = true;
  EXPECT_EQ(box->FileExists("/held"), Answer::ynNo);
}

TEST_F(HeldQueryTest, ASecondQueryOfTheSameKindDuringTheWaitAnswersAtOnce) {
  std::vector<Answer> inner;
  QTimer::singleShot(0, [&] {
    inner.push_back(box->FileExists("/other"));
    released = true;
  });
  EXPECT_EQ(box->FileExists("/held"), Answer::ynYes);
  EXPECT_EQ(inner, (std::vector<Answer>{Answer::ynDontKnow}));
  const std::vector<std::string> received = server.Commands();
  EXPECT_EQ(std::count(received.begin(), received.end(), "SIZE /other"), 0);
}

TEST_F(HeldQueryTest, TheBoxMayGoWhileAQueryWaits) {
  TINetDirBx *const waiting = box;
  box = nullptr;
  QTimer::singleShot(0, [&] {
    released = true;
    delete waiting;
  });
  EXPECT_EQ(waiting->FileExists("/held"), Answer::ynDontKnow);
}

TEST_F(HeldQueryTest, TheWindowKeepsPaintingWhileAQueryWaits) {
  box->show();
  std::vector<qint64> paints;
  QElapsedTimer clock;
  struct PaintRecorder : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject *, QEvent *event) override {
      if (event->type() == QEvent::Paint)
        onPaint();
      return false;
    }
  } recorder;
  recorder.onPaint = [&] { paints.push_back(clock.elapsed()); };
  box->viewport()->installEventFilter(&recorder);
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, [&] { box->viewport()->update(); });
  repaint.start(5);
  QTimer::singleShot(300, [&] { released = true; });
  clock.start();
  EXPECT_EQ(box->FileExists("/held"), Answer::ynYes);
  repaint.stop();
  box->viewport()->removeEventFilter(&recorder);
  ASSERT_GE(paints.size(), 2u);
  qint64 longestGap = paints.front();
  for (std::size_t i = 1; i < paints.size(); ++i)
    longestGap = std::max(longestGap, paints[i] - paints[i - 1]);
  // A frame or two of slack for a loaded machine; a wait that blocks in 500 ms slices, as the
  // answer here comes after 300 ms, shows no paint at all until it is over.
  EXPECT_LT(longestGap, 150);
}

// An answer of the server that is neither a size nor "no such file" tells nothing.
class ExistenceUnknownTest : public test::BoxFixture, public testing::TestWithParam<const char *> {
protected:
  test::ScriptedFtpServer server;
};

TEST_P(ExistenceUnknownTest, ASizeTheServerCannotAnswerIsDontKnowWithAReport) {
  server.Reply("SIZE", GetParam());
  box->SetHost(server.host());
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(box->FileExists("/file"), Answer::ynDontKnow);
  EXPECT_EQ(reports.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Replies, ExistenceUnknownTest,
                         testing::Values("502 Command not implemented.\r\n",
                                         "421 Service closing.\r\n"));

} // namespace
} // namespace qm
