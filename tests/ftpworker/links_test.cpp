// Symbolic links on real servers: which lead to directories, how they show in both boxes, where
// entering one ends, and what operations do with them.
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"
#include "fixtures/scriptedserver.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::DoubleClickLine;
using test::Lines;
using test::PumpUntil;
using test::ServerKind;

class LinksTest : public test::BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
    for (const char *dir : {"pub", "pub/12.4", "pub/12.4/deep", "pub/12.4/deep/deeper"})
      server->MakeDir(dir);
    server->WriteFile("pub/12.4/notes.txt", "notes");
    const std::string pub = server->root() + "/pub/";
    fs::create_directory_symlink("12.4", pub + "current");           // relative
    fs::create_directory_symlink("..", pub + "parent");              // to the directory above
    fs::create_symlink("12.4/notes.txt", pub + "readme");            // to a file
    fs::create_symlink("missing", pub + "gone");                     // dangling
    fs::create_directory_symlink("deeper", pub + "12.4/deep/short"); // at depth
    // Absolute: vsftpd sees its root as "/", pyftpdlib the disk.
    fs::create_directory_symlink(Resolved() ? "/pub/12.4/deep" : pub + "12.4/deep", pub + "abs");
  }

  // vsftpd names the target in PWD after "CWD link"; pyftpdlib the link's own path.
  bool Resolved() const { return GetParam() == ServerKind::Vsftpd; }

  TDirRecObj *Child(const std::string &name) const {
    for (TDirRecObj *child = box->CurrentDir()->Child(); child; child = child->Next())
      if (child->Name() == name)
        return child;
    return nullptr;
  }

  void PressEnter(QWidget *target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(target, &release);
  }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(LinksTest, LinksToDirectoriesShowAsDirectoriesAfterTheListingAndTheRestAsFiles) {
  ASSERT_TRUE(LoggedIn());
  // The listing is shown before any probe: the first publication comes with the links as
  // files, the probe still to run.
  std::vector<bool> probing, idle;
  std::vector<int> shownAsDirectory, waiting;
  box->OnChange = [&](TObject *) {
    ++changes;
    probing.push_back(box->FTPThread()->ProbingLinks());
    // Nothing waits, yet the worker is not idle before the request's probe is done.
    waiting.push_back(box->FTPThread()->PendingCount());
    idle.push_back(box->FTPThread()->Idle());
    shownAsDirectory.push_back(files->IndexOf("/current"));
    if (probing.size() == 1) { // the user chooses while the links are probed
      box->SetItemIndex(box->IndexOf("12.4"));
      files->SetItemIndex(files->IndexOf("current"));
    }
  };
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  ASSERT_EQ(probing.size(), 2u);
  EXPECT_TRUE(probing[0]);
  EXPECT_EQ(waiting, (std::vector<int>{0, 0}));
  EXPECT_EQ(idle, (std::vector<bool>{false, false}));
  EXPECT_TRUE(box->FTPThread()->Idle());
  EXPECT_EQ(shownAsDirectory[0], -1);
  // After the LIST: into each link and back where it leads to a directory, SIZE where not.
  Commands sent = CommandsSince(mark);
  const auto list = std::find(sent.begin(), sent.end(), "LIST");
  ASSERT_NE(list, sent.end());
  EXPECT_EQ(Commands(sent.begin(), list), (Commands{"PWD", "CWD pub", "PWD"}));
  Commands probes(list + 1, sent.end());
  std::sort(probes.begin(), probes.end());
  EXPECT_EQ(box->ItemIndex(), box->IndexOf("12.4"));
  EXPECT_EQ(files->ItemIndex(), files->IndexOf("/current"));
  EXPECT_EQ(probes, (Commands{"CWD /pub", "CWD /pub", "CWD /pub", "CWD abs", "CWD current",
                              "CWD gone", "CWD parent", "CWD readme", "SIZE gone", "SIZE readme"}));

  // The directory box: the linked directories among the subdirectories, by their own names,
  // with the link glyph.
  const std::vector<std::string> lines = Lines(*box);
  for (const char *name : {"12.4", "current", "parent", "abs"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << name;
  for (const char *name : {"readme", "gone"})
    EXPECT_EQ(std::find(lines.begin(), lines.end(), name), lines.end()) << name;
  ASSERT_TRUE(Child("current") && Child("12.4"));
  EXPECT_EQ(Child("current")->Glyph(), box->LinkedFolderBMP.get());
  EXPECT_EQ(Child("12.4")->Glyph(), box->ClosedFolderBMP.get());
  // Painted one step in from the path, as every subdirectory line.
  box->SetItemIndex(-1);
  box->resize(200, box->ItemHeight() * int(lines.size() + 1));
  const std::vector<int> columns = test::GlyphColumns(*box);
  ASSERT_EQ(columns.size(), lines.size());
  EXPECT_EQ(columns[std::size_t(box->IndexOf("current"))],
            columns[std::size_t(box->IndexOf("12.4"))]);

  // The file box: directories first, links to them among them; a file link stays a file, a
  // dangling one a broken file.
  const int lastDirectory = std::max({files->IndexOf("/12.4"), files->IndexOf("/current"),
                                      files->IndexOf("/parent"), files->IndexOf("/abs")});
  for (const char *name : {"/12.4", "/current", "/parent", "/abs"})
    EXPECT_NE(files->IndexOf(name), -1) << name;
  ASSERT_NE(files->IndexOf("readme"), -1);
  ASSERT_NE(files->IndexOf("gone"), -1);
  EXPECT_LT(lastDirectory, std::min(files->IndexOf("readme"), files->IndexOf("gone")));
  EXPECT_EQ(files->Objects(files->IndexOf("/current")), box->LinkedFolderBMP.get());
  EXPECT_EQ(files->Objects(files->IndexOf("gone")), box->BrokenLinkBMP.get());
  EXPECT_EQ(files->Objects(files->IndexOf("readme")), box->UnknownBMP.get());
  // Painted: the link mark sets a linked directory's glyph apart from a plain one's, and a
  // broken link's from a file's.
  files->SetShowGlyphs(true);
  files->resize(300, files->ItemHeight() * (files->Count() + 1));
  files->SetItemIndex(-1);
  const QImage shot = files->viewport()->grab().toImage();
  const auto glyphOf = [&](const char *text) {
    return shot.copy(0, files->IndexOf(text) * files->ItemHeight(), 18, files->ItemHeight());
  };
  EXPECT_NE(glyphOf("/current"), glyphOf("/12.4"));
  EXPECT_EQ(glyphOf("/current"), glyphOf("/parent"));
  EXPECT_NE(glyphOf("gone"), glyphOf("readme"));
  // Both link glyphs come at twice the size too, for screens of a scale of 2.
  for (const char *doubled : {":/qm/NETLNKFLD@2x", ":/qm/NETBRKLNK@2x"})
    EXPECT_EQ(QImage(doubled).size(), QSize(32, 30)) << doubled;
  // The details keep the link's permissions and its target.
  files->SetLongFormFiles(true);
  std::string details;
  for (int i = 0; i < files->Count(); ++i)
    if (files->Strings(i).starts_with("/current\t"))
      details = files->Strings(i);
  EXPECT_TRUE(details.ends_with("\t-> 12.4")) << details;
  EXPECT_NE(details.find("\tlrwx"), std::string::npos) << details;
  EXPECT_TRUE(reports.empty());
}

TEST_P(LinksTest, EnteringALinkTakesTheServersWordAndUpGoesToTheParentOfWhereItEnded) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  // A double-click in the directory box.
  const int current = box->IndexOf("current");
  ASSERT_GE(current, 0);
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, current); }));
  EXPECT_EQ(CurrentPath(), Resolved() ? "/pub/12.4" : "/pub/current");
  EXPECT_EQ(Lines(*box)[2], Resolved() ? "12.4" : "current");
  EXPECT_NE(files->IndexOf("notes.txt"), -1);
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, 0); })); // one level up
  EXPECT_EQ(CurrentPath(), "/pub");

  // Enter in the directory box, on a link with an absolute target.
  box->SetFocus();
  box->SetItemIndex(box->IndexOf("abs"));
  ASSERT_TRUE(Published([&] { PressEnter(box); }));
  EXPECT_EQ(CurrentPath(), Resolved() ? "/pub/12.4/deep" : "/pub/abs");
  // A link at depth, from the file box.
  const int shortcut = files->IndexOf("/short");
  ASSERT_GE(shortcut, 0);
  ASSERT_TRUE(Published([&] { DoubleClickLine(*files, shortcut); }));
  EXPECT_EQ(CurrentPath(), Resolved() ? "/pub/12.4/deep/deeper" : "/pub/abs/short");
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, 0); }));
  EXPECT_EQ(CurrentPath(), Resolved() ? "/pub/12.4/deep" : "/pub/abs");

  // SetDirectory into a link to "..": vsftpd says where it leads; pyftpdlib nests the name.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/parent/"); }));
  EXPECT_EQ(CurrentPath(), Resolved() ? "/" : "/pub/parent");
  EXPECT_NE(files->IndexOf("/pub"), -1);
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_TRUE(reports.empty());
}

