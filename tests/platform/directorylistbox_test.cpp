// The platform's directory list box on a real temporary directory: its lines from the root
// down, double-clicks as the mouse makes them, the file list that follows it, and directories
// that cannot be read.
#include "platform/directorylistbox.h"

#include "fixtures/tempdir.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/filelistbox.h"
#include "platform/inouterror.h"
#include "platform/screen.h"
#include "support/boxlines.h"
#include "support/localtree.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::Lines;
using Texts = std::vector<std::string>;

class DirectoryListBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::MakeEntries(dir.path(),
                      {"Zed/", "alpha/", "alpha/inner/", "alpha/in.txt", ".hid/", "file"});
    // The temporary directory is /tmp/<name>: three path lines above the subdirectories.
    name = std::filesystem::path(dir.path()).filename().string();
    box.OnChange = [this](TObject *) { ++changes; };
    box.resize(200, 90); // under 96 pixels: see the list box test
    box.SetDirectory(dir.path());
  }

  test::TempDir dir{"qm-dirs"};
  std::string name;
  TDirectoryListBox box;
  int changes = 0;
};

TEST_F(DirectoryListBoxTest, LinesRunFromTheRootDownThenTheSubdirectoriesWithoutHiddenOnes) {
  EXPECT_EQ(Lines(box), (Texts{"/", "tmp", name, "alpha", "Zed"}));
  EXPECT_EQ(box.ItemIndex(), 2);
  const Texts paths{"/", "/tmp", dir.path(), dir.path() + "/alpha", dir.path() + "/Zed"};
  for (int i = 0; i < box.Count(); ++i)
    EXPECT_EQ(box.GetItemPath(i), paths[std::size_t(i)]);
  EXPECT_EQ(box.Objects(1), box.OpenedBMP.get());
  EXPECT_EQ(box.Objects(3), box.ClosedBMP.get());
  EXPECT_EQ(changes, 1);
}

TEST_F(DirectoryListBoxTest, EachPathLineStandsAStepFurtherInAndSubdirectoriesOneBelowTheLast) {
  EXPECT_EQ(test::GlyphColumns(box), (std::vector<int>{2, 6, 10, 14, 14}));
  const QImage shot = box.viewport()->grab().toImage();
  const int top = (box.ItemHeight() - box.OpenedBMP->Height()) / 2;
  EXPECT_TRUE(test::ShowsGlyph(shot, *box.OpenedBMP, 6, box.ItemHeight() + top));
  EXPECT_TRUE(test::ShowsGlyph(shot, *box.ClosedBMP, 14, 4 * box.ItemHeight() + top));
}

TEST_F(DirectoryListBoxTest, DoubleClickEntersASubdirectoryAndGoesUpFromAPathLine) {
  int doubleClicks = 0;
  box.OnDblClick = [&](TObject *) { ++doubleClicks; };
  test::DoubleClickLine(box, 3);
  EXPECT_EQ(box.Directory(), dir.path() + "/alpha");
  EXPECT_EQ(Lines(box), (Texts{"/", "tmp", name, "alpha", "inner"}));
  test::DoubleClickLine(box, 2);
  EXPECT_EQ(box.Directory(), dir.path());
  EXPECT_EQ(doubleClicks, 2);
  EXPECT_EQ(changes, 3);
}

TEST_F(DirectoryListBoxTest, TheLinkedFileListFollowsEveryChange) {
  TFileListBox files;
  box.SetFileList(&files);
  EXPECT_EQ(files.DirList(), &box);
  EXPECT_EQ(Lines(files), (Texts{"file"}));
  box.SetDirectory(dir.path() + "/alpha");
  EXPECT_EQ(files.Directory(), dir.path() + "/alpha");
  EXPECT_EQ(Lines(files), (Texts{"in.txt"}));
  test::DoubleClickLine(box, 2);
  EXPECT_EQ(files.Directory(), dir.path());
}

TEST_F(DirectoryListBoxTest, LinksAreOneToOneAndClearedWhenEitherSideGoes) {
  auto files = std::make_unique<TFileListBox>();
  box.SetFileList(files.get());
  {
    TDirectoryListBox other;
    other.SetDirectory(dir.path() + "/alpha");
    other.SetFileList(files.get());
    EXPECT_EQ(box.FileList(), nullptr);
    EXPECT_EQ(files->DirList(), &other);
    EXPECT_EQ(files->Directory(), dir.path() + "/alpha");
  }
  EXPECT_EQ(files->DirList(), nullptr);
  box.SetFileList(files.get());
  files.reset();
  EXPECT_EQ(box.FileList(), nullptr);
  box.SetDirectory(dir.path()); // reads without the file list that went
}

TEST_F(DirectoryListBoxTest, AnUnreadableDirectoryRaisesAndNeitherBoxChanges) {
  TFileListBox files;
  box.SetFileList(&files);
  const Texts lines = Lines(box);
  EXPECT_THROW(box.SetDirectory(dir.path() + "/file"), EInOutError);
  EXPECT_THROW(box.SetDirectory(dir.path() + "/gone"), EInOutError);
  EXPECT_EQ(Lines(box), lines);
  EXPECT_EQ(box.Directory(), dir.path());
  EXPECT_EQ(files.Directory(), dir.path());
  EXPECT_EQ(changes, 1);
}

TEST_F(DirectoryListBoxTest, DoubleClickOnAVanishedDirectoryShowsTheErrorAndChangesNothing) {
  std::vector<std::string> shown;
  const auto previous =
      Application->SetMessageBoxHandler([&](const std::string &text, const std::string &) {
        shown.push_back(text);
        return 0;
      });
  std::filesystem::remove_all(dir.path() + "/Zed");
  Screen->SetCursor(crDrag);
  test::DoubleClickLine(box, 4);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  Screen->SetCursor(crDefault);
  Application->SetMessageBoxHandler(previous);
  EXPECT_EQ(shown,
            (Texts{"Cannot read directory " + dir.path() + "/Zed: No such file or directory"}));
  EXPECT_EQ(box.Directory(), dir.path());
  EXPECT_EQ(box.Count(), 5);
}

} // namespace
} // namespace qm
