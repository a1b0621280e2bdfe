// The browser's window against the sample server, driven as a user drives it: mouse clicks,
// double-clicks and keys, offscreen.
#include "windowfixture.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "fixtures/ports.h"
#include "ftpworker/dirthread.h"
#include "platform/cursor.h"
#include "platform/edit.h"
#include "platform/label.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/transcript.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

TEST_F(BrowseWindow, ConnectsAndShowsTheSampleTree) {
  ASSERT_TRUE(OpenedAnonymously()) << server->Log();
  EXPECT_EQ(CurrentPath(), "/");
  for (const char *dir : {"pub", "My Documents",
                          "\xC3\x9C"
                          "bersicht",
                          "many", "incoming"})
    EXPECT_NE(DirLine(dir), -1) << dir;
  for (const char *file : {"README.txt", "photo.jpg", "install.cgi", "data.bin"})
    EXPECT_NE(window.FileBox()->IndexOf(file), -1) << file;
  EXPECT_EQ(Status(), "anonymous@" + server->host() + "  /  (" +
                          std::to_string(window.FileBox()->Count()) + " entries)");
  EXPECT_EQ(window.PathLabel()->Caption(), "/");
}

TEST_F(BrowseWindow, ADoubleClickAndEnterGoDownAndTheRootLineGoesUp) {
  ASSERT_TRUE(OpenedAnonymously());
  settled = 0;
  qm::test::DoubleClickLine(*window.DirBox(), DirLine("pub"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(CurrentPath(), "/pub");

  settled = 0;
  window.DirBox()->setFocus();
  window.DirBox()->SetItemIndex(DirLine("linux"));
  QTest::keyClick(window.DirBox(), Qt::Key_Return);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(CurrentPath(), "/pub/linux");
  EXPECT_NE(window.FileBox()->IndexOf("README.txt"), -1);
  EXPECT_NE(Status().find("/pub/linux"), std::string::npos) << Status();

  settled = 0;
  qm::test::DoubleClickLine(*window.DirBox(), 0); // the root line: one level up
  ASSERT_TRUE(Settled());
  EXPECT_EQ(CurrentPath(), "/pub");
}

TEST_F(BrowseWindow, OpensADirectoryWithOneChangeOfDirectory) {
  window.DirBox()->FTPThread()->SetTraceEnabled(true);
  ASSERT_TRUE(OpenedAnonymously("/pub/linux"));
  EXPECT_EQ(CurrentPath(), "/pub/linux");
  const std::vector<std::string> commands = qm::test::CommandsSince(*window.DirBox()->FTPThread());
  const auto changes = std::count_if(commands.begin(), commands.end(), [](const std::string &line) {
    return line.starts_with("CWD");
  });
  EXPECT_EQ(changes, 1);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "CWD /pub/linux"), commands.end());
}

TEST_F(BrowseWindow, TheSwitchesAndTheMaskChangeWhatTheFileBoxShows) {
  ASSERT_TRUE(OpenedAnonymously());
  QTest::mouseClick(window.DetailsSwitch(), Qt::LeftButton);
  EXPECT_TRUE(window.FileBox()->FileDetails());
  const int readme = window.FileBox()->IndexOf("README.txt");
  EXPECT_EQ(readme, -1); // a details line holds more than the name
  bool tabbed = false;
  for (int i = 0; i < window.FileBox()->Count(); ++i)
    tabbed = tabbed || window.FileBox()->Strings(i).find('\t') != std::string::npos;
  EXPECT_TRUE(tabbed);
  QTest::mouseClick(window.DetailsSwitch(), Qt::LeftButton);
  EXPECT_FALSE(window.FileBox()->FileDetails());

  EXPECT_TRUE(window.FileBox()->ShowGlyphs());
  QTest::mouseClick(window.GlyphSwitch(), Qt::LeftButton);
  EXPECT_FALSE(window.FileBox()->ShowGlyphs());

  window.MaskEdit()->setFocus();
  window.MaskEdit()->selectAll();
  QTest::keyClicks(window.MaskEdit(), "*.jpg");
  QTest::keyClick(window.MaskEdit(), Qt::Key_Return);
  EXPECT_EQ(window.FileBox()->Mask(), "*.jpg");
  EXPECT_NE(window.FileBox()->IndexOf("photo.jpg"), -1);
  EXPECT_EQ(window.FileBox()->IndexOf("README.txt"), -1);
}

