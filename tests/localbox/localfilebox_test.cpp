// The local file box on a real temporary directory: what it lists and in which order, the glyph
// of each file, the selected path, double-clicks as the mouse makes them, and unreadable
// directories. Every reread must leave the process's current directory where it was.
#include "localbox/localfilebox.h"

#include "fixtures/tempdir.h"
#include "platform/bitmap.h"
#include "platform/directorylistbox.h"
#include "platform/inouterror.h"
#include "platform/screen.h"
#include "support/boxlines.h"
#include "support/localtree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Lines;
using test::MakeEntries;

class LocalFileBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    box.OnChange = [this](TObject *) {
      ++changes;
      EXPECT_EQ(test::CurrentDirectory(), startDirectory) << "a reread moved the current directory";
    };
    box.OnDblClick = [this](TObject *) { ++doubleClicks; };
    box.resize(200, 90);
  }
  void TearDown() override { EXPECT_EQ(test::CurrentDirectory(), startDirectory); }

  std::string Path(const std::string &name) const { return dir.path() + "/" + name; }
  int Row(const std::string &text) const {
    const int row = box.IndexOf(text);
    EXPECT_GE(row, 0) << text << " is not listed";
    return row;
  }

  const std::string startDirectory = test::CurrentDirectory();
  test::TempDir dir{"qm-local"};
  TLclFileBx box;
  int changes = 0;
  int doubleClicks = 0;
};

TEST_F(LocalFileBoxTest,
       DirectoriesStandOnTopInCaseInsensitiveOrderAboveAllFilesAndHiddenOnesAreLeftOut) {
  MakeEntries(dir.path(), {"zeta/", "Alpha/", "beta/", "b", "A.txt", "_x", "0file", "Zoo.c",
                           ".hidden", ".hiddendir/"});
  box.SetDirectory(dir.path());
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"/Alpha", "/beta", "/zeta", "0file", "_x",
                                                  "A.txt", "b", "Zoo.c"}));
  EXPECT_EQ(changes, 1);
}

TEST_F(LocalFileBoxTest, MaskAndFileTypeOfThePlatformBoxPlayNoPart) {
  MakeEntries(dir.path(), {"sub/", "notes.txt", "prog.c", ".profile"});
  box.SetMask("*.txt");
  box.SetFileType(ftNormal | ftHidden);
  box.SetDirectory(dir.path());
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"/sub", "notes.txt", "prog.c"}));
}

TEST_F(LocalFileBoxTest, EachFileCarriesTheGlyphOfItsLowerCasedExtensionEvenWithoutShowGlyphs) {
  struct Case {
    const char *name;
    std::unique_ptr<TBitmap> TLclFileBx::*glyph;
  };
  const Case cases[] = {
      {"PHOTO.JPG", &TLclFileBx::PictureBMP}, {"anim.gif", &TLclFileBx::PictureBMP},
      {"pic.Bmp", &TLclFileBx::PictureBMP},   {"image.jpeg", &TLclFileBx::UnknownBMP},
      {"page.html", &TLclFileBx::UnknownBMP}, {"index.htm", &TLclFileBx::TextBMP},
      {"notes.TXT", &TLclFileBx::TextBMP},    {"letter.doc", &TLclFileBx::TextBMP},
      {"script.cgi", &TLclFileBx::ExeBMP},    {"page.asp", &TLclFileBx::ExeBMP},
      {"RUN.EXE", &TLclFileBx::ExeBMP},       {"x.com", &TLclFileBx::ExeBMP},
      {"y.bat", &TLclFileBx::ExeBMP},         {"z.pif", &TLclFileBx::ExeBMP},
      {"README", &TLclFileBx::UnknownBMP},    {"archive.txt.gz", &TLclFileBx::UnknownBMP},
      {"trailing.", &TLclFileBx::UnknownBMP}, {"notes.txt~", &TLclFileBx::UnknownBMP},
  };
  for (const Case &c : cases)
    MakeEntries(dir.path(), {c.name});
  MakeEntries(dir.path(), {"folder.jpg/"});
  ASSERT_FALSE(box.ShowGlyphs());
  box.SetDirectory(dir.path());
  for (const Case &c : cases)
    EXPECT_EQ(box.Objects(Row(c.name)), (box.*c.glyph).get()) << c.name;
  EXPECT_EQ(box.Objects(Row("/folder.jpg")), nullptr)
      << "directories carry a glyph only with ShowGlyphs";

  box.SetShowGlyphs(true);
  EXPECT_EQ(box.Objects(Row("/folder.jpg")), box.DirBMP.get());
  EXPECT_EQ(box.Objects(Row("PHOTO.JPG")), box.PictureBMP.get());
}

TEST_F(LocalFileBoxTest, GlyphsShowInThePaintOnlyWithShowGlyphs) {
  MakeEntries(dir.path(), {"Photos/", "cat.gif"});
  box.SetDirectory(dir.path());
  const auto topOf = [this](int row) {
    return row * box.ItemHeight() + (box.ItemHeight() - box.DirBMP->Height()) / 2;
  };
  QImage shot = box.viewport()->grab().toImage();
  EXPECT_FALSE(test::ShowsGlyph(shot, *box.PictureBMP, 2, topOf(1)));

  box.SetShowGlyphs(true);
  shot = box.viewport()->grab().toImage();
  EXPECT_TRUE(test::ShowsGlyph(shot, *box.DirBMP, 2, topOf(0)));
  EXPECT_TRUE(test::ShowsGlyph(shot, *box.PictureBMP, 2, topOf(1)));
}

