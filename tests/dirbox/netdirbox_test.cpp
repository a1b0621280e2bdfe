/*
 * Checks the directory box without contacting a server: the parsing of socket error texts, the
 * default details and glyphs, the design-time state, the timing of updates, and the links to a
 * file box and a label. Tests that need a worker first call LaunchChangeServer with an empty host,
 * which links the worker but leaves it idle. Whether a change of server ran is then read from the
 * box's own lines, because such a change clears them. The remaining tests use a form as owner and
 * delete a linked component to see the link end.
 */
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "platform/exception.h"
#include "platform/label.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ShouldShow, ReadsTheSocketErrorNumberFromCharacters12To19) {
  struct Case {
    std::string text;
    bool shown;
  };
  const std::string head = "Socket err "; // 11 characters
  // The window is eight characters wide. With three spaces after the 11-character head, '10061'
  // takes characters 15 to 19 and the text that follows lies outside; with no spaces, '10061abc'
  // falls wholly inside and is not read as a number. A sign is refused as well, and a text too
  // short to reach the window is not shown.
  const Case cases[] = {
      {head + "   10061 Connection refused (127.0.0.1:21)", true},
      {head + "10061", true},    // 16 characters, the number at 12 to 16
      {head + "10061\n", false}, // the break falls inside the window
      {head + "   10060 Connection timed out", false},
      {head + "       0", false},
      {head + "   10013", true},
      {head + "   10039", true},
      {head + "   10049", true},
      {head + "   10050", true},
      {head + "   10051", true},
      {head + "   10052", true},
      {head + "   10053", true},
      {head + "   10064", true},
      {head + "   10065", true},
      {head + "  +10061", false},
      {head + "10061abc", false},
      {"short", false},
      {"", false},
      {"530 Login incorrect.", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(TINetDirBx::ShouldShow(c.text), c.shown) << '"' << c.text << '"';
}

TEST(DirBox, InitialDetailsAndSettersThatIgnoreEmptyTexts) {
  TINetDirBx box;
  EXPECT_EQ(box.GetHost(), "localhost");
  EXPECT_EQ(box.GetUser(), "anonymous");
  EXPECT_NE(box.GetPassword().find('@'), std::string::npos);
  EXPECT_EQ(box.Width(), 145);
  box.SetHost("127.0.0.1:2121");
  box.SetUser("");
  box.SetPassword("");
  EXPECT_EQ(box.GetHost(), "127.0.0.1:2121");
  EXPECT_EQ(box.GetUser(), "anonymous");
  // The empty host goes in together with a new user and password, so one empty argument must not
  // stop the other two from being taken over.
  box.ModifyServerDetails("", "writer", "secret");
  EXPECT_EQ(box.GetUser(), "writer");
  EXPECT_EQ(box.GetPassword(), "secret");
}

TEST(DirBox, GlyphsAreLoadedOnceWithTheirSizes) {
  TINetDirBx box;
  const std::pair<TBitmap *, int> glyphs[] = {
      {box.HostBMP.get(), 16},          {box.NoHostBMP.get(), 15},
      {box.OpenFolderBMP.get(), 16},    {box.ClosedFolderBMP.get(), 16},
      {box.CurrentFolderBMP.get(), 16}, {box.ExeBMP.get(), 16},
      {box.UnknownBMP.get(), 16},       {box.TextBMP.get(), 16},
      {box.PictureBMP.get(), 16},
  };
  for (const auto &[glyph, width] : glyphs) {
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->Width(), width);
    EXPECT_EQ(glyph->Height(), 15);
  }
  // Item height: the 15-pixel folder glyph plus one, unless the font is taller.
  EXPECT_EQ(box.ItemHeight(), std::max(16, GetFontHeight(box.Font()) + 1));

  // ReadBitmaps is reached through a derived class. The constructor has already loaded the glyphs,
  // so the first explicit call is the second load and must raise.
  struct ReadAgain : TINetDirBx {
    void Again() { ReadBitmaps(); }
  } again;
  try {
    again.Again();
    FAIL() << "a second load must raise";
  } catch (const Exception &error) {
    EXPECT_STREQ(error.what(), "Dual Open ReadbitMaps");
  }
}

