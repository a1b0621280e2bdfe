// Operations that must act on the file they name and no other, against real servers: after a
// lost connection, through linked directories, onto existing names. Each case compares the disk
// before and after and asserts the commands sent.
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "ftpworker/dirthread.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <tuple>

namespace qm {
namespace {

using test::ServerKind;
namespace fs = std::filesystem;
using Paths = std::set<std::string>;

class RightFileTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
  }

  // Every path below the served root, links not followed.
  Paths Disk() const {
    Paths paths;
    for (const auto &entry : fs::recursive_directory_iterator(server->root()))
      paths.insert(fs::relative(entry.path(), server->root()).string());
    return paths;
  }
  // The server goes away and comes back: a request in between finds the session gone and the
  // server away, records why and is dropped, leaving the client disconnected.
  void LoseConnection() {
    server->Stop();
    bool failed = false;
    box->OnLastFailure = [&](const std::string &) { failed = true; };
    box->LaunchBuildList();
    ASSERT_TRUE(test::PumpUntil([&] { return failed && box->FTPThread()->Idle(); }));
    box->OnLastFailure = nullptr;
    ASSERT_FALSE(box->FTPThread()->Connected());
    server->Restart();
    reports.clear();
  }
  // The commands after the login of a request that logged in again.
  Commands AfterLogin(std::size_t mark) const {
    Commands sent = CommandsSince(mark);
    const auto typeSet = std::find(sent.begin(), sent.end(), "TYPE I");
    return typeSet == sent.end() ? sent : Commands(typeSet + 1, sent.end());
  }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(RightFileTest, AfterALostConnectionARequestGoesBackToTheCurrentDirectoryFirst) {
  struct Case {
    const char *what;
    std::function<void(TINetDirBx &)> request;
    Commands commands;
    Paths gone, added;
  };
  const Case cases[] = {
      {"delete",
       [](TINetDirBx &b) { b.DeleteFile("rel.txt"); },
       {"CWD /ops", "DELE rel.txt", "LIST"},
       {"ops/rel.txt"},
       {}},
      {"rename",
       [](TINetDirBx &b) { b.LaunchRename("rel.txt", "renamed.txt"); },
       {"CWD /ops", "SIZE renamed.txt", "RNFR rel.txt", "RNTO renamed.txt", "PWD", "LIST"},
       {"ops/rel.txt"},
       {"ops/renamed.txt"}},
      {"exists",
       [](TINetDirBx &b) { EXPECT_EQ(b.FileExists("only.txt"), TYesNoDontKnow::ynYes); },
       {"CWD /ops", "SIZE only.txt"},
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(server->root() + "/ops");
    server->MakeDir("ops");
    for (const char *file : {"rel.txt", "ops/rel.txt", "ops/only.txt"})
      server->WriteFile(file, "data");
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(Published([&] { box->SetDirectory("/ops/"); }));
    LoseConnection();
    Paths expected = Disk();
    for (const std::string &path : c.gone)
      expected.erase(path);
    expected.insert(c.added.begin(), c.added.end());
    const std::size_t mark = TraceMark();
    const int before = changes;
    c.request(*box);
    ASSERT_TRUE(test::PumpUntil(
        [&] { return (changes > before || c.gone.empty()) && box->FTPThread()->Idle(); }));
    EXPECT_EQ(AfterLogin(mark), c.commands);
    EXPECT_EQ(Disk(), expected);
    EXPECT_EQ(CurrentPath(), "/ops");
    EXPECT_TRUE(reports.empty()) << reports.front();
  }
}

TEST_P(RightFileTest, AfterALostConnectionWithTheCurrentDirectoryGoneNothingIsSent) {
  server->MakeDir("ops");
  server->WriteFile("rel.txt", "data");
  server->WriteFile("ops/rel.txt", "data");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/ops/"); }));
  LoseConnection();
  fs::rename(server->root() + "/ops", server->root() + "/moved");
  const Paths before = Disk();
  const std::size_t mark = TraceMark();
  box->DeleteFile("rel.txt");
  ASSERT_TRUE(test::PumpUntil([&] { return !reports.empty(); }));
  ASSERT_TRUE(test::PumpUntil([&] { return box->FTPThread()->Idle(); }));
  EXPECT_EQ(AfterLogin(mark), Commands{"CWD /ops"});
  EXPECT_NE(reports.front().find("/ops"), std::string::npos) << reports.front();
  EXPECT_EQ(Disk(), before);
  EXPECT_FALSE(box->FTPThread()->Connected());
}

TEST_P(RightFileTest, ALinkedDirectoryTheTreeHoldsIsRemovedAsALinkAndItsTargetKept) {
  for (const char *dir : {"ops", "ops/lk", "keepme", "keepme/sub"})
    server->MakeDir(dir);
  for (const char *file : {"keepme/a.txt", "keepme/sub/b.txt", "keepme/.hidden"})
    server->WriteFile(file, "data");
  fs::create_directory_symlink(server->root() + "/keepme", server->root() + "/ops/lk/link");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/ops/lk/link/"); }));
  // pyftpdlib keeps the link's own path as the working directory; vsftpd names the target.
  const bool linkInTree = GetParam() == ServerKind::Pyftpd;
  if (linkInTree) {
    EXPECT_EQ(CurrentPath(), "/ops/lk/link");
  }
  ASSERT_TRUE(Published([&] { box->SetDirectory("/ops/lk/"); }));
  Paths expected = Disk();
  if (linkInTree)
    expected.erase("ops/lk/link");
  const std::size_t mark = TraceMark();
  box->DeleteDirectoryRecord("/ops/lk/link");
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(Disk(), expected);
  const Commands sent = CommandsSince(mark);
  for (const std::string &command : sent)
    EXPECT_FALSE(command.starts_with("CWD /ops/lk/link") || command.starts_with("RMD") ||
                 command.find("keepme") != std::string::npos)
        << command;
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "DELE /ops/lk/link"), linkInTree ? 1 : 0);
  EXPECT_EQ(CurrentPath(), "/ops/lk");
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_P(RightFileTest, ARecursiveListingOfADirectoryThatCannotBeEnteredIsNoWithAReport) {
  server->MakeDir("ops");
  ASSERT_TRUE(LoggedIn());
  TStringList target;
  EXPECT_EQ(box->ReadAllFilesInNetDirectory("/ops/missing", "", &target, 5, 100),
            TYesNoDontKnow::ynNo);
  EXPECT_EQ(target.Count(), 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("550"), std::string::npos) << reports[0];
}

TEST_P(RightFileTest, FileExistsIsDontKnowWhileTheServerCannotBeReachedAndNoOnlyWhenItSaysSo) {
  server->WriteFile("there.txt", "data");
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(box->FileExists("/missing.txt"), TYesNoDontKnow::ynNo);
  server->Stop();
  EXPECT_EQ(box->FileExists("/there.txt"), TYesNoDontKnow::ynDontKnow);
  EXPECT_EQ(box->FileExists("/missing.txt"), TYesNoDontKnow::ynDontKnow);
  server->Restart();
  EXPECT_EQ(box->FileExists("/there.txt"), TYesNoDontKnow::ynYes);
}

TEST_P(RightFileTest, ARenameOntoAnExistingNameReplacesItOnlyWhenTheHostSaysSo) {
  enum class Host { NoHandler, Declines, Agrees, AskedToReplace };
  struct Case {
    const char *what;
    Host host;
    bool fromFileBox;
    const char *to;
    bool renamed;
    Commands commands;
  };
  // "@" stands for the case's own directory.
  const Case cases[] = {
      {"no handler", Host::NoHandler, false, "b.txt", false, {"SIZE @/b.txt"}},
      {"declined", Host::Declines, false, "b.txt", false, {"SIZE @/b.txt"}},
      {"in place, declined", Host::Declines, true, "b.txt", false, {"SIZE @/b.txt"}},
      {"agreed",
       Host::Agrees,
       false,
       "b.txt",
       true,
       {"SIZE @/b.txt", "RNFR @/a.txt", "RNTO @/b.txt"}},
      {"asked to replace",
       Host::AskedToReplace,
       false,
       "b.txt",
       true,
       {"RNFR @/a.txt", "RNTO @/b.txt"}},
      {"a new name",
       Host::NoHandler,
       false,
       "c.txt",
       true,
       {"SIZE @/c.txt", "RNFR @/a.txt", "RNTO @/c.txt"}},
  };
  ASSERT_TRUE(LoggedIn());
  // Each case in a directory below the last one's, where the rename started the tree anew.
  std::string dir;
  int number = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dir += (dir.empty() ? "case" : "/case") + std::to_string(++number);
    const auto in = [&](std::string text) {
      if (const std::size_t at = text.find('@'); at != std::string::npos)
        text.replace(at, 1, "/" + dir);
      return text;
    };
    server->MakeDir(dir);
    server->WriteFile(dir + "/a.txt", "a");
    ASSERT_TRUE(Published([&] { box->SetDirectory("/" + dir + "/"); }));
    // Made by another client after the listing: only the server knows of it.
    server->WriteFile(dir + "/b.txt", "b");
    std::vector<std::string> asked;
    box->OnConfirmReplace = nullptr;
    if (c.host == Host::Declines || c.host == Host::Agrees)
      box->OnConfirmReplace = [&](const std::string &existing) {
        asked.push_back(existing);
        return c.host == Host::Agrees;
      };
    reports.clear();
    const std::size_t mark = TraceMark();
    const std::string to = in(std::string("@/") + c.to);
    ASSERT_TRUE(Published([&] {
      if (c.fromFileBox)
        files->RenameFile("a.txt", c.to);
      else
        box->LaunchRename(in("@/a.txt"), to, c.host == Host::AskedToReplace);
    }));
    Commands expected;
    for (const std::string &command : c.commands)
      expected.push_back(in(command));
    expected.insert(expected.end(), {"PWD", "LIST"});
    EXPECT_EQ(CommandsSince(mark), expected);
    EXPECT_EQ(server->Exists(dir + "/a.txt"), !c.renamed);
    EXPECT_EQ(server->ReadFile(dir + "/" + c.to), c.renamed ? "a" : "b");
    if (c.host == Host::Declines || c.host == Host::Agrees) {
      EXPECT_EQ(asked, std::vector<std::string>{to});
    }
    EXPECT_EQ(reports.size(), c.renamed ? 0u : 1u);
    if (!c.renamed && !reports.empty()) {
      EXPECT_NE(reports[0].find(to + " exists"), std::string::npos) << reports[0];
    }
  }
}

