// Every test binary runs with one offscreen QApplication, as the widget tests need one and the
// hand-over tests need the event loop of the user-interface thread.
#include "platform/application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  // A modal dialog would wait forever for a click: a test that does not expect one fails.
  qm::Application->SetMessageBoxHandler([](const std::string &text, const std::string &) {
    ADD_FAILURE() << "unexpected message box: " << text;
    return 0;
  });
  return RUN_ALL_TESTS();
}
