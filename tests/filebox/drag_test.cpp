// Drags out of the file box with the mouse, against the real servers (over SFTP too): the drag
// object's shapes, what a drop on another control of the host reads, and the drop target that
// follows a drag over the box.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"
#include "fileboxfixture.h"
#include "platform/strings.h"
#include "support/dragdrop.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::ClickLine;
using test::MouseDragRow;
using test::RowPoint;
using test::ScriptedDrag;

// What a drop handler of the host read from the drag object.
struct Dropped {
  int drops = 0;
  bool isDirectory = false;
  std::string fullName;
  std::vector<std::string> list;
};

std::vector<std::string> PathsOf(const TNetFileDrag &drag) {
  std::vector<std::string> paths;
  if (const TStringList *list = drag.FileList())
    for (int i = 0; i < list->Count(); ++i)
      paths.push_back(list->Strings(i));
  return paths;
}

class FileBoxDragTest : public test::FileBoxOnServer {
protected:
  FileBoxDragTest() : target(new TCustomListBox(&form)) {}

  void SetUp() override {
    StartWith({"docs", "pub"}, {"a.txt", "b.txt", "c.txt", "pub/inner.txt"});
    target->resize(200, 200);
    target->Add("drop here");
    target->show();
    target->OnDragOver = [](TObject *, TObject *source, int, int, TDragState, bool &accept) {
      accept = dynamic_cast<TNetFileDrag *>(source) != nullptr;
    };
    target->OnDragDrop = [this](TObject *, TObject *source, int, int) {
      const auto &drag = dynamic_cast<TNetFileDrag &>(*source);
      dropped =
          Dropped{dropped.drops + 1, drag.IsDirectory(), drag.FullNetFileName(), PathsOf(drag)};
    };
    files->SetDragMode(TDragMode::dmAutomatic);
    files->OnStartDrag = [this](TObject *, TDragObject *&object) {
      object = files->GetDragObject();
    };
    files->OnEndDrag = [this](TObject *, TObject *at, int, int) { endedOn = at; };
  }

  int Row(const std::string &entry) const { return files->IndexOf(entry); }
  std::string Url(const std::string &path) const { return test::UrlOf(*server, path); }
  std::vector<std::string> AtEach(const std::vector<std::string> &paths) const {
    std::vector<std::string> at;
    for (const std::string &path : paths)
      at.push_back(At(path));
    return at;
  }

  TCustomListBox *target;
  Dropped dropped;
  TObject *endedOn = nullptr;
};

// A selection made with clicks, and the drag object it gives.
struct ShapeCase {
  const char *what;
  bool multiSelect;
  std::vector<std::pair<const char *, Qt::KeyboardModifiers>> clicks;
  bool made;
  bool isDirectory;
  std::string fullName;
  std::vector<std::string> list;
  std::vector<const char *> deselected; // directories the drag left unselected
};

TEST_P(FileBoxDragTest, TheSelectionGivesOneDirectoryOneFileSeveralFilesOrNothing) {
  const Qt::KeyboardModifiers plain = Qt::NoModifier, control = Qt::ControlModifier;
  const ShapeCase cases[] = {
      {"one file", false, {{"a.txt", plain}}, true, false, "/a.txt", {}, {}},
      {"one directory", false, {{"/pub", plain}}, true, true, "/pub", {}, {}},
      {"several files at the root, one separator each",
       true,
       {{"a.txt", plain}, {"b.txt", control}, {"c.txt", control}},
       true,
       false,
       "",
       {"/a.txt", "/b.txt", "/c.txt"},
       {}},
      {"a directory and a file, the file current",
       true,
       {{"/pub", plain}, {"a.txt", control}},
       true,
       false,
       "/a.txt",
       {},
       {"/pub"}},
      {"directories only",
       true,
       {{"/docs", plain}, {"/pub", control}},
       false,
       false,
       "",
       {},
       {"/docs"}},
      {"a current file that is not selected",
       true,
       {{"a.txt", plain}, {"a.txt", control}},
       false,
       false,
       "",
       {},
       {}},
  };
  for (const ShapeCase &c : cases) {
    SCOPED_TRACE(c.what);
    files->SetMultiSelect(c.multiSelect);
    for (const auto &[entry, modifiers] : c.clicks)
      ClickLine(*files, Row(entry), modifiers);
    TNetFileDrag *drag = files->GetDragObject();
    ASSERT_EQ(drag != nullptr, c.made);
    for (const char *dir : c.deselected)
      EXPECT_FALSE(files->Selected(Row(dir))) << dir;
    if (!drag)
      continue;
    EXPECT_EQ(drag->IsDirectory(), c.isDirectory);
    EXPECT_EQ(drag->Multiple(), c.isDirectory || !c.list.empty());
    EXPECT_EQ(drag->FullNetFileName(), c.fullName.empty() ? "" : At(c.fullName));
    EXPECT_EQ(PathsOf(*drag), AtEach(c.list));
    if (c.isDirectory) {
      EXPECT_EQ(drag->FileName(), "");
    }
    drag->Finished(nullptr, 0, 0, false);
  }
}