TEST_P(RightFileTest, AListDeletionThatFailsAgainAndAgainStopsWithOneReportAndDeletesNoMore) {
  server->WriteFile("last", "data");
  ASSERT_TRUE(LoggedIn());
  TStringList names;
  for (int i = 0; i < 30; ++i)
    names.Add("/missing" + std::to_string(i));
  names.Add("/last");
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteListOfFiles(names); }));
  const Commands sent = CommandsSince(mark);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string &command) { return command.starts_with("DELE"); }),
            21);
  EXPECT_EQ(sent.back(), "LIST");
  ASSERT_EQ(reports.size(), 21u);
  EXPECT_NE(reports.back().find("Request Stopped::"), std::string::npos) << reports.back();
  EXPECT_TRUE(server->Exists("last"));
}

INSTANTIATE_TEST_SUITE_P(BothServers, RightFileTest, test::BothServers(), test::KindName);

// A rename from the current directory /top/mid/cur, of it, of one above it or of one beside it.
struct CurrentRename {
  const char *name, *from, *to, *endsIn;
};
const CurrentRename kCurrentRenames[] = {
    {"Current", "/top/mid/cur", "/top/mid/now", "/top/mid/now"},
    {"CurrentWithSeparator", "/top/mid/cur/", "/top/mid/now", "/top/mid/now"},
    {"Above", "/top/mid", "/top/moved", "/top/moved/cur"},
    {"Beside", "/top/mid/other", "/top/mid/else", "/top/mid/cur"},
};

