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
  Type(&edit, Qt::Key_X, "x"); // edited: each replacement character gives its byte back
  EXPECT_EQ(edit.Text(), name + "x");
  EXPECT_FALSE(edit.LostBytes());
  edit.SetText("\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(edit.text(), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
}

TEST(Edit, AnEditThatDropsAReplacementCharacterCannotGiveItsByteBack) {
  struct Case {
    const char *set;
    int deleted; // characters deleted from the start
    const char *typed;
    const char *text;
    bool lost;
  };
  const Case cases[] = {
      {"caf\xe9-\xff.txt", 4, "cafe", "cafe-\xef\xbf\xbd.txt", true},
      {"caf\xe9-\xff.txt", 1, "C", "Caf\xe9-\xff.txt", false},
      // A replacement character that was in the text as it is stands only for itself.
      {"a\xef\xbf\xbd\xe9", 1, "b", "b\xef\xbf\xbd\xe9", false},
      // An incomplete sequence is one byte for each replacement character.
      {"x\xe2\x82", 1, "y", "y\xe2\x82", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    TEdit edit;
    edit.SetText(c.set);
    edit.home(false);
    for (int i = 0; i < c.deleted; ++i)
      Type(&edit, Qt::Key_Delete, QString());
    for (const char typed : std::string(c.typed))
      Type(&edit, typed, QString(QChar(typed)));
    EXPECT_EQ(edit.Text(), c.text);
    EXPECT_EQ(edit.LostBytes(), c.lost);
  }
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
