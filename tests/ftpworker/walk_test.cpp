// The worker against real servers: the change of server, the directory walk and the listing,
// seen through the directory box as a host application sees them.
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "fixtures/ports.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "platform/cursor.h"
#include "platform/debug.h"
#include "platform/label.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/realservers.h"
#include "support/transcript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace qm {
namespace {

using test::DoubleClickLine;
using test::FirstOpaqueColumn;
using test::GlyphColumns;
using test::Lines;
using test::PumpFor;
using test::PumpUntil;

using test::ServerKind;

class WalkTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
    for (const char *dir : {"pub", "pub/linux", "pub/linux/kernel", "pub/docs", "incoming"})
      server->MakeDir(dir);
    server->WriteFile("README.txt", "hello");
    server->WriteFile("pub/notes.txt", "notes");
  }

  std::string RootLine() const { return server->host() + "::" + test::kWriteUser; }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(WalkTest, ChangeOfServerLogsInStartsTheTreeAtTheLoginDirectoryAndListsIt) {
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(box->Server().HomeDir, "/");
  EXPECT_EQ(CurrentPath(), "/");
  const std::vector<std::string> lines = Lines(*box);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], server->host() + "::" + test::kWriteUser);
  EXPECT_EQ(box->ItemIndex(), 0); // the start directory is the root line
  EXPECT_NE(std::find(lines.begin(), lines.end(), "pub"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "incoming"), lines.end());
  EXPECT_NE(files->IndexOf("README.txt"), -1);
  EXPECT_NE(files->IndexOf("/pub"), -1);
  EXPECT_TRUE(reports.empty());
}

TEST_P(WalkTest, LoginReadsTheDirectoryWalksThereAndListsAndARebuildOnlyLists) {
  ASSERT_TRUE(LoggedIn());
  // One PWD, sent with the login's last commands: the walk to the login directory starts from
  // its answer.
  EXPECT_EQ(CommandsSince(0), (Commands{"USER qmftptest", "PASS ****", "FEAT", "OPTS UTF8 ON",
                                        "TYPE I", "PWD", "LIST"}));
  const std::vector<std::string> trace = box->FTPThread()->Trace();
  const auto type = std::find(trace.begin(), trace.end(), "> TYPE I");
  ASSERT_LT(std::distance(type, trace.end()), std::ptrdiff_t(trace.size()));
  EXPECT_EQ(type[-1], "> OPTS UTF8 ON");
  EXPECT_EQ(type[1], "> PWD");
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); })); // the same details: no new login
  EXPECT_EQ(CommandsSince(mark), (Commands{"LIST"}));
}

