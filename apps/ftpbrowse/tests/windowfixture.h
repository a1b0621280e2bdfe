#pragma once

#include "browserwindow.h"
#include "bundledserver.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "support/pump.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace ftpbrowse {

using qm::test::PumpUntil;

// The browser's window over the suite's sample server, shown offscreen; each test opens the
// location it needs and waits until the window has settled.
class BrowseWindow : public testing::Test {
protected:
  static void SetUpTestSuite() {
    try {
      server = new test::BundledServer;
    } catch (const std::exception &error) {
      FAIL() << error.what();
    }
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    // Sites go into a configuration folder of the test's own, never the user's.
    ::setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    ASSERT_TRUE(server);
    window.resize(900, 500);
    window.show();
  }

  // Opens the location and waits until the window has settled with nothing left to do.
  bool Opened(const FtpLocation &location, const std::string &password) {
    settled = 0;
    window.Open(location, password);
    return Settled();
  }
  bool OpenedAnonymously(const std::string &path = "") {
    return Opened({server->host(), "anonymous", path}, "guest@example.org");
  }
  bool Settled() {
    return PumpUntil([&] { return settled > 0; });
  }
  std::string CurrentPath() const {
    qm::TDirRecObj *node = window.DirBox()->CurrentDir();
    return node ? node->Path() : "-";
  }
  int DirLine(const std::string &name) const { return window.DirBox()->IndexOf(name); }
  std::string Status() const { return window.StatusText().toStdString(); }

  // Acts on the next dialog the window opens, once it shows, as a user would; answered counts
  // the dialogs answered.
  void AnswerNextDialog(std::function<void(QWidget &dialog)> answer) {
    auto *timer = new QTimer(&window);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, answer] {
      QWidget *dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible())
        return;
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
      ++answered;
    });
    timer->start(kDialogPollMs);
  }
  // Types text into the dialog's line edit and presses Enter.
  static void TypeAndEnter(QWidget &dialog, const std::string &text) {
    auto *edit = dialog.findChild<QLineEdit *>();
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
  }
  static void Escape(QWidget &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }

  static constexpr int kDialogPollMs = 20;
  int answered = 0;

  static inline test::BundledServer *server = nullptr;
  QTemporaryDir config;
  BrowserWindow window;
  int settled = 0;
  const bool counting = [this] {
    window.OnSettled = [this] { ++settled; };
    return true;
  }();
};

} // namespace ftpbrowse