TEST_P(LinksTest, RemovingALinkedDirectoryRemovesTheLinkAloneAndADragCarriesItsOwnPath) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  ASSERT_EQ(files->Objects(files->IndexOf("/current")), box->LinkedFolderBMP.get());
  files->SetItemIndex(files->IndexOf("/current"));
  EXPECT_EQ(files->GetFullFileName(), "/pub/current");
  EXPECT_TRUE(files->SelectedIsDir());
  const std::unique_ptr<TNetFileDrag> drag(files->GetDragObject());
  ASSERT_TRUE(drag);
  EXPECT_TRUE(drag->IsDirectory());
  EXPECT_EQ(drag->DirPath(), "/pub/current");

  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/pub/current"); }));
  const Commands sent = CommandsSince(mark);
  EXPECT_NE(std::find(sent.begin(), sent.end(), "DELE /pub/current"), sent.end());
  EXPECT_EQ(std::find(sent.begin(), sent.end(), "CWD /pub/current"), sent.end());
  EXPECT_FALSE(fs::is_symlink(server->root() + "/pub/current"));
  EXPECT_TRUE(server->Exists("pub/12.4/notes.txt"));
  EXPECT_TRUE(server->Exists("pub/12.4/deep/deeper"));
  EXPECT_EQ(files->IndexOf("/current"), -1);
  EXPECT_TRUE(reports.empty());
}

