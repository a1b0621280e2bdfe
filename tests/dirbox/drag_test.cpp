// Drags out of the directory box with the mouse, against the real servers (over SFTP too): the
// directory of the line the user took, and a drag that outlives the tree it came from.
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfiledrag.h"
#include "support/boxlines.h"
#include "support/dragdrop.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::DoubleClickLine;
using test::MouseDragRow;
using test::RowPoint;
using test::ScriptedDrag;

class DirBoxDragTest : public test::FileBoxOnServer {
protected:
  DirBoxDragTest() : target(new TCustomListBox(&form)) {}

  void SetUp() override {
    StartWith({"docs", "pub", "pub/deep"}, {"a.txt"});
    box->show();
    target->resize(200, 200);
    target->Add("drop here");
    target->show();
    target->OnDragOver = [](TObject *, TObject *, int, int, TDragState, bool &accept) {
      accept = true;
    };
    target->OnDragDrop = [this](TObject *, TObject *source, int, int) {
      const auto &drag = dynamic_cast<TNetFileDrag &>(*source);
      droppedPaths.push_back(drag.IsDirectory() ? drag.FullNetFileName() : "not a directory");
    };
    box->SetDragMode(TDragMode::dmAutomatic);
    box->OnStartDrag = [this](TObject *, TDragObject *&object) { object = box->GetDragObject(); };
  }

  int Row(const std::string &name) const { return box->IndexOf(name); }

  TCustomListBox *target;
  std::vector<std::string> droppedPaths;
};

TEST_P(DirBoxDragTest, WithoutASelectedLineTheCurrentDirectoryAndWithoutOneNothing) {
  box->SetItemIndex(-1);
  TNetFileDrag *drag = box->GetDragObject();
  ASSERT_TRUE(drag);
  EXPECT_EQ(drag->FullNetFileName(), At("/"));
  EXPECT_TRUE(drag->Multiple());
  EXPECT_EQ(drag->FileName(), "");
  drag->Finished(nullptr, 0, 0, false);
  TINetDirBx alone;
  EXPECT_EQ(alone.GetDragObject(), nullptr);
}

TEST_P(DirBoxDragTest, AMouseDragCarriesTheDirectoryOfTheLineTaken) {
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, Row("pub")); }));
  ASSERT_EQ(CurrentPath(), At("/pub"));
  // The lines: the start directory, the current one and its subdirectory.
  const struct {
    int row;
    std::string path;
  } cases[] = {{0, "/"}, {Row("pub"), "/pub"}, {Row("deep"), "/pub/deep"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    droppedPaths.clear();
    ScriptedDrag drag(*target, {RowPoint(*target, 0)});
    const std::size_t mark = TraceMark();
    MouseDragRow(*box, c.row);
    ASSERT_EQ(drag.Performed(), 1);
    EXPECT_EQ(droppedPaths, std::vector<std::string>{At(c.path)});
    // A directory's URL ends in a slash.
    const std::string url = test::UrlOf(*server, c.path);
    EXPECT_EQ(drag.Data("text/uri-list"), url + (url.ends_with('/') ? "" : "/") + "\r\n");
    EXPECT_EQ(CurrentPath(), At("/pub")); // a drag is no double click
    EXPECT_EQ(CommandsSince(mark), Commands{});
  }
}

TEST_P(DirBoxDragTest, ADragInFlightWhileTheWorkerRelistsKeepsItsPath) {
  // A rename discards the tree whose node the line held, and the worker lists anew.
  ScriptedDrag drag(*target, {RowPoint(*target, 0)}, [this] {
    EXPECT_TRUE(Published([this] { box->LaunchRename(At("/pub"), At("/published")); }));
    EXPECT_TRUE(Published([this] { box->LaunchBuildList(); }));
  });
  MouseDragRow(*box, Row("pub"));
  EXPECT_EQ(droppedPaths, std::vector<std::string>{At("/pub")});
  EXPECT_TRUE(OnDisk("/published"));
}

INSTANTIATE_TEST_SUITE_P(EveryServer, DirBoxDragTest, test::EveryServer(), test::KindName);

} // namespace
} // namespace qm