TEST_P(FileBoxDragTest, PlaceholdersAndAnUnlinkedBoxGiveNoDrag) {
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/docs")); }));
  ClickLine(*files, 0); // - No Files -
  EXPECT_EQ(files->GetDragObject(), nullptr);
  TINetFileBx alone;
  alone.ReadFileNames();
  alone.SetItemIndex(0); // No FTP Directory List Connection
  EXPECT_EQ(alone.GetDragObject(), nullptr);
}

TEST_P(FileBoxDragTest, AMouseDragDropsTheFileAndItsUrlOnAnotherControl) {
  ScriptedDrag drag(*target, {RowPoint(*target, 0)});
  const std::size_t mark = TraceMark();
  MouseDragRow(*files, Row("a.txt"));
  EXPECT_EQ(CommandsSince(mark), Commands{}); // the drag names what the box holds
  ASSERT_EQ(drag.Performed(), 1);
  EXPECT_EQ(dropped.drops, 1);
  EXPECT_FALSE(dropped.isDirectory);
  EXPECT_EQ(dropped.fullName, At("/a.txt"));
  EXPECT_EQ(endedOn, static_cast<TObject *>(target));
  EXPECT_EQ(drag.Data("text/uri-list"), Url("/a.txt") + "\r\n");
  for (const std::string &format : drag.Formats())
    EXPECT_EQ(drag.Data(format).find(test::kWritePassword), std::string::npos) << format;
}

TEST_P(FileBoxDragTest, AMouseDragOfASelectionCarriesEveryFile) {
  files->SetMultiSelect(true);
  ClickLine(*files, Row("a.txt"));
  ClickLine(*files, Row("c.txt"), Qt::ControlModifier);
  ScriptedDrag drag(*target, {RowPoint(*target, 0)});
  MouseDragRow(*files, Row("a.txt")); // pressed on a selected file: the selection goes
  EXPECT_EQ(dropped.drops, 1);
  EXPECT_EQ(dropped.list, AtEach({"/a.txt", "/c.txt"}));
  EXPECT_EQ(drag.Data("text/uri-list"), Url("/a.txt") + "\r\n" + Url("/c.txt") + "\r\n");
}

TEST_P(FileBoxDragTest, ShiftAndCtrlClicksSelectSeveralEntriesThatTheBoxNames) {
  files->SetMultiSelect(true);
  ClickLine(*files, Row("a.txt"));
  ClickLine(*files, Row("/pub"), Qt::ControlModifier);
  EXPECT_EQ(files->SelectedFileNames(), (std::vector<std::string>{"/pub", "a.txt"}));
  ClickLine(*files, Row("c.txt"), Qt::ShiftModifier); // from /pub on, the others let go
  std::vector<std::string> range;
  for (int row = Row("/pub"); row <= Row("c.txt"); ++row)
    range.push_back(files->Strings(row));
  EXPECT_EQ(files->SelectedFileNames(), range);
  EXPECT_EQ(files->FullPathOf(range.front()), At("/pub"));
  files->SetMultiSelect(false);
  ClickLine(*files, Row("c.txt"));
  EXPECT_EQ(files->SelectedFileNames(), std::vector<std::string>{"c.txt"});
}

TEST_P(FileBoxDragTest, ADirectoryDragOutlivesTheTreeTheWorkerDiscardsDuringIt) {
  // A rename makes the worker drop the nodes of the subdirectories and list anew while the drag
  // is in flight.
  ScriptedDrag drag(*target, {RowPoint(*target, 0)}, [this] {
    EXPECT_TRUE(Published([this] { box->LaunchRename(At("/docs"), At("/manuals")); }));
  });
  MouseDragRow(*files, Row("/pub"));
  EXPECT_EQ(dropped.drops, 1);
  EXPECT_TRUE(dropped.isDirectory);
  EXPECT_EQ(dropped.fullName, At("/pub"));
  EXPECT_TRUE(OnDisk("/manuals"));
}

