// What a screen reader learns of the file box, through Qt's accessibility interfaces: the rows
// with their names and details, the selection and the current row, and the events a user's
// clicks and keys send.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "platform/listboxaccessible.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <utility>
#include <vector>

namespace qm {
namespace {

using test::ClickLine;
using test::PressKey;

// The accessibility events sent while a test runs: kind and child.
std::vector<std::pair<QAccessible::Event, int>> &Events() {
  static std::vector<std::pair<QAccessible::Event, int>> events;
  return events;
}

void Record(QAccessibleEvent *event) {
  Events().emplace_back(event->type(), event->child());
}

class FileBoxAccessibilityTest : public test::FileBoxOnServer {
protected:
  void SetUp() override {
    StartWith({"pub"}, {"a.txt", "b.txt"});
    SetAccessibilityEventSink(Record);
    Events().clear();
  }
  void TearDown() override { SetAccessibilityEventSink(nullptr); }
  QAccessibleInterface *Box() { return QAccessible::queryAccessibleInterface(files); }
};

TEST_P(FileBoxAccessibilityTest, TheBoxIsAListOfItsEntries) {
  files->SetLongFormFiles(true);
  QAccessibleInterface *list = Box();
  ASSERT_TRUE(list && list->isValid());
  EXPECT_EQ(list->role(), QAccessible::List);
  ASSERT_EQ(list->childCount(), 3);
  QAccessibleInterface *row = list->child(files->IndexOf(files->Strings(1)));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->role(), QAccessible::ListItem);
  EXPECT_EQ(row->text(QAccessible::Name), "a.txt");
  // The details: size, date, permissions and owners, as the columns show them.
  const std::vector<std::string> fields = test::Fields(files->Strings(1));
  EXPECT_TRUE(row->text(QAccessible::Description).startsWith("1, "))
      << row->text(QAccessible::Description).toStdString();
  EXPECT_TRUE(
      row->text(QAccessible::Description).contains(QString::fromStdString(fields[3]).trimmed()));
  EXPECT_EQ(list->indexOfChild(row), 1);
  EXPECT_EQ(row->parent(), list);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), "/pub");
  EXPECT_EQ(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
  QAccessibleTableInterface *table = list->tableInterface();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->selectedRowCount(), 0);
}

TEST_P(FileBoxAccessibilityTest, SelectionAndCurrentRowAreToldAsTheUserMovesThem) {
  files->SetFocus();
  ClickLine(*files, 1);
  QAccessibleInterface *list = Box();
  EXPECT_TRUE(list->child(1)->state().selected);
  EXPECT_TRUE(list->child(1)->state().focused);
  EXPECT_FALSE(list->child(2)->state().selected);
  EXPECT_EQ(list->tableInterface()->selectedRows(), QList<int>{1});
  PressKey(files, Qt::Key_Down);
  EXPECT_EQ(Events(), (std::vector<std::pair<QAccessible::Event, int>>{{QAccessible::Selection, 1},
                                                                       {QAccessible::Focus, 1},
                                                                       {QAccessible::Selection, 2},
                                                                       {QAccessible::Focus, 2}}));
  // With several selected, a ctrl-click adds and removes one.
  files->SetMultiSelect(true);
  ClickLine(*files, 0);
  Events().clear();
  ClickLine(*files, 2, Qt::ControlModifier);
  ClickLine(*files, 0, Qt::ControlModifier);
  EXPECT_EQ(Events(),
            (std::vector<std::pair<QAccessible::Event, int>>{{QAccessible::SelectionAdd, 2},
                                                             {QAccessible::Focus, 2},
                                                             {QAccessible::SelectionRemove, 0},
                                                             {QAccessible::Focus, 0}}));
  EXPECT_TRUE(list->state().multiSelectable);
  EXPECT_EQ(list->tableInterface()->selectedRows(), QList<int>{2});
  // Assistive technology selects as the user does: the box reports it.
  std::vector<std::string> changes;
  files->OnChange = [&](TObject *) { changes.push_back(files->GetFileName()); };
  ASSERT_TRUE(list->tableInterface()->selectRow(1));
  EXPECT_TRUE(files->Selected(1));
  EXPECT_EQ(changes, std::vector<std::string>{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(BothServers, FileBoxAccessibilityTest, test::BothServers(),
                         test::KindName);

} // namespace
} // namespace qm