TEST_F(BrowseWindow, TheDirectoryOfTenThousandFilesIsListedWhole) {
  ASSERT_TRUE(OpenedAnonymously("/many"));
  EXPECT_EQ(CurrentPath(), "/many");
  EXPECT_EQ(window.FileBox()->Count(), 10000);
  EXPECT_NE(window.FileBox()->IndexOf("file10000.txt"), -1);
}

TEST_F(BrowseWindow, RefreshShowsWhatChangedOnTheServer) {
  ASSERT_TRUE(OpenedAnonymously("/incoming"));
  EXPECT_EQ(window.FileBox()->IndexOf("arrived.txt"), -1);
  std::ofstream(server->root() + "/incoming/arrived.txt") << "new";
  settled = 0;
  QTest::mouseClick(window.RefreshButton(), Qt::LeftButton);
  ASSERT_TRUE(Settled());
  EXPECT_NE(window.FileBox()->IndexOf("arrived.txt"), -1);
}

TEST_F(BrowseWindow, FailuresShowInTheStatusLineAndTheWindowStaysUsable) {
  const struct {
    const char *name;
    FtpLocation location;
    const char *password;
    const char *status;
    bool asks; // for another password, which the user declines here
  } cases[] = {
      {"refused connection",
       {qm::test::HostSetting("127.0.0.1", qm::test::FreePortBlock(1)), "anonymous", ""},
       "guest@example.org",
       "No FTP server answers at 127.0.0.1:",
       false},
      {"wrong password",
       {server->host(), test::kBrowseUser, ""},
       "not-it-4711",
       "Login refused",
       true},
      {"missing start directory",
       {server->host(), "anonymous", "/no such directory"},
       "guest@example.org",
       "The server refused to open the directory",
       false},
  };
  for (const auto &c : cases) {
    answered = 0;
    if (c.asks)
      AnswerNextDialog(Escape);
    ASSERT_TRUE(Opened(c.location, c.password)) << c.name;
    if (c.asks) {
      ASSERT_TRUE(PumpUntil([&] { return answered == 1; })) << c.name;
    }
    EXPECT_FALSE(window.DetailsText().isEmpty()) << c.name;
    EXPECT_EQ(Status().find("Socket err"), std::string::npos) << c.name << ": " << Status();
    EXPECT_TRUE(Status().starts_with(c.status)) << c.name << ": " << Status();
    EXPECT_EQ(Status().find(c.password), std::string::npos) << c.name;
    ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, ""}, test::kBrowsePassword));
    EXPECT_TRUE(Status().starts_with("browse@")) << c.name << ": " << Status();
    EXPECT_TRUE(window.DetailsText().isEmpty()) << c.name; // the success replaced the failure
  }
}

TEST_F(BrowseWindow, TheBoxesShowTheHourglassWhileTheWorkerWorks) {
  // A wrong password is answered after a pause: the login is still running meanwhile.
  AnswerNextDialog(Escape);
  window.Open({server->host(), test::kBrowseUser, ""}, "not-it-4711");
  EXPECT_TRUE(PumpUntil([&] { return window.DirBox()->Cursor() == qm::crHourGlass; }));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(PumpUntil([&] { return answered == 1; }));
  EXPECT_NE(window.DirBox()->Cursor(), qm::crHourGlass);
  EXPECT_NE(window.FileBox()->Cursor(), qm::crHourGlass);
}

} // namespace
} // namespace ftpbrowse