TEST(DirBox, ItemHeightFollowsTheFontButNeverGoesBelowTheFolderGlyph) {
  TINetDirBx box;
  QFont font = box.Font();
  font.setPixelSize(6);
  box.SetFont(font);
  EXPECT_EQ(box.ItemHeight(), 16); // the 15-pixel folder glyph plus one
  font.setPixelSize(30);
  box.SetFont(font);
  EXPECT_EQ(box.ItemHeight(), GetFontHeight(font) + 1);
  EXPECT_GT(box.ItemHeight(), 16);
}

TEST(DirBox, AtDesignTimeThereIsNoWorker) {
  TComponent form;
  // The form is put into design mode before the box is constructed, so that the box finds its
  // owner designing from the start and has no worker even directly after construction.
  form.SetDesigning(true);
  auto *box = new TINetDirBx(&form);
  EXPECT_EQ(box->FTPThread(), nullptr);
  EXPECT_EQ(box->DirectorySeparator(), '\\');
  EXPECT_EQ(box->ListOfCurrentFilesInDir(), nullptr);
  // The line is there so that the count of 0 after SetDirectory proves a clear and not just a list
  // that was empty all along.
  box->AddObject("line", nullptr);
  box->SetDirectory("/pub");
  EXPECT_EQ(box->Count(), 0); // cleared, nothing queued
  box->LaunchChangeServer(box->Server());
  EXPECT_EQ(box->GetHost(), ""); // only the host is emptied
  box->Update();
  box->LaunchBuildList();
  box->DeleteFile("/a");
  EXPECT_EQ(box->FTPThread(), nullptr);
}

// A change of server clears the box's lines: an item added before shows whether one ran.
bool ChangedServer(TINetDirBx &box, const std::function<void()> &action) {
  // When the action changes nothing the marker stays in the box, which does no harm to a later
  // call: only a count of 0 counts as a change, however many markers have gathered.
  box.AddObject("marker", nullptr);
  action();
  return box.Count() == 0;
}

TEST(DirBox, TryUpdateRunsAtMostOnceInFiveMinutesUnlessForced) {
  TINetDirBx box;
  TFTPServerRecord noHost;
  noHost.UserName = "anonymous";
  double now = 46000.5;
  // The clock counts in days, so 1.0 / 288 is 1440 / 288 = 5 minutes. Replacing it lets the test
  // step over the limit without waiting.
  box.Now = [&] { return now; };
  // An empty host keeps the worker idle: the change of server is then only a reset.
  box.LaunchChangeServer(noHost);
  EXPECT_TRUE(ChangedServer(box, [&] { EXPECT_TRUE(box.TryUpdate(false)); }));
  now += 1.0 / 288; // exactly five minutes: not yet
  EXPECT_FALSE(ChangedServer(box, [&] { EXPECT_FALSE(box.TryUpdate(false)); }));
  EXPECT_TRUE(ChangedServer(box, [&] { EXPECT_TRUE(box.TryUpdate(true)); }));
  // Nine minutes have passed since the first update but only four since the forced one, so a
  // refusal here can only come from the forced update having restarted the interval.
  now += 4.0 / 1440; // four minutes after the forced update
  EXPECT_FALSE(ChangedServer(box, [&] { EXPECT_FALSE(box.TryUpdate(false)); }))
      << "the forced update restarted the five minutes";
  // The extra 1e-6 of a day, about 0.09 seconds, takes the time just past five minutes, since
  // exactly five minutes still refuses.
  now += 1.0 / 1440 + 1e-6;
  EXPECT_TRUE(ChangedServer(box, [&] { EXPECT_TRUE(box.TryUpdate(false)); }));
}

