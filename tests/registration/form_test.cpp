// What a form file keeps of a directory box: saved by Qt's form writer, as Qt Designer does.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fixtures/pyftpdserver.h"
#include "localbox/localfilebox.h"
#include "support/pump.h"
#include "ui_browseform.h"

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

// The file boxes' published properties: set as a form's generated code sets them, read back
// through the controls' own getters, and saved into the form.
TEST(DesignerForm, SetsAndKeepsTheFileBoxesMaskAndSwitches) {
  QWidget form;
  auto *netBox = new TINetFileBx;
  auto *localBox = new TLclFileBx;
  netBox->Widget()->setParent(&form);
  localBox->Widget()->setParent(&form);
  netBox->Widget()->setObjectName(QStringLiteral("netFileBx"));
  localBox->Widget()->setObjectName(QStringLiteral("lclFileBx"));
  for (QWidget *widget : {netBox->Widget(), localBox->Widget()}) {
    ASSERT_TRUE(widget->setProperty("mask", QStringLiteral("*.txt")));
    ASSERT_TRUE(widget->setProperty("showGlyphs", true));
    ASSERT_TRUE(widget->setProperty("multiSelect", true));
  }
  ASSERT_TRUE(netBox->Widget()->setProperty("fileDetails", true));

  EXPECT_EQ(netBox->Mask(), "*.txt");
  EXPECT_TRUE(netBox->ShowGlyphs());
  EXPECT_TRUE(netBox->MultiSelect());
  EXPECT_TRUE(netBox->FileDetails());
  EXPECT_EQ(localBox->Mask(), "*.txt");
  EXPECT_TRUE(localBox->ShowGlyphs());
  EXPECT_TRUE(localBox->MultiSelect());

  const QByteArray ui = SavedForm(form);
  EXPECT_EQ(ui.count("<string>*.txt</string>"), 2) << ui.toStdString();
  for (const char *property : {"showGlyphs", "multiSelect", "fileDetails"})
    EXPECT_TRUE(ui.contains(QByteArray("<property name=\"") + property + "\"")) << property;
}

// A form as Qt Designer writes it, turned into code by uic at build time.
TEST(DesignerForm, CodeGeneratedFromAFormMakesTheControlsWithTheirProperties) {
  QWidget window;
  Ui::BrowseForm form;
  form.setupUi(&window);
  EXPECT_EQ(form.netDirBx->GetHost(), "ftp.example.org:2121");
  EXPECT_EQ(form.netDirBx->GetUser(), "reader");
  EXPECT_EQ(form.netFileBx->Mask(), "*.txt");
  EXPECT_TRUE(form.netFileBx->FileDetails());
  EXPECT_TRUE(form.netFileBx->ShowGlyphs());
  EXPECT_TRUE(form.lclFileBx->MultiSelect());
  for (TControl *control :
       std::initializer_list<TControl *>{form.netDirBx, form.netFileBx, form.lclFileBx})
    EXPECT_EQ(control->Widget()->parentWidget(), &window);
  window.show();
  EXPECT_TRUE(form.netDirBx->Widget()->isVisible());
}

// The generated form's boxes, linked in code, browse a real server.
TEST(DesignerForm, TheGeneratedFormBrowsesARealServer) {
  test::PyFtpdServer server;
  server.WriteFile("notes.txt", "some text");
  server.WriteFile("picture.png");
  QWidget window;
  Ui::BrowseForm form;
  form.setupUi(&window);
  form.netDirBx->SetNetFileList(form.netFileBx);
  form.netDirBx->SetHost(server.host());
  form.netDirBx->SetUser(test::kAnonymousUser);
  form.netDirBx->SetPassword(test::kAnonymousPassword);
  window.show();
  form.netDirBx->Update();
  // The form's mask lets the text file through, and only it.
  ASSERT_TRUE(test::PumpUntil([&] { return form.netFileBx->Count() == 1; })) << server.Log();
  EXPECT_NE(form.netFileBx->Strings(0).find("notes.txt"), std::string::npos);
}

} // namespace
} // namespace qm
