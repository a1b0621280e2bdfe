// The file and tree operations against real servers: what they do to the disk, the commands
// they send, and what the box shows afterwards.
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "ftpworker/dirthread.h"
#include "platform/cursor.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace qm {
namespace {

using test::Lines;
using test::ServerKind;
namespace fs = std::filesystem;

class FileOperationsTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
  }

  // Every path below the served root, links not followed.
  std::set<std::string> Disk() const {
    std::set<std::string> paths;
    for (const auto &entry : fs::recursive_directory_iterator(server->root()))
      paths.insert(fs::relative(entry.path(), server->root()).string());
    return paths;
  }
  // The box's tree knows the directory, with the current directory at current.
  bool WalkedTo(const std::string &known, const std::string &current) {
    return Published([&] { box->SetDirectory(known); }) &&
           Published([&] { box->SetDirectory(current); });
  }
  bool Published(const std::function<void()> &action) { return BoxFixture::Published(action); }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(FileOperationsTest, RemovingATreeRemovesAllOfItDeepestFirstAndNothingElse) {
  for (const char *dir :
       {"a", "a/b", "a/b/sub", "a/b/sub/deeper", "a/b/empty", "a/sibling", "keep", "keep/target"})
    server->MakeDir(dir);
  for (const char *file :
       {"a/b/x", "a/b/.dot", "a/b/sub/y", "a/b/sub/deeper/z", "a/near", "keep/target/precious"})
    server->WriteFile(file, "data");
  fs::create_directory_symlink(server->root() + "/keep/target", server->root() + "/a/b/link");
  std::set<std::string> expected = Disk();
  std::erase_if(expected, [](const std::string &path) { return path.starts_with("a/b"); });
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(WalkedTo("/a/b/", "/a/"));

  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/a/b"); }));
  EXPECT_EQ(Disk(), expected);
  EXPECT_TRUE(reports.empty()) << reports.front();
  const Commands sent = CommandsSince(mark);
  // Each directory is emptied before it is removed, and nothing outside it is touched.
  auto at = [&](const std::string &command) {
    return std::find(sent.begin(), sent.end(), command) - sent.begin();
  };
  EXPECT_LT(at("RMD /a/b/sub/deeper"), at("RMD /a/b/sub"));
  EXPECT_LT(at("DELE /a/b/sub/y"), at("RMD /a/b/sub"));
  EXPECT_LT(at("RMD /a/b/sub"), at("RMD /a/b"));
  EXPECT_LT(at("DELE /a/b/link"), at("RMD /a/b"));
  // Each directory is listed from inside it, never the link.
  for (const std::string &command : sent)
    EXPECT_FALSE(command.find("keep") != std::string::npos || command == "CWD /a/b/link" ||
                 command.find("/link/") != std::string::npos)
        << command;
  // The walk back to the current directory, then the request's own listing.
  EXPECT_EQ(Commands(sent.end() - 5, sent.end()),
            (Commands{"RMD /a/b", "CWD /a", "PWD", "LIST", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/a");
  EXPECT_EQ(Lines(*box),
            (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "a", "sibling"}));
}

TEST_P(FileOperationsTest, RemovingSendsWhatTheOperationListsAndTheDetailedListing) {
  for (const char *dir : {"a", "a/b", "a/b/y"})
    server->MakeDir(dir);
  server->WriteFile("a/b/x", "x");
  server->WriteFile("a/b/y/z", "z");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(WalkedTo("/a/b/y/", "/a/b/y/"));
  const std::size_t mark = TraceMark();
  // The current directory goes too: the walk ends in the deepest directory left above it.
  // Its parent's listing first tells that /a/b is a directory, not a link; each directory is
  // listed from inside it, with dot-files.
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/a/b/"); }));
  EXPECT_EQ(CommandsSince(mark),
            (Commands{"CWD /a", "NLST -p", "LIST -a", "CWD /a/b", "NLST -p", "LIST -a",
                      "DELE /a/b/x", "CWD /a/b/y", "NLST -p", "LIST -a", "DELE /a/b/y/z",
                      "RMD /a/b/y", "RMD /a/b", "CWD /a", "PWD", "LIST", "LIST"}));
  EXPECT_FALSE(server->Exists("a/b"));
  EXPECT_EQ(CurrentPath(), "/a");
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "a"}));
  EXPECT_TRUE(reports.empty());
}

