// Drags started with the mouse: the drag object from OnStartDrag, the drop on another
// control, and Finished at the end whether or not it was dropped.
#include "platform/dragobject.h"
#include "platform/listbox.h"
#include "support/dragdrop.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::MouseDragRow;
using test::RowPoint;
using test::ScriptedDrag;
using test::SendMouse;

// What the platform told a drag object at its end.
struct Ending {
  int Finished = 0;
  TObject *Target = nullptr;
  QPoint Pos;
  bool Accepted = false;
};

// Frees itself at the end, as the library's drag objects do, and reports the end first.
class SelfFreeingDrag : public TDragObject {
public:
  explicit SelfFreeingDrag(Ending &ending) : ending_(ending) {}
  void Finished(TObject *target, int x, int y, bool accepted) override {
    ending_ = Ending{ending_.Finished + 1, target, QPoint(x, y), accepted};
    delete this;
  }
  void AddMimeData(QMimeData &data) const override { data.setText("carried"); }

private:
  Ending &ending_;
};

class MouseDragTest : public testing::Test {
protected:
  MouseDragTest() {
    for (TCustomListBox *box : {&source, &target}) {
      box->resize(200, 200);
      for (const char *text : {"one", "two", "three"})
        box->Add(text);
      box->show();
    }
    source.SetDragMode(TDragMode::dmAutomatic);
    source.OnStartDrag = [this](TObject *sender, TDragObject *&object) {
      EXPECT_EQ(sender, static_cast<TObject *>(&source));
      ++starts;
      object = new SelfFreeingDrag(ending);
      made = object;
    };
    source.OnEndDrag = [this](TObject *, TObject *at, int, int) {
      ++ends;
      endTarget = at;
    };
    target.OnDragDrop = [this](TObject *sender, TObject *from, int x, int y) {
      EXPECT_EQ(sender, static_cast<TObject *>(&target));
      ++drops;
      dropSource = from;
      dropPos = QPoint(x, y);
    };
  }

  void AcceptOnTarget() {
    target.OnDragOver = [](TObject *, TObject *, int, int, TDragState, bool &accept) {
      accept = true;
    };
  }

  TCustomListBox source;
  TCustomListBox target;
  Ending ending;
  TObject *made = nullptr;
  int starts = 0, ends = 0, drops = 0;
  TObject *endTarget = nullptr;
  TObject *dropSource = nullptr;
  QPoint dropPos;
};

TEST_F(MouseDragTest, ADropOnAControlThatAcceptsReachesItsHandlerAndFinishesAccepted) {
  AcceptOnTarget();
  const QPoint at = RowPoint(target, 1);
  ScriptedDrag drag(target, {RowPoint(target, 0), at});
  MouseDragRow(source, 2);
  ASSERT_EQ(drag.Performed(), 1);
  EXPECT_EQ(drag.Data("text/plain"), "carried");
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(dropSource, made); // the drag object travels as the source
  EXPECT_EQ(dropPos, at);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(endTarget, static_cast<TObject *>(&target));
  EXPECT_EQ(ending.Finished, 1);
  EXPECT_EQ(ending.Target, static_cast<TObject *>(&target));
  EXPECT_EQ(ending.Pos, at);
  EXPECT_TRUE(ending.Accepted);
  EXPECT_EQ(source.ItemIndex(), 2); // the press selected the dragged row
}

TEST_F(MouseDragTest, ADragNobodyAcceptsIsNotDroppedAndStillFinishes) {
  ScriptedDrag drag(target, {RowPoint(target, 0)}); // no OnDragOver: nothing is accepted
  MouseDragRow(source, 0);
  EXPECT_EQ(drag.Performed(), 1);
  EXPECT_EQ(drops, 0);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(endTarget, nullptr);
  EXPECT_EQ(ending.Finished, 1);
  EXPECT_EQ(ending.Target, nullptr);
  EXPECT_FALSE(ending.Accepted);
}

TEST_F(MouseDragTest, TheWindowSystemsOwnDragFinishesTheObjectToo) {
  // The offscreen surface gives a drag up at once: the end is the same as any undropped one.
  MouseDragRow(source, 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ending.Finished, 1);
  EXPECT_FALSE(ending.Accepted);
}

TEST_F(MouseDragTest, WhatStartsNoDrag) {
  AcceptOnTarget();
  ScriptedDrag drag(target, {RowPoint(target, 0)});
  const QPoint from = RowPoint(source, 0);
  // A move shorter than the drag distance.
  SendMouse(source, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(source, QEvent::MouseMove, from + QPoint(1, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(source, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
  // A move without the button held.
  SendMouse(source, QEvent::MouseMove, from + QPoint(40, 0), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(starts, 0);
  // Manual mode.
  source.SetDragMode(TDragMode::dmManual);
  MouseDragRow(source, 0);
  EXPECT_EQ(starts, 0);
  // A start handler that gives no object.
  source.SetDragMode(TDragMode::dmAutomatic);
  source.OnStartDrag = [this](TObject *, TDragObject *&) { ++starts; };
  MouseDragRow(source, 0);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(drag.Performed(), 0);
  EXPECT_EQ(ends, 0);
}

TEST_F(MouseDragTest, APlainPressInAMultipleSelectionKeepsItForTheDragAndAReleaseSelectsOne) {
  source.SetMultiSelect(true);
  for (int row : {0, 2})
    source.SetSelected(row, true);
  int selectedDuringDrag = 0;
  ScriptedDrag drag(target, {RowPoint(target, 0)}, [&] { selectedDuringDrag = source.SelCount(); });
  MouseDragRow(source, 2);
  EXPECT_EQ(selectedDuringDrag, 2);
  EXPECT_EQ(source.SelCount(), 2); // a drag leaves the selection as it was
  // A press and release without a drag selects the pressed row alone.
  SendMouse(source, QEvent::MouseButtonPress, RowPoint(source, 0), Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(source.SelCount(), 2);
  SendMouse(source, QEvent::MouseButtonRelease, RowPoint(source, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(source.SelCount(), 1);
  EXPECT_TRUE(source.Selected(0));
  EXPECT_EQ(source.ItemIndex(), 0);
  // A press in the selection whose release the box never gets (a dialog opened by the double
  // click took it) leaves nothing behind: the next click selects its own row.
  source.SetSelected(2, true);
  SendMouse(source, QEvent::MouseButtonPress, RowPoint(source, 2), Qt::LeftButton, Qt::LeftButton);
  SendMouse(source, QEvent::MouseButtonPress, RowPoint(source, 1), Qt::LeftButton, Qt::LeftButton);
  SendMouse(source, QEvent::MouseButtonRelease, RowPoint(source, 1), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(source.SelCount(), 1);
  EXPECT_TRUE(source.Selected(1));
  EXPECT_EQ(source.ItemIndex(), 1);
}

} // namespace
} // namespace qm
