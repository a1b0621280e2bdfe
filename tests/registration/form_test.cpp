// What a form file keeps of a directory box: saved by Qt's form writer, as Qt Designer does.
#include "dirbox/netdirbox.h"

#include <QBuffer>
#include <QWidget>
#include <QtDesigner/QFormBuilder>
#include <gtest/gtest.h>

namespace qm {
namespace {

QByteArray SavedForm(QWidget &form) {
  QBuffer file;
  file.open(QIODevice::WriteOnly);
  QFormBuilder().save(&file, &form);
  return file.data();
}

TEST(DesignerForm, KeepsTheDirectoryBoxsHostAndUserButNeverItsPassword) {
  QWidget form;
  auto *box = new TINetDirBx;
  box->Widget()->setParent(&form);
  box->Widget()->setObjectName(QStringLiteral("netDirBx"));
  box->SetPassword("the-password");
  ASSERT_TRUE(box->Widget()->setProperty("host", QStringLiteral("the-host")));
  ASSERT_TRUE(box->Widget()->setProperty("user", QStringLiteral("the-user")));
  EXPECT_EQ(box->GetHost(), "the-host");
  EXPECT_EQ(box->GetUser(), "the-user");
  EXPECT_EQ(box->GetPassword(), "the-password");

  const QByteArray ui = SavedForm(form);
  EXPECT_TRUE(ui.contains("<string>the-host</string>")) << ui.toStdString();
  EXPECT_TRUE(ui.contains("<string>the-user</string>"));
  EXPECT_FALSE(ui.contains("the-password"));
  EXPECT_EQ(box->Widget()->metaObject()->indexOfProperty("password"), -1);
}

} // namespace
} // namespace qm
