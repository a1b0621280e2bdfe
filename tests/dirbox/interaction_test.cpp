// The directory box as a user works it: Enter and double-click go to the selected directory,
// and a drag over the box moves the selection.
#include "dirbox/netdirbox.h"
#include "support/pump.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace qm {
namespace {

using test::PumpFor;
using test::PumpUntil;

// A box linked to its worker without a server: a reset request then only publishes, which
// fires OnChange and so shows that one was queued.
class DirBoxInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    box.LaunchChangeServer(TFTPServerRecord{});
    box.OnChange = [this](TObject *) { ++resets; };
    box.resize(150, 200);
    for (const char *line : {"root", "pub", "incoming", "upload"})
      box.AddObject(line, nullptr);
  }
  QPoint RowCentre(int row) const { return QPoint(10, row * box.ItemHeight() + 3); }

  TINetDirBx box;
  int resets = 0;
};

TEST_F(DirBoxInputTest, EnterQueuesOneResetAfterTheKeyHandlerUnlessItSwallowsTheKey) {
  std::vector<std::string> order;
  bool swallow = false;
  box.OnKeyPress = [&](TObject *, char &key) {
    order.push_back("handler");
    if (swallow)
      key = 0;
  };
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&box, &enter);
  ASSERT_TRUE(PumpUntil([&] { return resets == 1; }));
  EXPECT_EQ(order, (std::vector<std::string>{"handler"}));

  swallow = true;
  QKeyEvent swallowed(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(&box, &swallowed);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(&box, &letter);
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(resets, 1);
}

TEST_F(DirBoxInputTest, DoubleClickQueuesAReset) {
  int doubleClicks = 0;
  box.OnDblClick = [&](TObject *) { ++doubleClicks; };
  const QPoint at = RowCentre(1);
  QMouseEvent press(QEvent::MouseButtonDblClick, at, box.viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &press);
  ASSERT_TRUE(PumpUntil([&] { return resets == 1; }));
  EXPECT_EQ(doubleClicks, 1);
}

TEST_F(DirBoxInputTest, DragSelectsInTheLeftThirdAndClearsElsewhere) {
  TObject carried;
  TDragSourceData data(&carried);
  auto dragTo = [&](QPoint at) {
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &move);
  };
  QDragEnterEvent enter(RowCentre(0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &enter);
  box.SetItemIndex(0);
  dragTo(RowCentre(2)); // no handler: nothing is accepted, the selection stays
  EXPECT_EQ(box.ItemIndex(), 0);

  box.OnDragOver = [](TObject *, TObject *, int, int, TDragState, bool &accept) { accept = true; };
  dragTo(RowCentre(2));
  EXPECT_EQ(box.ItemIndex(), 2);
  const int leftThird = box.ClientRect().width() / 3;
  dragTo(QPoint(leftThird, RowCentre(3).y()));
  EXPECT_EQ(box.ItemIndex(), 3);
  dragTo(QPoint(leftThird + 1, RowCentre(1).y()));
  EXPECT_EQ(box.ItemIndex(), -1);
  dragTo(QPoint(10, box.ItemHeight() * 10)); // below the last line
  EXPECT_EQ(box.ItemIndex(), -1);
}

} // namespace
} // namespace qm
