// The in-place edit while the box scrolls under it, by the wheel as a user turns it: it stays
// over its entry, and goes (renaming as a loss of focus does) when the entry scrolls away.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "platform/edit.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QWheelEvent>
#include <cstdio>

namespace qm {
namespace {

using test::ClickLine;
using test::PressKey;
using test::PumpUntil;
using test::TypeText;

class FileBoxScrolledEditTest : public test::FileBoxOnServer {
protected:
  void SetUp() override {
    std::vector<std::string> names;
    for (int i = 1; i <= 40; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "z%02d.txt", i);
      names.push_back(name);
    }
    StartWith({}, names);
  }

  // One notch of the wheel over the box, away from the user (down the list).
  void WheelDown() {
    const QPoint at(10, 10);
    QWheelEvent wheel(at, files->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(files->viewport(), &wheel);
  }
};

TEST_P(FileBoxScrolledEditTest, TheEditMovesWithItsEntryAndRenamesItWhenItScrollsAway) {
  const int row = files->IndexOf("z06.txt");
  ClickLine(*files, row);
  files->RenameEdit();
  TEdit *edit = files->InPlaceEdit();
  ASSERT_TRUE(edit && PumpUntil([&] { return edit->Focused(); }));
  TypeText(edit, "moved.txt");
  const std::size_t mark = TraceMark();
  WheelDown();
  ASSERT_GT(files->TopIndex(), 0);
  ASSERT_LE(files->TopIndex(), row);
  EXPECT_TRUE(edit->Visible());
  EXPECT_EQ(edit->Top(), files->ItemRect(row).top());
  EXPECT_EQ(RenamesSince(mark), Commands{});
  while (files->TopIndex() <= row && files->TopIndex() < files->Count() - 1) {
    const int before = files->TopIndex();
    WheelDown();
    ASSERT_GT(files->TopIndex(), before);
  }
  EXPECT_FALSE(edit->Visible());
  PressKey(edit, Qt::Key_Return, "\r"); // nothing is left to rename
  EXPECT_EQ(RenamesSince(mark), (Commands{"RNFR /z06.txt", "RNTO /moved.txt"}));
  EXPECT_TRUE(OnDisk("/moved.txt"));
  EXPECT_TRUE(OnDisk("/z09.txt"));
}

INSTANTIATE_TEST_SUITE_P(BothServers, FileBoxScrolledEditTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
