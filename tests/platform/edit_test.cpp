#include "platform/edit.h"

#include "support/pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace qm {
namespace {

void Type(QWidget *target, int key, const QString &text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(target, &press);
}

TEST(Edit, UneditedTextReadsBackByteForByte) {
  TEdit edit;
  const std::string name = "caf\xe9-\xff.txt"; // Latin-1 bytes, not UTF-8
  edit.SetText(name);
  EXPECT_EQ(edit.Text(), name);
  EXPECT_EQ(edit.text(), QString::fromUtf8("caf\xef\xbf\xbd-\xef\xbf\xbd.txt"));
  edit.end(false);
  Type(&edit, Qt::Key_X, "x"); // edited: the text is what is shown now
  EXPECT_EQ(edit.Text(), "caf\xef\xbf\xbd-\xef\xbf\xbd.txtx");
  edit.SetText("\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(edit.text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

TEST(Edit, KeyPressHandlerSwallowsOrReplacesTypedKeys) {
  TEdit edit;
  int returns = 0;
  QObject::connect(&edit, &QLineEdit::returnPressed, [&] { ++returns; });
  edit.OnKeyPress = [](TObject *, char &key) {
    if (key == '\r')
      key = 0;
    else if (key == 'a')
      key = 'b';
  };
  Type(&edit, Qt::Key_A, "a");
  Type(&edit, Qt::Key_C, "c");
  Type(&edit, Qt::Key_Return, "\r");
  EXPECT_EQ(edit.Text(), "bc");
  EXPECT_EQ(returns, 0);
  edit.OnKeyPress = nullptr;
  Type(&edit, Qt::Key_Return, "\r");
  EXPECT_EQ(returns, 1);
}

TEST(Edit, ExitFiresWhenTheFocusMovesOnOrTheEditHides) {
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  auto *edit = new TEdit;
  auto *other = new TEdit;
  layout->addWidget(edit);
  layout->addWidget(other);
  window.show();
  QApplication::setActiveWindow(&window);
  int exits = 0;
  edit->OnExit = [&](TObject *sender) {
    EXPECT_EQ(sender, static_cast<TObject *>(edit));
    ++exits;
  };
  edit->SetFocus();
  ASSERT_TRUE(test::PumpUntil([&] { return edit->Focused(); }));
  other->SetFocus();
  ASSERT_TRUE(test::PumpUntil([&] { return other->Focused(); }));
  EXPECT_EQ(exits, 1);

  edit->SetFocus();
  ASSERT_TRUE(test::PumpUntil([&] { return edit->Focused(); }));
  edit->SetVisible(false); // hiding the focused edit takes the focus away
  EXPECT_EQ(exits, 2);
  EXPECT_FALSE(edit->Visible());
}

TEST(Edit, BoundsAndBorder) {
  QWidget window;
  TEdit edit(nullptr, &window);
  edit.SetBounds(16, 32, 120, 18);
  EXPECT_EQ(edit.Left(), 16);
  EXPECT_EQ(edit.Top(), 32);
  EXPECT_EQ(edit.Width(), 120);
  EXPECT_EQ(edit.Height(), 18);
  edit.SetTop(48);
  edit.SetWidth(90);
  EXPECT_EQ(edit.geometry(), QRect(16, 48, 90, 18));
  EXPECT_EQ(edit.BorderStyle(), TBorderStyle::bsSingle);
  edit.SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_FALSE(edit.hasFrame());
}

} // namespace
} // namespace qm