TEST_P(FileOperationsTest, RemovingTheStartAnUnknownDirectoryOrWithoutATreeSendsNothing) {
  server->MakeDir("pub");
  server->MakeDir("unwalked");
  box->SetUser("nobody");
  ASSERT_TRUE(Published([&] { box->Update(); })); // a refused login: no tree
  ASSERT_EQ(box->FTPThread()->RootDir(), nullptr);
  box->SetUser(test::kWriteUser);
  for (const char *path : {"/", "/pub"}) {
    const std::size_t mark = TraceMark();
    const std::size_t before = reports.size();
    box->DeleteDirectoryRecord(path);
    ASSERT_TRUE(test::PumpUntil([&] { return reports.size() > before; }));
    EXPECT_TRUE(CommandsSince(mark).empty());
  }
  ASSERT_TRUE(LoggedIn());
  reports.clear();
  const std::size_t mark = TraceMark();
  for (const char *path : {"/", "/unwalked/deeper", "/nowhere"})
    box->DeleteDirectoryRecord(path);
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"LIST"}));
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(server->Exists("pub"));
}

TEST_P(FileOperationsTest, AFailureInsideASubdirectoryIsReportedAndTheWalkGoesOn) {
  for (const char *dir : {"a", "a/b", "a/b/y", "a/b/y/locked", "a/b/w"})
    server->MakeDir(dir);
  for (const char *file : {"a/b/y/after", "a/b/w/later"})
    server->WriteFile(file, "data");
  // A file the server may not delete: vsftpd runs the session as the user, whom the mode
  // stops; pyftpdlib runs as root here but refuses any path that leads out of its root.
  if (GetParam() == ServerKind::Vsftpd) {
    server->WriteFile("a/b/y/locked/stuck", "data");
    ::chmod((server->root() + "/a/b/y/locked").c_str(), 0555);
  } else {
    fs::create_symlink("/etc/hostname", server->root() + "/a/b/y/locked/stuck");
  }
  box->SetCursor(crDefault);
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(WalkedTo("/a/b/", "/a/"));
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/a/b"); }));
  ::chmod((server->root() + "/a/b/y/locked").c_str(), 0755);
  const Commands sent = CommandsSince(mark);
  ASSERT_EQ(reports.size(), 3u); // the file, then the two directories above it
  EXPECT_TRUE(server->Exists("a/b/y/locked/stuck"));
  EXPECT_FALSE(server->Exists("a/b/y/after")); // the level of the failure went on ...
  EXPECT_FALSE(server->Exists("a/b/w"));       // ... and so did its parent
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "RMD /a/b/y/locked"), 0);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "RMD /a/b/y"), 1);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "RMD /a/b"), 1);
  // Published where it was, with what is left.
  EXPECT_EQ(CurrentPath(), "/a");
  EXPECT_EQ(Lines(*box),
            (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "a", "b"}));
  EXPECT_EQ(box->FTPThread()->BusyCount(), 0);
  EXPECT_EQ(box->Cursor(), crDefault);
}

TEST_P(FileOperationsTest, ATreeDeeperThanTheBoundIsReportedOnceAndItsTopStays) {
  server->MakeDir("a");
  server->MakeDir("a/b");
  server->WriteFile("a/b/top", "data");
  std::string deep = "a/b";
  for (int level = 1; level <= 101; ++level) {
    deep += "/d";
    server->MakeDir(deep);
  }
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(WalkedTo("/a/b/", "/a/"));
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/a/b"); }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("more than 100 levels below /a/b"), std::string::npos) << reports[0];
  const Commands sent = CommandsSince(mark);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const std::string &c) { return c.starts_with("RMD"); }),
            0); // nothing above the cut can be empty
  EXPECT_TRUE(server->Exists(deep));
  EXPECT_FALSE(server->Exists("a/b/top"));
  EXPECT_EQ(CurrentPath(), "/a");
}

