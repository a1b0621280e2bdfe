#include "platform/control.h"

#include "platform/edit.h"
#include "platform/label.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct CursorCase {
  TCursor cursor;
  Qt::CursorShape shape;
};

void PrintTo(const CursorCase &c, std::ostream *os) {
  *os << c.cursor;
}

class CursorShapes : public testing::TestWithParam<CursorCase> {};

TEST_P(CursorShapes, MapToQtShapes) {
  EXPECT_EQ(CursorShape(GetParam().cursor), GetParam().shape);
}

INSTANTIATE_TEST_SUITE_P(Table, CursorShapes,
                         testing::Values(CursorCase{crHourGlass, Qt::WaitCursor},
                                         CursorCase{crArrow, Qt::ArrowCursor},
                                         CursorCase{crIBeam, Qt::IBeamCursor},
                                         CursorCase{crDrag, Qt::DragMoveCursor},
                                         CursorCase{crNoDrop, Qt::ForbiddenCursor},
                                         CursorCase{crMultiDrag, Qt::DragCopyCursor},
                                         CursorCase{crNone, Qt::BlankCursor},
                                         CursorCase{TCursor(-99), Qt::ArrowCursor}));

TEST(Control, CursorIsStoredAndShownAndDefaultFallsBackToTheParents) {
  QWidget window;
  TLabel label(nullptr, &window);
  EXPECT_EQ(label.Cursor(), crDefault);
  label.SetCursor(crHourGlass);
  EXPECT_EQ(label.Cursor(), crHourGlass);
  EXPECT_EQ(label.cursor().shape(), Qt::WaitCursor);
  window.setCursor(Qt::CrossCursor);
  label.SetCursor(crDefault);
  EXPECT_FALSE(label.testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(label.cursor().shape(), Qt::CrossCursor);
}

TEST(Control, VisibleIsTheControlsOwnStateAndSurvivesANewParent) {
  QWidget first, second;
  TLabel label;
  label.SetParent(&first);
  EXPECT_TRUE(label.Visible()); // shows with its parent
  EXPECT_EQ(label.Parent(), &first);
  label.SetParent(&second);
  EXPECT_TRUE(label.Visible());
  label.SetVisible(false);
  label.SetParent(&first);
  EXPECT_FALSE(label.Visible());
  second.show();
  label.SetParent(&second);
  EXPECT_FALSE(label.isVisible());
}

TEST(Control, ClientRectIsTheWidgetsOwnArea) {
  TLabel label;
  label.SetAutoSize(false);
  label.SetBounds(5, 6, 70, 20);
  EXPECT_EQ(label.ClientRect(), QRect(0, 0, 70, 20));
}

// A control's owner and its parent widget may differ; whichever goes first, it is freed once.
TEST(Control, ParentWidgetGoingFirstLeavesTheOwnerWithoutIt) {
  TComponent form;
  auto *window = new QWidget;
  auto *edit = new TEdit(&form);
  edit->SetParent(window);
  new TLabel(&form, window);
  EXPECT_EQ(form.ComponentCount(), 2);
  delete window; // Qt frees both controls
  EXPECT_EQ(form.ComponentCount(), 0);
}

} // namespace
} // namespace qm