TEST(DirBox, UpdateChangesServerWhenTheWorkerIsNotLoggedInWithTheseDetails) {
  TINetDirBx box;
  box.LaunchChangeServer(TFTPServerRecord{}); // links the worker and empties the host
  EXPECT_TRUE(ChangedServer(box, [&] { box.Update(); }));
  EXPECT_EQ(box.FTPThread()->Server().HomeDir, "");
}

TEST(DirBox, LaunchChangeServerCopiesTheDetailsWithoutHomeDirAndClearsBothLists) {
  TINetDirBx box;
  TINetFileBx files;
  box.SetNetFileList(&files);
  // The stale line is added after linking, because linking makes the file box reread its list and
  // would replace it.
  files.AddObject("stale", nullptr);
  TFTPServerRecord server{"user", "", "/home/user", "pw"};
  box.LaunchChangeServer(server);
  const TFTPServerRecord expected{"user", "", "", "pw"};
  EXPECT_EQ(box.Server(), expected);
  EXPECT_EQ(box.FTPThread()->Server(), expected);
  EXPECT_EQ(box.Count(), 0);
  EXPECT_EQ(files.Count(), 0);
}

TEST(DirBox, FileBoxLinkSurvivesNilAndEndsWhenTheFileBoxGoes) {
  TComponent form;
  auto *box = new TINetDirBx(&form);
  auto *files = new TINetFileBx(&form);
  box->SetNetFileList(files);
  EXPECT_EQ(files->NetDirectoryList(), box);
  files->AddObject("stale", nullptr);
  // The count alone would not show the reread, since one line stood there before as well; the text
  // '- No Files -' in place of 'stale' does.
  box->SetNetFileList(nullptr); // relinks the same box, which rereads
  EXPECT_EQ(box->NetFileList(), files);
  EXPECT_EQ(files->NetDirectoryList(), box);
  EXPECT_EQ(files->Count(), 1);
  EXPECT_EQ(files->Strings(0), "- No Files -");
  delete files;
  EXPECT_EQ(box->NetFileList(), nullptr);
}

TEST(DirBox, LabelLinkEndsWhenTheLabelGoes) {
  TComponent form;
  auto *box = new TINetDirBx(&form);
  auto *label = new TLabel(&form);
  box->SetDirLabel(label);
  box->SetDirLabelCaption();
  EXPECT_EQ(label->Caption(), "No Connection");
  delete label;
  EXPECT_EQ(box->DirLabel(), nullptr);
}

TEST(DirBox, RefreshIfFileInDirectoryWithoutCurrentDirectoryDoesNothing) {
  TINetDirBx box;
  box.LaunchChangeServer(TFTPServerRecord{});
  // The marker surviving the call is the evidence here: without a current directory there is
  // nothing to compare the file's path with, so no update follows.
  EXPECT_FALSE(ChangedServer(box, [&] { box.RefreshIfFileInDirectory("/pub/a.txt"); }));
}

TEST(DirBox, BuildListWithoutListingShowsNoConnection) {
  TINetDirBx box;
  box.LaunchChangeServer(TFTPServerRecord{});
  // A null listing still yields two lines, each carrying its glyph as the line's object, with no
  // line selected. The full directory name is then '@' and not an empty text.
  box.BuildList(nullptr);
  ASSERT_EQ(box.Count(), 2);
  EXPECT_EQ(box.Strings(0), "No FTP Connection");
  EXPECT_EQ(box.Objects(0), box.NoHostBMP.get());
  EXPECT_EQ(box.Strings(1), "No Connection");
  EXPECT_EQ(box.Objects(1), box.ClosedFolderBMP.get());
  EXPECT_EQ(box.ItemIndex(), -1);
  EXPECT_EQ(box.FullDirectoryName(), "@");
}

} // namespace
} // namespace qm