TEST_P(WalkTest, ABoxShownWhileItsLoginRunsAsksForNoWalkOfItsOwn) {
  box->Update();
  // Nothing is pumped: the login goes out before the user-interface thread takes a hand-over,
  // as while a window is shown.
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!box->FTPThread()->Connected() && std::chrono::steady_clock::now() < bound)
    Sleep(1);
  ASSERT_TRUE(box->FTPThread()->Connected());
  box->HandleNeeded(); // the window is made: its root line reads Directory, with no tree yet
  EXPECT_EQ(box->FTPThread()->PendingCount(), 0);
  ASSERT_TRUE(PumpUntil([&] { return changes > 0 && Settled(); }));
  EXPECT_EQ(CommandsSince(0), (Commands{"USER qmftptest", "PASS ****", "FEAT", "OPTS UTF8 ON",
                                        "TYPE I", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/");
}

TEST_P(WalkTest, EachWalkStepsOneDirectoryAtATimeAndListsWhereItEnds) {
  for (const char *dir : {"a", "a/b", "a/b/c", "a/c", "public"})
    server->MakeDir(dir);
  struct Case {
    const char *from;
    const char *target;
    Commands commands;
    const char *endsIn;
  };
  const Case cases[] = {
      {"/", "/a/b/", {"PWD", "CWD a", "PWD", "PWD", "CWD b", "PWD", "LIST"}, "/a/b"},
      // Without a trailing separator the walk ends in the directory that holds the target.
      {"/", "/a/b", {"PWD", "CWD a", "PWD", "LIST"}, "/a"},
      {"/a/b/c/", "/a", {"PWD", "CDUP", "PWD", "PWD", "CDUP", "PWD", "PWD", "LIST"}, "/a"},
      {"/a/b/", "/a/c", {"PWD", "CDUP", "PWD", "LIST"}, "/a"},
      // '/pub' begins '/public' as text only: up, then down into 'public' (never "CWD ic").
      {"/pub/",
       "/public",
       {"PWD", "CDUP", "PWD", "PWD", "CWD public", "PWD", "PWD", "LIST"},
       "/public"},
      // The current directory and a separator, as FullDirectoryName gives it: no empty CWD.
      {"/pub/", "/pub/", {"PWD", "LIST"}, "/pub"},
      {"/a/b/", "", {"PWD", "LIST"}, "/a/b"},
  };
  ASSERT_TRUE(LoggedIn());
  const TDirRecObj *startNode = box->FTPThread()->RootDir();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to '" + c.target + "'");
    ASSERT_TRUE(Published([&] { box->SetDirectory(c.from); }));
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { box->SetDirectory(c.target); }));
    EXPECT_EQ(CommandsSince(mark), c.commands);
    EXPECT_EQ(CurrentPath(), c.endsIn);
    EXPECT_EQ(box->FTPThread()->RootDir(), startNode);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_P(WalkTest, WalkDownAndUpOneDirectoryAtATime) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/linux/kernel/"); }));
  EXPECT_EQ(CurrentPath(), "/pub/linux/kernel");
  // Below a start directory that is the root, the path reads without its leading separator,
  // so the root line names the user.
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "pub",
                                                   "linux", "kernel"}));
  EXPECT_EQ(box->ItemIndex(), 3);
  EXPECT_EQ(box->GetDirectory(), "pub/linux/kernel");
  // A label that sizes itself shows the path shortened to the box's width.
  auto *label = new TLabel(&form);
  label->SetAutoSize(true);
  box->SetDirLabel(label);
  box->SetWidth(label->Canvas()->TextWidth("...kernel") + 2);
  box->SetDirLabelCaption();
  EXPECT_EQ(label->Caption(), "...kernel");
  // Without a trailing separator a target two levels away ends in the directory holding it.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/docs"); }));
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_NE(files->IndexOf("notes.txt"), -1);
  ASSERT_TRUE(Published([&] { box->SetDirectory("/incoming"); }));
  EXPECT_EQ(CurrentPath(), "/incoming");
}

TEST_P(WalkTest, LinesAreIndentedByDepthAndSubdirectoriesOneStepInFromThePath) {
  server->MakeDir("pub/linux/kernel/alpha");
  server->MakeDir("pub/linux/kernel/beta");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/linux/kernel/"); }));
  ASSERT_EQ(Lines(*box), (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "pub",
                                                   "linux", "kernel", "alpha", "beta"}));
  box->SetItemIndex(-1); // every line on the same background
  box->resize(200, box->ItemHeight() * 7);
  const int host = FirstOpaqueColumn(*box->HostBMP);
  const int open = FirstOpaqueColumn(*box->OpenFolderBMP);
  const int current = FirstOpaqueColumn(*box->CurrentFolderBMP);
  const int closed = FirstOpaqueColumn(*box->ClosedFolderBMP);
  // Line k at 4k + 2; subdirectories at 4n + 10 for the n separators of "pub/linux/kernel".
  EXPECT_EQ(GlyphColumns(*box), (std::vector<int>{2 + host, 6 + open, 10 + open, 14 + current,
                                                  18 + closed, 18 + closed}));
}

TEST_P(WalkTest, ResetGoesToTheSelectedDirectoryOrOneLevelUp) {
  ASSERT_TRUE(LoggedIn());
  const int pubLine = box->IndexOf("pub");
  ASSERT_GE(pubLine, 0);
  box->SetItemIndex(pubLine);
  ASSERT_TRUE(Published([&] { box->LaunchResetFTPDir(); }));
  EXPECT_EQ(CurrentPath(), "/pub");
  box->SetItemIndex(0); // the root line holds a glyph, not a directory: one level up
  ASSERT_TRUE(Published([&] { box->LaunchResetFTPDir(); }));
  EXPECT_EQ(CurrentPath(), "/");
}