TEST_F(LocalFileBoxTest, FilePathOfTheSelectionBelowTheRootAndAtIt) {
  MakeEntries(dir.path(), {"Photos/", "a.txt"});
  box.SetDirectory(dir.path() + "/"); // a separator at the end is not doubled
  EXPECT_EQ(box.FileName(), "") << "nothing selected";
  box.SetItemIndex(Row("/Photos"));
  EXPECT_EQ(box.FileName(), Path("Photos"));
  box.SetItemIndex(Row("a.txt"));
  EXPECT_EQ(box.FileName(), Path("a.txt"));

  box.SetDirectory("/");
  EXPECT_EQ(box.Directory(), "/");
  box.SetItemIndex(Row("/tmp"));
  EXPECT_EQ(box.FileName(), "/tmp");
}

TEST_F(LocalFileBoxTest, NamesThatAreNotUtf8AreListedAndHandedBackByteForByte) {
  const std::string latin1 = "caf\xe9.txt";
  const std::string broken = "\xff\xfe";
  MakeEntries(dir.path(), {latin1, broken + "/"});
  box.SetDirectory(dir.path());
  box.SetShowGlyphs(true);
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"/" + broken, latin1}));
  EXPECT_EQ(box.Objects(1), box.TextBMP.get());
  box.SetItemIndex(1);
  EXPECT_EQ(box.FileName(), Path(latin1));
  EXPECT_TRUE(std::filesystem::exists(box.FileName()));
  EXPECT_FALSE(box.viewport()->grab().isNull()); // drawn with replacement characters
}

TEST_F(LocalFileBoxTest, AnEmptyDirectoryGivesAnEmptyListAndStillNotifies) {
  MakeEntries(dir.path(), {"empty/", "file"});
  box.SetDirectory(dir.path());
  box.SetDirectory(Path("empty"));
  EXPECT_EQ(box.Count(), 0);
  EXPECT_EQ(changes, 2);
}

// As root every directory can be read whatever its permissions say, so unreadable directories
// are made of a path that names a file, a path that never was, and a directory that vanished.
TEST_F(LocalFileBoxTest, AnUnreadableDirectoryRaisesAndLeavesItemsDirectoryAndCursorAsTheyWere) {
  MakeEntries(dir.path(), {"gone/", "gone/inside", "plain", "kept"});
  box.SetDirectory(Path("gone"));
  std::filesystem::remove_all(Path("gone"));
  Screen->SetCursor(crDrag);
  struct Case {
    const char *what;
    std::function<void()> reread;
  };
  const Case cases[] = {
      {"vanished", [&] { box.ReadFileNames(); }},
      {"a file", [&] { box.SetDirectory(Path("plain")); }},
      {"never was", [&] { box.SetDirectory(Path("nothing/below")); }},
  };
  for (const Case &c : cases) {
    EXPECT_THROW(c.reread(), EInOutError) << c.what;
    EXPECT_EQ(Lines(box), (std::vector<std::string>{"inside"})) << c.what;
    EXPECT_EQ(box.Directory(), Path("gone")) << c.what;
    EXPECT_EQ(Screen->Cursor(), crDrag) << c.what;
  }
  EXPECT_EQ(changes, 1);
  Screen->SetCursor(crDefault);
}

TEST_F(LocalFileBoxTest, TheErrorNamesTheDirectoryAndTheReason) {
  MakeEntries(dir.path(), {"plain"});
  try {
    box.SetDirectory(Path("plain"));
    FAIL() << "no error";
  } catch (const EInOutError &error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot read directory " + Path("plain") + ": Not a directory");
    EXPECT_EQ(error.ErrorCode(), ENOTDIR);
  }
}

class LocalFileBoxClickTest : public LocalFileBoxTest {
protected:
  void SetUp() override {
    LocalFileBoxTest::SetUp();
    MakeEntries(dir.path(), {"Photos/", "Photos/cat.gif", "notes.txt"});
  }
};

TEST_F(LocalFileBoxClickTest, DoubleClickOnADirectoryMovesTheLinkedDirectoryListAndTheBoxThere) {
  TDirectoryListBox dirs;
  dirs.SetDirectory(dir.path());
  dirs.SetFileList(&box);
  ASSERT_EQ(box.Directory(), dir.path());
  test::DoubleClickLine(box, Row("/Photos"));
  EXPECT_EQ(dirs.Directory(), Path("Photos"));
  EXPECT_EQ(box.Directory(), Path("Photos"));
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"cat.gif"}));
  EXPECT_EQ(doubleClicks, 0);
}

TEST_F(LocalFileBoxClickTest, DoubleClickOnADirectoryWithoutADirectoryListFiresOnDblClickAndStays) {
  box.SetDirectory(dir.path());
  test::DoubleClickLine(box, Row("/Photos"));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(box.Directory(), dir.path());
  EXPECT_EQ(Lines(box), (std::vector<std::string>{"/Photos", "notes.txt"}));
}

TEST_F(LocalFileBoxClickTest, DoubleClickOnAFileOrBelowTheLastLineFiresOnDblClickAndStays) {
  TDirectoryListBox dirs;
  dirs.SetDirectory(dir.path());
  dirs.SetFileList(&box);
  test::DoubleClickLine(box, Row("notes.txt"));
  test::DoubleClickLine(box, 4); // no line there: the selection stays on the file
  EXPECT_EQ(doubleClicks, 2);
  EXPECT_EQ(dirs.Directory(), dir.path());
  EXPECT_EQ(box.Directory(), dir.path());
}

TEST_F(LocalFileBoxClickTest, DoubleClickOnADirectoryThatVanishedFiresOnDblClick) {
  TDirectoryListBox dirs;
  dirs.SetDirectory(dir.path());
  dirs.SetFileList(&box);
  std::filesystem::remove_all(Path("Photos"));
  test::DoubleClickLine(box, Row("/Photos"));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(box.Directory(), dir.path());
}

} // namespace
} // namespace qm