TEST_P(FileOperationsTest, AListDeletionListsOnceAndReportsWhatFailed) {
  for (const char *file : {"one", "two", "three"})
    server->WriteFile(file, "data");
  ASSERT_TRUE(LoggedIn());
  TStringList names;
  for (const char *name : {"/one", "/missing", "/three"})
    names.Add(name);
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteListOfFiles(names); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"DELE /one", "DELE /missing", "DELE /three", "LIST"}));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(Disk(), (std::set<std::string>{"two"}));
  EXPECT_EQ(files->IndexOf("one"), -1);
  EXPECT_NE(files->IndexOf("two"), -1);
  // One file alone lists too.
  const std::size_t single = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteFile("/two"); }));
  EXPECT_EQ(CommandsSince(single), (Commands{"DELE /two", "LIST"}));
  EXPECT_TRUE(Disk().empty());
}

TEST_P(FileOperationsTest, ARenameKeepsTheStartDirectoryAndThePathAboveEvenWhenRefused) {
  server->MakeDir("pub");
  server->MakeDir("pub/inner");
  server->WriteFile("pub/old", "data");
  server->WriteFile("pub/odd >#> name", "data");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  const TDirRecObj *start = box->FTPThread()->RootDir();
  ASSERT_EQ(start->Path(), "/");
  struct Case {
    std::string from, to;
    Commands renaming;
  };
  const Case cases[] = {
      // The server is asked first whether the new name is taken.
      {"old", "new", {"SIZE new", "RNFR old", "RNTO new"}},
      // The first separator is part of the old name.
      {"odd >#> name", "plain", {"SIZE plain", "RNFR odd >#> name", "RNTO plain"}},
      {"missing", "other", {"SIZE other", "RNFR missing"}}, // refused, reported
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from);
    reports.clear();
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { box->LaunchRename(c.from, c.to); }));
    Commands expected = c.renaming;
    expected.insert(expected.end(), {"PWD", "LIST"});
    EXPECT_EQ(CommandsSince(mark), expected);
    EXPECT_EQ(reports.size(), c.renaming.size() == 2 ? 1u : 0u);
    // The tree and its start stay: the path line above the current directory leads up.
    EXPECT_EQ(box->FTPThread()->RootDir(), start);
    EXPECT_EQ(CurrentPath(), "/pub");
    EXPECT_EQ(Lines(*box),
              (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "pub", "inner"}));
  }
  EXPECT_TRUE(server->Exists("pub/new"));
  EXPECT_TRUE(server->Exists("pub/plain"));
  EXPECT_FALSE(server->Exists("pub/odd >#> name"));
  // Nothing follows the separator: nothing happens.
  const std::size_t mark = TraceMark();
  box->LaunchRename("new", "");
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"LIST"}));
  // The root line still goes up, to the start directory.
  ASSERT_TRUE(Published([&] { test::DoubleClickLine(*box, 0); }));
  EXPECT_EQ(CurrentPath(), "/");
}

TEST_P(FileOperationsTest, ARenamedDirectoryShowsByItsNewNameAndTheWalkFollowsIt) {
  server->MakeDir("pub");
  server->MakeDir("pub/inner");
  server->MakeDir("pub/inner/deep");
  ASSERT_TRUE(LoggedIn());
  const TDirRecObj *start = box->FTPThread()->RootDir();
  // A subdirectory of the current directory: its line takes the new name.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  ASSERT_TRUE(Published([&] { box->LaunchRename("/pub/inner", "/pub/moved"); }));
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_EQ(Lines(*box),
            (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "pub", "moved"}));
  // A directory above the current one: the box follows to the new path, under the same start.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/moved/deep/"); }));
  ASSERT_EQ(CurrentPath(), "/pub/moved/deep");
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchRename("/pub", "/top"); }));
  EXPECT_TRUE(server->Exists("top/moved/deep"));
  EXPECT_EQ(CurrentPath(), "/top/moved/deep");
  EXPECT_EQ(box->FTPThread()->RootDir(), start);
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{server->host() + "::" + test::kWriteUser, "top",
                                                   "moved", "deep"}));
  const Commands sent = CommandsSince(mark);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "RNTO /top"), sent.end());
  EXPECT_EQ(sent.back(), "LIST");
  EXPECT_TRUE(reports.empty()) << reports.front();
  // Up goes through the renamed path.
  ASSERT_TRUE(Published([&] { test::DoubleClickLine(*box, 0); }));
  EXPECT_EQ(CurrentPath(), "/top/moved");
}

INSTANTIATE_TEST_SUITE_P(BothServers, FileOperationsTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