TEST_P(WalkTest, CreatingMakesEachMissingDirectoryOnTheWay) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->LaunchSetMakeDirectory("/incoming/x/y/", true); }));
  EXPECT_TRUE(server->Exists("incoming/x/y"));
  EXPECT_EQ(CurrentPath(), "/incoming/x/y");
  // One level below: made, not entered; the listing of where the walk stays shows it.
  ASSERT_TRUE(Published([&] { box->LaunchSetMakeDirectory("/incoming/x/y/new", true); }));
  EXPECT_TRUE(server->Exists("incoming/x/y/new"));
  EXPECT_EQ(CurrentPath(), "/incoming/x/y");
  EXPECT_NE(box->IndexOf("new"), -1);
}

TEST_P(WalkTest, RefusedStepDiscardsTheTreeKeepsTheLoginAndTheBoxAsksForANewTree) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/linux/"); }));
  // What the box shows at each publication from now on.
  std::vector<std::vector<std::string>> shown;
  std::vector<bool> hadCurrentDir;
  std::vector<int> queuedBehind;
  box->OnChange = [&](TObject *) {
    shown.push_back(Lines(*box));
    hadCurrentDir.push_back(box->CurrentDir() != nullptr);
    queuedBehind.push_back(box->FTPThread()->PendingCount());
  };
  DebugOutputCapture debug;
  const std::size_t mark = TraceMark();
  box->SetDirectory("/pub/linux/missing/");
  // The publication of the failed walk shows the root line alone; building it, the box finds
  // no current directory and queues a walk that starts a new tree where the server is.
  ASSERT_TRUE(PumpUntil([&] { return shown.size() >= 2; }));
  // Without a current directory the path reads as the login directory "/".
  EXPECT_EQ(shown[0], (std::vector<std::string>{server->host() + "::"}));
  EXPECT_FALSE(hadCurrentDir[0]);
  EXPECT_TRUE(hadCurrentDir[1]);
  // One walk for the new tree, so one listing: nothing waits behind it.
  EXPECT_EQ(queuedBehind, (std::vector<int>{1, 0}));
  EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD missing", "PWD", "LIST"}));
  const std::vector<std::string> debugLines = debug.Lines();
  EXPECT_TRUE(std::any_of(debugLines.begin(), debugLines.end(), [](const std::string &line) {
    return line.starts_with("Set Directory Error::550");
  }));
  EXPECT_EQ(CurrentPath(), "/pub/linux");
  EXPECT_EQ(box->FTPThread()->RootDir(), box->CurrentDir());
  EXPECT_TRUE(box->FTPThread()->Connected());
  EXPECT_TRUE(reports.empty()); // walk failures are not reported
}

TEST_P(WalkTest, UpdateWithTheSameDetailsRebuildsWithoutANewLogin) {
  ASSERT_TRUE(LoggedIn());
  const TDirRecObj *startNode = box->FTPThread()->RootDir();
  server->MakeDir("later");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_EQ(box->FTPThread()->RootDir(), startNode); // the tree was kept
  EXPECT_NE(box->IndexOf("later"), -1);
  // Another user on the same host is another server: a new login and a new tree.
  box->SetUser(test::kAnonymousUser);
  box->SetPassword(test::kAnonymousPassword);
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_EQ(box->FTPThread()->User(), test::kAnonymousUser);
  EXPECT_EQ(box->Strings(0), server->host() + "::" + test::kAnonymousUser);
}

TEST_P(WalkTest, WrongPasswordIsNotShownButWrittenToTheDebuggerOutput) {
  DebugOutputCapture debug;
  box->SetPassword("wrong");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_TRUE(reports.empty()); // a refused login is no connection error
  EXPECT_EQ(box->Server().HomeDir, "");
  // Nothing was ever listed.
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"No FTP Connection", "No Connection"}));
  EXPECT_EQ(box->FTPThread()->DirNames(), nullptr);
  const std::vector<std::string> lines = debug.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
    return line.rfind("Server Change Error::530", 0) == 0;
  }));
  // The host learns the kind with the text, to ask for another password.
  EXPECT_EQ(box->LastFailureDetails().Kind, TFTPFailureKind::LoginRefused);
  EXPECT_EQ(box->LastFailureDetails().ReplyCode, 530);

  // After a listing, a refused login empties the lists: the old server's names are gone.
  box->SetPassword(test::kWritePassword);
  ASSERT_TRUE(LoggedIn());
  box->SetPassword("wrong");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"No FTP Connection"}));
  for (const TStringList *list :
       {box->FTPThread()->DirNames(), box->ListOfCurrentFilesInDir(), box->ExtendedFileList()}) {
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 0);
  }
}