// Where the pointer is over the box during a drag, and the line highlighted as the target.
TEST_P(FileBoxDragTest, TheDropTargetFollowsThePointerOnlyWithinTheGlyphColumn) {
  TCustomListBox source(&form);
  source.Add("from here");
  source.resize(100, 100);
  source.show();
  source.SetDragMode(TDragMode::dmAutomatic);
  source.OnStartDrag = [](TObject *, TDragObject *&object) { object = new TNetFileDrag; };
  files->OnDragOver = [](TObject *, TObject *, int, int, TDragState, bool &accept) {
    accept = true;
  };
  // The drop handler reads the target; afterwards the selection is the user's again.
  int droppedIndex = -2;
  bool droppedOnASelected = false, droppedOnRowSelected = false;
  int droppedRow = -1;
  files->OnDragDrop = [&](TObject *, TObject *, int, int) {
    droppedIndex = files->ItemIndex();
    droppedOnASelected = files->Selected(Row("a.txt"));
    droppedOnRowSelected = files->Selected(droppedRow);
  };
  const int b = Row("b.txt");
  const int column = files->Tab(1);
  struct Case {
    const char *what;
    bool multiSelect;
    int x;
    int row;
    int itemIndex;    // afterwards
    bool aSelected;   // a.txt, selected by a click first
    bool rowSelected; // the row under the pointer
  };
  const Case cases[] = {
      {"single: at the column's edge", false, column, b, b, false, true},
      {"single: past the column", false, column + 1, b, -1, false, false},
      {"multiple: at the column's edge", true, column, b, Row("a.txt"), false, true},
      {"multiple: past the column", true, column + 1, b, Row("a.txt"), false, false},
      {"multiple: over the current line", true, 1, Row("a.txt"), Row("a.txt"), true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    files->SetMultiSelect(c.multiSelect);
    ClickLine(*files, Row("a.txt"));
    droppedRow = c.row;
    ScriptedDrag drag(*files, {RowPoint(*files, c.row, c.x)});
    MouseDragRow(source, 0);
    ASSERT_EQ(drag.Performed(), 1);
    EXPECT_EQ(droppedIndex, c.itemIndex);
    if (c.multiSelect) {
      EXPECT_EQ(droppedOnASelected, c.aSelected);
      EXPECT_EQ(droppedOnRowSelected, c.rowSelected);
    }
    EXPECT_EQ(files->ItemIndex(), Row("a.txt"));
    EXPECT_TRUE(files->Selected(Row("a.txt")));
    EXPECT_EQ(files->SelCount(), 1);
  }
  // A drag that only passes over the box and leaves it puts the selection back too.
  for (const bool multiSelect : {false, true}) {
    files->SetMultiSelect(multiSelect);
    ClickLine(*files, Row("a.txt"));
    ClickLine(*files, Row("c.txt"), multiSelect ? Qt::ControlModifier : Qt::NoModifier);
    files->OnDragOver = [](TObject *, TObject *, int, int, TDragState state, bool &accept) {
      accept = state != TDragState::dsDragMove; // the last move is refused: the drag leaves
    };
    ScriptedDrag drag(*files, {RowPoint(*files, b, 1)});
    MouseDragRow(source, 0);
    EXPECT_EQ(files->ItemIndex(), Row("c.txt"));
    EXPECT_EQ(files->Selected(Row("a.txt")), multiSelect);
    EXPECT_TRUE(files->Selected(Row("c.txt")));
    EXPECT_FALSE(files->Selected(b));
    files->OnDragOver = [](TObject *, TObject *, int, int, TDragState, bool &accept) {
      accept = true;
    };
  }
  // Without a drag-over handler nothing is accepted and nothing moves.
  files->OnDragOver = nullptr;
  files->SetMultiSelect(false);
  ClickLine(*files, Row("a.txt"));
  ScriptedDrag drag(*files, {RowPoint(*files, b, 1)});
  MouseDragRow(source, 0);
  EXPECT_EQ(files->ItemIndex(), Row("a.txt"));
}

INSTANTIATE_TEST_SUITE_P(EveryServer, FileBoxDragTest, test::EveryServer(), test::KindName);

} // namespace
} // namespace qm