// The queries never take a link for a directory: FileExists is a SIZE, which a directory
// fails; the recursive listing names each link as a file and enters none.
TEST_P(LinksTest, TheQueriesTakeLinksAsTheServerAnswersForFiles) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  EXPECT_EQ(box->FileExists("current"), TYesNoDontKnow::ynNo);
  EXPECT_EQ(box->FileExists("readme"), TYesNoDontKnow::ynYes);
  EXPECT_EQ(box->FileExists("gone"), TYesNoDontKnow::ynNo);
  TStringList target;
  box->ReadAllFilesInNetDirectory("/pub", "", &target, 5, 1000);
  std::set<std::string> paths;
  for (int i = 0; i < target.Count(); ++i)
    paths.insert(target.Strings(i));
  for (const char *path : {"/pub/current", "/pub/parent", "/pub/abs", "/pub/readme", "/pub/gone",
                           "/pub/12.4/notes.txt", "/pub/12.4/deep/short"})
    EXPECT_TRUE(paths.contains(path)) << path;
  // Nothing below a link: "/pub/current/notes.txt" or "/pub/parent/pub/..." would be there.
  EXPECT_EQ(paths.size(), 7u);
}

TEST_P(LinksTest, ADirectoryOfManyLinksIsProbedForTheFirstFewOnly) {
  constexpr int kLinks = 5000;
  server->MakeDir("many");
  for (int i = 0; i < kLinks; ++i)
    fs::create_directory_symlink("../pub", server->root() + "/many/l" + std::to_string(i));
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/many/"); }));
  const Commands sent = CommandsSince(mark);
  const auto list = std::find(sent.begin(), sent.end(), "LIST");
  ASSERT_NE(list, sent.end());
  const Commands probes(list + 1, sent.end());
  const auto bound = int(TFTPDirThread::kMostLinkProbes);
  EXPECT_EQ(int(probes.size()), 2 * bound); // into each and back
  EXPECT_EQ(std::count(probes.begin(), probes.end(), "CWD /many"), bound);
  EXPECT_EQ(box->FTPThread()->DirNames()->Count(), bound);
  EXPECT_EQ(files->Count(), kLinks);
  EXPECT_EQ(int(Lines(*box).size()), 2 + bound); // the root line, "many", the linked ones

  // A request made while the listing is shown goes first: no link is probed before it.
  bool asked = false;
  box->OnChange = [&](TObject *) {
    ++changes;
    if (!asked && box->FTPThread()->ProbingLinks()) {
      asked = true;
      box->SetDirectory("/");
    }
  };
  const std::size_t again = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  ASSERT_TRUE(PumpUntil([&] { return CurrentPath() == "/" && Settled(); }));
  EXPECT_EQ(CommandsSince(again), (Commands{"LIST", "PWD", "CDUP", "PWD", "PWD", "LIST"}));
  EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(BothServers, LinksTest, test::BothServers(), test::KindName);

// Only a 550 makes a link broken: a server that knows no SIZE says nothing of its target.
class LinkQuirksTest : public test::BoxFixture, public testing::Test {
protected:
  test::ScriptedFtpServer server;
};

TEST_F(LinkQuirksTest, ALinkIsBrokenOnlyWhereTheServerSaysItCannotBeRead) {
  server.SetListing("lrwxrwxrwx   1 ftp      ftp             7 Mar 01 09:15 bin -> usr/bin\r\n"
                    "lrwxrwxrwx   1 ftp      ftp             4 Mar 01 09:15 gone -> none\r\n");
  server.Reply("CWD", "550 Not a directory.\r\n");
  server.On("SIZE", [](test::ScriptedFtpServer::Session &session, const std::string &argument) {
    session.Send(argument == "gone" ? "550 No such file.\r\n" : "502 SIZE not known.\r\n");
  });
  box->SetHost(server.host());
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(CommandsSince(mark),
            (Commands{"LIST", "CWD bin", "SIZE bin", "CWD gone", "SIZE gone"}));
  EXPECT_EQ(files->Objects(files->IndexOf("bin")), box->UnknownBMP.get());
  EXPECT_EQ(files->Objects(files->IndexOf("gone")), box->BrokenLinkBMP.get());
  EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace qm
