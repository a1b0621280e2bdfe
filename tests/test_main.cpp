// Every test binary runs with one offscreen QApplication, as the widget tests need one and the
// hand-over tests need the event loop of the user-interface thread.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