void PrintTo(const CurrentRename &rename, std::ostream *out) {
  *out << rename.name;
}

class RenameCurrentTest : public test::BoxFixture,
                          public testing::TestWithParam<std::tuple<ServerKind, CurrentRename>> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, std::get<0>(GetParam()));
    ASSERT_TRUE(server);
  }
  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(RenameCurrentTest, MovesTheBoxAlongWithTheDirectory) {
  const CurrentRename &c = std::get<1>(GetParam());
  for (const char *dir : {"top", "top/mid", "top/mid/cur", "top/mid/other"})
    server->MakeDir(dir);
  server->WriteFile("top/mid/cur/inside.txt", "data");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/top/mid/cur/"); }));
  ASSERT_TRUE(Published([&] { box->LaunchRename(c.from, c.to); }));
  EXPECT_EQ(CurrentPath(), c.endsIn);
  EXPECT_TRUE(box->FTPThread()->Connected());
  EXPECT_NE(files->IndexOf("inside.txt"), -1);
  EXPECT_TRUE(reports.empty()) << reports.front();
}

INSTANTIATE_TEST_SUITE_P(
    BothServers, RenameCurrentTest,
    testing::Combine(test::BothServers(), testing::ValuesIn(kCurrentRenames)),
    [](const testing::TestParamInfo<std::tuple<ServerKind, CurrentRename>> &info) {
      return std::string(std::get<1>(info.param).name) +
             (std::get<0>(info.param) == ServerKind::Pyftpd ? "_pyftpdlib" : "_vsftpd");
    });

} // namespace
} // namespace qm
