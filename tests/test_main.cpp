// Every test binary runs with one offscreen QApplication, as the widget tests need one and the
// hand-over tests need the event loop of the user-interface thread.
#include "platform/application.h"

#include <QApplication>
#include <gtest/gtest.h>

// Qt's raster painter fills large areas on Qt's global thread pool, whose locks ThreadSanitizer
// cannot see (Qt is not instrumented). It would report the pixels the pool's threads write, and
// the pool's own jobs and queues that Qt Core allocates, grows and frees around those locks, as
// races. Qt Core's own calls to the allocator and to memcpy are therefore left unchecked; every
// access our code makes, and every lock it takes, still is.
extern "C" const char *__tsan_default_suppressions() {
  return "race:libQt6Gui.so\n"
         "called_from_lib:libQt6Core.so.6\n";
}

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
