// The walk and the directory box against the scripted server, for what the real servers here
// cannot be made to do: start the user below the root, move the working directory behind the
// worker's back, name a place outside the tree after a CWD.
#include "fixtures/scriptedserver.h"
#include "platform/bitmap.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/scripteddirectories.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace qm {
namespace {

using test::DirectoryLine;
using test::FirstOpaqueColumn;
using test::GlyphColumns;
using test::Lines;
using test::PumpUntil;
using test::ScriptedDirectories;
using test::ServeDirectories;

// The glyph each line is drawn with: its node's, or the bitmap it holds.
std::vector<TBitmap *> GlyphsOf(const TINetDirBx &box) {
  std::vector<TBitmap *> glyphs;
  for (int line = 0; line < box.Count(); ++line) {
    TObject *object = box.Objects(line);
    const auto *node = dynamic_cast<const TDirRecObj *>(object);
    glyphs.push_back(node ? node->Glyph() : dynamic_cast<TBitmap *>(object));
  }
  return glyphs;
}

class ScriptedWalkTest : public test::BoxFixture, public testing::Test {
protected:
  // Logs in to the scripted server, which puts the user in start.
  void LogInAt(const std::string &start, std::set<std::string> dirs,
               std::map<std::string, std::string> links = {}) {
    directories->cwd = start;
    directories->dirs = std::move(dirs);
    directories->links = std::move(links);
    ServeDirectories(server, directories);
    box->SetHost(server.host());
    ASSERT_TRUE(LoggedIn());
    ASSERT_EQ(CurrentPath(), start);
  }

  test::ScriptedFtpServer server;
  std::shared_ptr<ScriptedDirectories> directories = std::make_shared<ScriptedDirectories>();
};

TEST_F(ScriptedWalkTest, ServerElsewhereIsBroughtBackToTheCurrentNodeFirst) {
  LogInAt("/", {"/", "/pub", "/elsewhere"});
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  directories->MoveTo("/elsewhere"); // as after a new login that the worker did not see
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory(""); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD /pub", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScriptedWalkTest, RenamingTheStartDirectoryKeepsItAsTheStartUnderItsNewName) {
  server.Reply("SIZE", "550 No such file.\r\n"); // the new name is free
  server.On("RNFR", [](test::ScriptedFtpServer::Session &session, const std::string &) {
    session.Send("350 Ready for the new name.\r\n");
  });
  server.On("RNTO", [this](test::ScriptedFtpServer::Session &session, const std::string &) {
    std::lock_guard guard(directories->lock);
    directories->dirs = {"/", "/home", "/home/bob", "/home/bob/docs"};
    session.Send("250 Renamed.\r\n");
  });
  LogInAt("/home/anna", {"/", "/home", "/home/anna", "/home/anna/docs"});
  ASSERT_TRUE(Published([&] { box->SetDirectory("/home/"); })); // above the start
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchRename("/home/anna", "/home/bob"); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"SIZE /home/bob", "RNFR /home/anna", "RNTO /home/bob",
                                           "CWD /home/bob", "PWD", "CDUP", "PWD", "LIST"}));
  EXPECT_EQ(box->FTPThread()->RootDir()->Path(), "/home/bob");
  EXPECT_EQ(CurrentPath(), "/home");
  EXPECT_TRUE(reports.empty()) << reports.front();
  // The start's subdirectory by its new path.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/home/bob/docs/"); }));
  EXPECT_EQ(CurrentPath(), "/home/bob/docs");
}

