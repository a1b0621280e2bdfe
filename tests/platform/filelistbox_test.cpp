// The platform's file list box on a real temporary directory: what the mask, the file type and
// ShowGlyphs make it list, and settings that cannot be shown leaving everything as it was.
#include "platform/filelistbox.h"

#include "fixtures/tempdir.h"
#include "platform/bitmap.h"
#include "platform/inouterror.h"
#include "platform/localdirectory.h"
#include "platform/screen.h"
#include "support/boxlines.h"
#include "support/localtree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Lines;
using Texts = std::vector<std::string>;

class FileListBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::MakeEntries(dir.path(),
                      {"Docs/", ".git/", "notes.txt", "Main.C", ".env", "tool", "readme"});
    std::filesystem::permissions(dir.path() + "/tool", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    box.OnChange = [this](TObject *) { ++changes; };
    box.SetDirectory(dir.path());
  }

  test::TempDir dir{"qm-files"};
  TFileListBox box;
  int changes = 0;
};

TEST_F(FileListBoxTest, MaskAndFileTypeChooseTheEntriesAndDirectoriesStandOnTop) {
  const struct {
    const char *mask;
    TFileType fileType;
    Texts lines;
  } cases[] = {
      {"*", ftNormal, {"Main.C", "notes.txt", "readme", "tool"}},
      {"*", ftNormal | ftDirectory, {"/Docs", "Main.C", "notes.txt", "readme", "tool"}},
      {"*", ftDirectory, {"/Docs"}},
      {"*",
       ftNormal | ftDirectory | ftHidden,
       {"/.git", "/Docs", ".env", "Main.C", "notes.txt", "readme", "tool"}},
      {"*.c;*.txt", ftNormal | ftDirectory, {"/Docs", "Main.C", "notes.txt"}}, // files only
      {"*.TXT", ftNormal | ftHidden, {"notes.txt"}},
      {".*", ftNormal, {}}, // hidden names stay hidden whatever the mask
  };
  for (const auto &c : cases) {
    box.SetMask(c.mask);
    box.SetFileType(c.fileType);
    EXPECT_EQ(Lines(box), c.lines) << c.mask << " / " << int(c.fileType);
  }
}

TEST_F(FileListBoxTest, GlyphsAreAttachedOnlyWithShowGlyphs) {
  box.SetFileType(ftNormal | ftDirectory);
  for (int i = 0; i < box.Count(); ++i)
    EXPECT_EQ(box.Objects(i), nullptr) << box.Strings(i);
  const int plainHeight = box.ItemHeight();
  box.SetShowGlyphs(true);
  EXPECT_EQ(box.Objects(box.IndexOf("/Docs")), box.DirBMP.get());
  EXPECT_EQ(box.Objects(box.IndexOf("tool")), box.ExeBMP.get());
  EXPECT_EQ(box.Objects(box.IndexOf("notes.txt")), box.UnknownBMP.get());
  EXPECT_GE(box.ItemHeight(), std::max(plainHeight, box.DirBMP->Height() + 1));
}

TEST_F(FileListBoxTest, FileNameIsTheSelectedEntrysFullPath) {
  box.SetFileType(ftNormal | ftDirectory);
  EXPECT_EQ(box.FileName(), "");
  box.SetItemIndex(box.IndexOf("/Docs"));
  EXPECT_EQ(box.FileName(), dir.path() + "/Docs");
  box.SetItemIndex(box.IndexOf("tool"));
  EXPECT_EQ(box.FileName(), dir.path() + "/tool");
}

TEST_F(FileListBoxTest, ASettingThatCannotBeShownRaisesAndLeavesEverythingAsItWas) {
  std::filesystem::remove_all(dir.path());
  const Texts before = Lines(box);
  EXPECT_THROW(box.SetMask("*.c"), EInOutError);
  EXPECT_THROW(box.SetFileType(ftDirectory), EInOutError);
  EXPECT_THROW(box.SetShowGlyphs(true), EInOutError);
  EXPECT_THROW(box.SetDirectory(dir.path() + "/Docs"), EInOutError);
  EXPECT_EQ(box.Mask(), "*");
  EXPECT_EQ(box.FileType(), ftNormal);
  EXPECT_FALSE(box.ShowGlyphs());
  EXPECT_EQ(box.Directory(), dir.path());
  EXPECT_EQ(Lines(box), before);
  EXPECT_EQ(changes, 1);
}

// Notes the screen cursor while the directory is being read.
class CursorProbeBox : public TFileListBox {
public:
  void ReadFileNames() override {
    ShowEntries(
        [this](const TLocalEntry &) {
          during = Screen->Cursor();
          return true;
        },
        [](const TLocalEntry &) { return nullptr; });
  }
  TCursor during = crDefault;
};

TEST_F(FileListBoxTest, TheHourglassShowsWhileTheDirectoryIsReadAndGoesAfter) {
  CursorProbeBox probe;
  probe.SetDirectory(dir.path());
  EXPECT_EQ(probe.during, crHourGlass);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST(FileListBoxWindow, ListsTheCurrentDirectoryWhenItsWindowIsMadeUnlessADirectoryWasSet) {
  const std::string here = test::CurrentDirectory();
  TFileListBox box;
  EXPECT_EQ(box.Directory(), here);
  EXPECT_EQ(box.Count(), 0);
  box.HandleNeeded();
  const std::vector<TLocalEntry> entries = ReadLocalDirectory(here);
  EXPECT_EQ(box.Count(), std::count_if(entries.begin(), entries.end(), [](const TLocalEntry &e) {
              return !e.directory && !IsHiddenName(e.name);
            }));

  test::TempDir dir;
  TFileListBox set;
  int changes = 0;
  set.OnChange = [&](TObject *) { ++changes; };
  set.SetDirectory(dir.path());
  set.HandleNeeded();
  EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace qm