TEST_P(WalkTest, LevelLimitEndsTheWalkDisconnectedWithoutAListing) {
  ASSERT_TRUE(LoggedIn());
  auto *request = new TFTPCompActionList(TFTPActions::taSetDir, "/pub/linux/kernel/");
  request->FLevels = 2;
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->FTPThread()->PushList(request); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD pub", "PWD", "PWD", "CWD linux", "PWD"}));
  EXPECT_FALSE(box->FTPThread()->Connected());
  EXPECT_EQ(box->Strings(0), "No FTP Connection"); // published after the disconnect
}

TEST_P(WalkTest, DirectoriesThatDifferOnlyInCaseShowAndAreWalkedOnEveryListing) {
  server->MakeDir("Docs");
  server->MakeDir("docs");
  box->SetCursor(crDefault);
  files->SetCursor(crDefault);
  ASSERT_TRUE(LoggedIn());
  for (int listing = 2; listing <= 3; ++listing) {
    SCOPED_TRACE("listing " + std::to_string(listing));
    ASSERT_TRUE(Published([&] { box->Update(); }));
    const std::vector<std::string> lines = Lines(*box);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Docs"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "docs"), 1);
    EXPECT_EQ(box->Cursor(), crDefault);
    EXPECT_EQ(files->Cursor(), crDefault);
  }
  for (const std::string name : {"docs", "Docs"}) {
    const int line = box->IndexOf(name);
    ASSERT_GE(line, 0);
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { DoubleClickLine(*box, line); }));
    EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD " + name, "PWD", "PWD", "LIST"}));
    EXPECT_EQ(CurrentPath(), "/" + name);
    ASSERT_TRUE(Published([&] { DoubleClickLine(*box, 0); })); // the root line: one level up
    EXPECT_EQ(CurrentPath(), "/");
  }
  EXPECT_TRUE(reports.empty());
}

// vsftpd answers PWD after "CWD link" with the link's target, pyftpdlib with the link's path.
TEST_P(WalkTest, LinkToADirectoryEndsTheWalkWhereTheServerSaysItIs) {
  server->MakeDir("pub/linux/kernel/sub");
  std::filesystem::create_directory_symlink("pub/linux/kernel", server->root() + "/deeplink");
  ASSERT_TRUE(LoggedIn());
  const TDirRecObj *startNode = box->FTPThread()->RootDir();
  const bool resolved = GetParam() == ServerKind::Vsftpd;
  for (const std::string target : {"/deeplink/", "/deeplink/sub/"}) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(Published([&] { box->SetDirectory("/"); }));
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { box->SetDirectory(target); }));
    if (resolved) {
      // Where the server is, with the directories above it that had no node yet; the walk
      // ends there, as the way on from it is unknown.
      EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD deeplink", "PWD", "LIST"}));
      EXPECT_EQ(CurrentPath(), "/pub/linux/kernel");
      EXPECT_EQ(Lines(*box),
                (std::vector<std::string>{RootLine(), "pub", "linux", "kernel", "sub"}));
    } else {
      EXPECT_EQ(CurrentPath(), target.substr(0, target.size() - 1));
    }
    EXPECT_EQ(box->FTPThread()->RootDir(), startNode);
  }
  ASSERT_TRUE(Published([&] { box->SetDirectory("/incoming"); }));
  EXPECT_EQ(CurrentPath(), "/incoming");
  EXPECT_TRUE(reports.empty());
}

