// The direct walk beside the step-by-step walk on the real servers: for every walk case both
// leave the same tree, start and current directory, lines and lists; and what the direct walk
// sends, whatever the depth.
#include "dirtree/dirrecobj.h"
#include "ftpworker/dirthread.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <tuple>

namespace qm {
namespace {

using test::Lines;
using test::PumpUntil;
using test::ServerKind;

// The directories every case may walk through; /deep holds ten levels, l01 to l10.
void MakeWalkTree(const test::RealFtpServer &server) {
  for (const char *dir : {"a", "a/b", "a/b/c", "a/c", "pub", "pub/linux", "pub/linux/kernel",
                          "pub/linux/kernel/sub", "public", "incoming"})
    server.MakeDir(dir);
  std::string deep = "deep";
  server.MakeDir(deep);
  for (int level = 1; level <= 10; ++level)
    server.MakeDir(deep += (level < 10 ? "/l0" : "/l") + std::to_string(level));
  server.WriteFile("a/b/notes.txt", "notes");
  // vsftpd names the link's target after "CWD deeplink", pyftpdlib the link's own path.
  std::filesystem::create_directory_symlink("pub/linux/kernel", server.root() + "/deeplink");
}

std::string DeepPath(int levels) {
  std::string path = "/deep";
  for (int level = 1; level <= levels; ++level)
    path += (level < 10 ? "/l0" : "/l") + std::to_string(level);
  return path;
}

std::vector<std::string> Strings(const TStringList *list) {
  std::vector<std::string> strings;
  for (int i = 0; list && i < list->Count(); ++i)
    strings.push_back(list->Strings(i));
  return strings;
}

// The details lines without their date field: a directory a walk makes carries the minute it
// was made in, and the two walks may run on either side of a minute's turn.
std::vector<std::string> DetailsWithoutDates(const TStringList *list) {
  std::vector<std::string> details = Strings(list);
  for (std::string &line : details) {
    const std::size_t nameEnd = line.find('\t');
    const std::size_t dateStart =
        nameEnd == std::string::npos ? nameEnd : line.find('\t', nameEnd + 1);
    const std::size_t dateEnd =
        dateStart == std::string::npos ? dateStart : line.find('\t', dateStart + 1);
    if (dateEnd != std::string::npos)
      line.erase(dateStart + 1, dateEnd - dateStart - 1);
  }
  return details;
}

// Every node's path, depth first from the top of the tree.
void CollectTree(const TDirRecObj *node, std::vector<std::string> &paths) {
  for (; node; node = node->Next()) {
    paths.push_back(node->Path());
    CollectTree(node->Child(), paths);
  }
}

// What a host application and its user can see of a box after a walk.
struct Outcome {
  std::vector<std::string> tree;
  std::string start;
  std::string current;
  std::vector<std::string> lines;
  std::vector<std::string> fileLines;
  std::vector<std::string> dirNames;
  std::vector<std::string> fileNames;
  std::vector<std::string> fileDetails;
  bool connected = false;
  std::string lastFailure;
  std::vector<std::string> reports;

  bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &outcome, std::ostream *out) {
  auto print = [out](const char *name, const std::vector<std::string> &texts) {
    *out << "\n  " << name << ':';
    for (const std::string &text : texts)
      *out << " [" << text << ']';
  };
  print("tree", outcome.tree);
  *out << "\n  start: " << outcome.start << "\n  current: " << outcome.current;
  print("lines", outcome.lines);
  print("file lines", outcome.fileLines);
  print("directory names", outcome.dirNames);
  print("file names", outcome.fileNames);
  print("file details", outcome.fileDetails);
  *out << "\n  connected: " << outcome.connected << "\n  last failure: " << outcome.lastFailure;
  print("reports", outcome.reports);
}

enum class Move { Set, Create, Reset, Limit };

struct WalkCase {
  const char *name;
  std::string from;
  Move move;
  // The path walked to; for a reset the line selected (empty: the root line).
  std::string target;
  // Where the step-by-step walk ends; empty where that depends on the server.
  const char *endsIn;
  // What the case makes on the server, removed before the other walk runs.
  std::vector<std::string> made = {};
  // A walk that loses track publishes twice: the box rebuilds from a new tree.
  int publications = 1;
  // Logged in as the user who may only read.
  bool readOnly = false;
};

void PrintTo(const WalkCase &c, std::ostream *out) {
  *out << c.name;
}

// One box logged in to the server, walking in one mode.
class Walker : public test::BoxFixture {
public:
  Walker(test::RealFtpServer &server, bool direct, bool readOnly) {
    box->SetHost(server.host());
    box->SetUser(readOnly ? test::kAnonymousUser : test::kWriteUser);
    box->SetPassword(readOnly ? test::kAnonymousPassword : test::kWritePassword);
    box->SetDirectWalk(direct);
  }