TEST_F(ScriptedWalkTest, LinesBelowAStartDirectoryThatIsNotTheRoot) {
  server.SetListing(DirectoryLine("alpha") + DirectoryLine("beta"));
  LogInAt("/pub", {"/pub", "/pub/linux", "/pub/linux/kernel"});
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/linux/kernel/"); }));
  // The path reads "/linux/kernel" below the start: the root line names no user.
  EXPECT_EQ(Lines(*box),
            (std::vector<std::string>{server.host() + "::", "linux", "kernel", "alpha", "beta"}));
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(box->DirectoryText(), "/linux/kernel");
  const std::vector<TBitmap *> glyphs = {box->HostBMP.get(), box->OpenFolderBMP.get(),
                                         box->CurrentFolderBMP.get(), box->ClosedFolderBMP.get(),
                                         box->ClosedFolderBMP.get()};
  EXPECT_EQ(GlyphsOf(*box), glyphs);
  // Line k at 4k + 2; subdirectories at 4n + 10 for the n separators of "/linux/kernel".
  const int columns[] = {2, 6, 10, 18, 18};
  std::vector<int> expected;
  for (std::size_t line = 0; line < glyphs.size(); ++line)
    expected.push_back(columns[line] + FirstOpaqueColumn(*glyphs[line]));
  box->SetItemIndex(-1); // every line on the same background
  EXPECT_EQ(GlyphColumns(*box), expected);
}

// From the start /pub, "CWD link" puts the server in /public: the tree grows the root above
// its top and keeps its start, and Directory reads the path after the start's text.
TEST_F(ScriptedWalkTest, ServerNamingAPlaceOutsideTheTreeKeepsTheStartDirectory) {
  LogInAt("/pub", {"/", "/pub", "/public"}, {{"/pub/link", "/public"}});
  const TDirRecObj *startNode = box->FTPThread()->RootDir();
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/link/deeper/"); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"PWD", "CWD link", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/public");
  EXPECT_EQ(box->FTPThread()->RootDir(), startNode);
  ASSERT_NE(box->CurrentDir()->Parent(), nullptr);
  EXPECT_EQ(box->CurrentDir()->Parent()->Path(), "/");
  EXPECT_EQ(box->GetDirectory(), "lic");
  // The tree holds the root now, so the start is reached again by the plain walk.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_EQ(box->FTPThread()->RootDir(), startNode);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScriptedWalkTest, DirectWalkRefusedAFullPathGoesStepByStep) {
  box->SetDirectWalk(true);
  directories->refuseFullPaths = true;
  LogInAt("/", {"/", "/pub", "/pub/linux"});
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/linux/"); }));
  EXPECT_EQ(CommandsSince(mark), (Commands{"CWD /pub/linux", "PWD", "CWD pub", "PWD", "PWD",
                                           "CWD linux", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/pub/linux");
  EXPECT_EQ(box->LastFailure(), ""); // the refusal was the walk's own affair
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScriptedWalkTest, DirectWalkSentElsewhereIsBroughtBackAndGoesStepByStep) {
  box->SetDirectWalk(true);
  LogInAt("/pub", {"/", "/pub", "/public"}, {{"/pub/link", "/public"}});
  const TDirRecObj *startNode = box->FTPThread()->RootDir();
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/link/"); }));
  // The steps end where the server names after "CWD link", as they always did.
  EXPECT_EQ(CommandsSince(mark), (Commands{"CWD /pub/link", "PWD", "PWD", "CWD /pub", "PWD",
                                           "CWD link", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/public");
  EXPECT_EQ(box->FTPThread()->RootDir(), startNode);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScriptedWalkTest, DirectWalkAboveTheTreeTopFailsAsTheStepsDo) {
  box->SetDirectWalk(true);
  LogInAt("/pub/linux", {"/", "/pub", "/pub/linux", "/x"});
  const std::size_t mark = TraceMark();
  const int before = changes;
  box->SetDirectory("/x");
  // The failed walk discards the tree; the box's rebuild starts a new one where the server is.
  ASSERT_TRUE(PumpUntil([&] { return changes == before + 2; }));
  EXPECT_EQ(CommandsSince(mark),
            (Commands{"PWD", "CDUP", "PWD", "PWD", "CDUP", "PWD", "PWD", "LIST"}));
  EXPECT_EQ(box->LastFailure(), "Set Directory Out of Step - Non Matching Change Up");
  EXPECT_EQ(CurrentPath(), "/");
}

} // namespace
} // namespace qm