TEST_P(WalkTest, RefusedMakeDirectoryIsWrittenToTheDebuggerOutputWithTheReply) {
  box->SetUser(test::kAnonymousUser);
  box->SetPassword(test::kAnonymousPassword);
  ASSERT_TRUE(LoggedIn());
  DebugOutputCapture debug;
  const std::size_t mark = TraceMark();
  const int before = changes;
  box->LaunchSetMakeDirectory("/new", true);
  // The failed walk discards the tree; the box's rebuild starts a new one where the server is.
  ASSERT_TRUE(PumpUntil([&] { return changes == before + 2; }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD new", "MKD new", "PWD", "LIST"}));
  EXPECT_FALSE(server->Exists("new"));
  const std::vector<std::string> lines = debug.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
    return line.starts_with("Make Directory Error::550");
  }));
  EXPECT_TRUE(reports.empty());
}

TEST_P(WalkTest, ChangesOfServerRacingTheLoginEndWithTheLastDetails) {
  const TFTPServerRecord writer{test::kWriteUser, server->host(), "", test::kWritePassword};
  const TFTPServerRecord anonymous{test::kAnonymousUser, server->host(), "",
                                   test::kAnonymousPassword};
  for (int i = 0; i < 12; ++i) {
    box->LaunchChangeServer(i % 2 ? writer : anonymous);
    PumpFor(std::chrono::milliseconds(i * 3));
  }
  ASSERT_TRUE(PumpUntil([&] {
    return box->FTPThread()->PendingCount() == 0 && box->Server().HomeDir == "/" &&
           box->FTPThread()->User() == test::kWriteUser && box->CurrentDir();
  }));
  EXPECT_EQ(box->Server().UserName, test::kWriteUser);
  EXPECT_EQ(box->Strings(0), server->host() + "::" + test::kWriteUser);
}

INSTANTIATE_TEST_SUITE_P(BothServers, WalkTest, test::BothServers(), test::KindName);

// pyftpdlib refuses to list a working directory removed from the disk; vsftpd lists it empty.
using FailedListingTest = WalkTest;

TEST_P(FailedListingTest, ShowsItsErrorLineButIsNeverADirectory) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/docs/"); }));
  std::filesystem::remove_all(server->root() + "/pub/docs");
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  ASSERT_TRUE(box->FTPThread()->ListingFailed());
  const std::string error = box->FTPThread()->DirNames()->Strings(0);
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{RootLine(), "pub", "docs", error}));
  EXPECT_EQ(box->Objects(3), box->ClosedFolderBMP.get()); // its glyph, not a node
  EXPECT_EQ(box->CurrentDir()->Child(), nullptr);

  // A double-click on it goes one level up, as from any line without a directory.
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, 3); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CDUP", "PWD", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/pub");
  const std::vector<std::string> lines = Lines(*box);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), error), lines.end());
  EXPECT_TRUE(reports.empty()); // shown in the boxes, not reported
}

INSTANTIATE_TEST_SUITE_P(Pyftpdlib, FailedListingTest, testing::Values(ServerKind::Pyftpd),
                         test::KindName);

TEST(WalkWithoutServer, ClosedPortIsReportedWithTheHost) {
  TINetDirBx box;
  std::vector<std::string> reports;
  int changes = 0;
  box.OnReportFTPErrors = [&](const std::string &text) { reports.push_back(text); };
  box.OnChange = [&](TObject *) { ++changes; };
  const std::string host = test::HostSetting("127.0.0.1", test::FreePortBlock(1));
  box.SetHost(host);
  box.Update();
  ASSERT_TRUE(PumpUntil([&] { return changes > 0; }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].substr(11, 8), "   10061");
  EXPECT_TRUE(reports[0].ends_with(" :: " + host));
  EXPECT_EQ(box.Strings(0), "No FTP Connection");
}

TEST(WalkWithoutBox, SetDirectoryBeforeAnyChangeOfServerDropsTheQueue) {
  TFTPDirThread worker;
  DebugOutputCapture debug;
  worker.PushList(new TFTPCompActionList(TFTPActions::taSetDir, "/pub"));
  worker.PushList(new TFTPCompActionList(TFTPActions::taSetDir, "/pub"));
  auto asserted = [&] {
    const std::vector<std::string> lines = debug.Lines();
    return std::count(lines.begin(), lines.end(), "No Dir Object");
  };
  ASSERT_TRUE(PumpUntil([&] { return asserted() == 1 && worker.PendingCount() == 0; }));
  PumpFor(std::chrono::milliseconds(400)); // the second request would run after 100 ms
  EXPECT_EQ(asserted(), 1);
}

} // namespace
} // namespace qm