  Outcome Run(const WalkCase &c) {
    EXPECT_TRUE(LoggedIn());
    EXPECT_TRUE(Published([&] { box->SetDirectory(c.from); }));
    const int before = changes;
    Act(c);
    EXPECT_TRUE(PumpUntil([&] { return changes >= before + c.publications && Settled(); }));
    return Seen();
  }

private:
  void Act(const WalkCase &c) {
    switch (c.move) {
    case Move::Set:
      box->SetDirectory(c.target);
      break;
    case Move::Create:
      box->LaunchSetMakeDirectory(c.target, true);
      break;
    case Move::Reset:
      box->SetItemIndex(c.target.empty() ? 0 : box->IndexOf(c.target));
      box->LaunchResetFTPDir();
      break;
    case Move::Limit: {
      auto *request = new TFTPCompActionList(TFTPActions::taSetDir, c.target);
      request->FLevels = 2;
      box->FTPThread()->PushList(request);
      break;
    }
    }
  }

  Outcome Seen() const {
    Outcome seen;
    const TDirRecObj *top = box->FTPThread()->RootDir();
    seen.start = top ? top->Path() : "-";
    while (top && top->Parent())
      top = top->Parent();
    CollectTree(top, seen.tree);
    seen.current = CurrentPath();
    seen.lines = Lines(*box);
    seen.fileLines = Lines(*files);
    seen.dirNames = Strings(box->FTPThread()->DirNames());
    seen.fileNames = Strings(box->ListOfCurrentFilesInDir());
    seen.fileDetails = DetailsWithoutDates(box->ExtendedFileList());
    seen.connected = box->FTPThread()->Connected();
    seen.lastFailure = box->LastFailure();
    seen.reports = reports;
    return seen;
  }
};

class WalkModesTest : public testing::TestWithParam<std::tuple<ServerKind, WalkCase>> {};

TEST_P(WalkModesTest, BothWalksLeaveTheSameTreeDirectoriesLinesAndLists) {
  const auto &[kind, c] = GetParam();
  auto server = test::StartServer(kind);
  MakeWalkTree(*server);
  auto walk = [&](bool direct) {
    Walker walker(*server, direct, c.readOnly);
    const Outcome outcome = walker.Run(c);
    for (const std::string &made : c.made)
      std::filesystem::remove_all(server->root() + "/" + made);
    return outcome;
  };
  const Outcome steps = walk(false);
  const Outcome direct = walk(true);
  if (*c.endsIn) {
    EXPECT_EQ(steps.current, c.endsIn);
  }
  EXPECT_EQ(direct, steps);
}

const WalkCase kWalkCases[] = {
    {"EmptyTarget", "/a/b/", Move::Set, "", "/a/b"},
    {"CurrentDirectory", "/a/b/", Move::Set, "/a/b", "/a/b"},
    {"CurrentDirectoryAndSeparator", "/pub/", Move::Set, "/pub/", "/pub"},
    {"OneDown", "/a/", Move::Set, "/a/b", "/a/b"},
    {"TwoDownWithSeparator", "/", Move::Set, "/a/b/", "/a/b"},
    {"TwoDownEndsAbove", "/", Move::Set, "/a/b", "/a"},
    {"TwoUp", "/a/b/c/", Move::Set, "/a", "/a"},
    {"Sibling", "/a/b/", Move::Set, "/a/c", "/a"},
    {"UpAndDownPastAPrefix", "/pub/", Move::Set, "/public", "/public"},
    {"CousinThroughTheRoot", "/a/b/", Move::Set, "/incoming", "/incoming"},
    {"TenDown", "/deep/", Move::Set, DeepPath(10) + "/", ""},
    {"TenUp", DeepPath(10) + "/", Move::Set, "/deep", "/deep"},
    {"LinkToADirectory", "/", Move::Set, "/deeplink/sub/", ""},
    {"MakeOneBelow", "/a/", Move::Create, "/a/new", "/a", {"a/new"}},
    {"MakeTwoEndsInTheFirst", "/a/", Move::Create, "/a/x/y", "/a/x", {"a/x"}},
    {"MakeTwoWithSeparator", "/a/", Move::Create, "/a/x/y/", "/a/x/y", {"a/x"}},
    {"MakeBelowExistingLevels", "/", Move::Create, "/a/b/x/y/", "/a/b/x/y", {"a/b/x"}},
    {"RefusedStep", "/a/", Move::Set, "/a/missing/", "/a", {}, 2},
    {"RefusedMake", "/a/", Move::Create, "/a/new/", "/a", {}, 2, true},
    {"PastTheLevelLimit", "/", Move::Limit, "/a/b/c/", ""},
    {"ResetToASubdirectoryLine", "/a/", Move::Reset, "b", "/a/b"},
    {"ResetFromTheRootLine", "/a/b/", Move::Reset, "", "/a"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WalkModesTest,
                         testing::Combine(test::BothServers(), testing::ValuesIn(kWalkCases)),
                         [](const testing::TestParamInfo<WalkModesTest::ParamType> &info) {
                           const ServerKind kind = std::get<0>(info.param);
                           return std::string(std::get<1>(info.param).name) + "_" +
                                  test::KindName(testing::TestParamInfo<ServerKind>(kind, 0));
                         });

class DirectWalkTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
    MakeWalkTree(*server);
    box->SetDirectWalk(true);
    ASSERT_TRUE(LoggedIn());
  }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(DirectWalkTest, OneChangeAndOneReadingAtEveryDepth) {
  for (const int depth : {1, 5, 10}) {
    SCOPED_TRACE(depth);
    ASSERT_TRUE(Published([&] { box->SetDirectory("/deep/"); }));
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { box->SetDirectory(DeepPath(depth) + "/"); }));
    EXPECT_EQ(CommandsSince(mark), (Commands{"CWD " + DeepPath(depth), "PWD", "LIST"}));
    EXPECT_EQ(CurrentPath(), DeepPath(depth));
    // Up to the parent, as the root line's reset goes.
    const std::size_t upMark = TraceMark();
    box->SetItemIndex(0);
    ASSERT_TRUE(Published([&] { box->LaunchResetFTPDir(); }));
    EXPECT_EQ(CommandsSince(upMark), (Commands{"CWD " + DeepPath(depth - 1), "PWD", "LIST"}));
  }
  EXPECT_TRUE(reports.empty());
}

TEST_P(DirectWalkTest, MakingGoesStraightToTheDeepestExistingLevelThenStepByStep) {
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchSetMakeDirectory("/a/b/x/y/", true); }));
  EXPECT_EQ(CommandsSince(mark),
            (Commands{"CWD /a/b/x/y", "CWD /a/b/x", "CWD /a/b", "PWD",       //
                      "PWD", "CWD x", "MKD x", "PWD", "PWD", "CWD x", "PWD", //
                      "PWD", "CWD y", "MKD y", "PWD", "PWD", "CWD y", "PWD", "LIST"}));
  EXPECT_TRUE(server->Exists("a/b/x/y"));
  EXPECT_EQ(CurrentPath(), "/a/b/x/y");
}

INSTANTIATE_TEST_SUITE_P(BothServers, DirectWalkTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
