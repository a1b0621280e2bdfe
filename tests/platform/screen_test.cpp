#include "platform/screen.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Screen, CursorOverridesTheWholeApplicationUntilSetBackToDefault) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen->SetCursor(crHourGlass); // no second layer to undo
  Screen->SetCursor(crDrag);
  EXPECT_EQ(Screen->Cursor(), crDrag);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace qm
