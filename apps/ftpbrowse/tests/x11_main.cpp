// The browser's dialogs in a real X server with real input: the binary starts an Xvfb display
// of its own before its QApplication, and its tests type through the X server (XTest).
#include "platform/application.h"
#include "xdisplay.h"

#include <QApplication>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

// On X, Qt asks the session bus (through libdbus) whether an accessibility bus runs; libdbus
// keeps a buffer of that exchange for the life of the process, which LeakSanitizer reports at
// the end. It is the system library's, made once per process.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

int main(int argc, char **argv) {
  // Listing the tests needs no display.
  bool listing = false;
  for (int index = 1; index < argc; ++index)
    listing = listing || std::strcmp(argv[index], "--gtest_list_tests") == 0;
  std::unique_ptr<ftpbrowse::test::XDisplay> display;
  if (listing) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else {
    try {
      display = std::make_unique<ftpbrowse::test::XDisplay>();
    } catch (const std::exception &error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    qputenv("DISPLAY", display->Name().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  int status = 0;
  {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    qm::Application->SetMessageBoxHandler([](const std::string &text, const std::string &) {
      ADD_FAILURE() << "unexpected message box: " << text;
      return 0;
    });
    status = RUN_ALL_TESTS();
  }
  return status;
}
