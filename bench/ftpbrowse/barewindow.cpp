// What ftpbrowse's start is held against: a bare Qt window of the browser's size that, once it
// has painted, writes its picture as `ftpbrowse --screenshot` does and quits.
//
//   barewindow FILE
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: barewindow FILE\n", stderr);
    return 2;
  }
  QApplication application(argc, argv);
  QMainWindow window;
  window.setWindowTitle("barewindow");
  window.resize(960, 600);
  window.show();
  // After the first paint, as the browser's screenshot waits for its last one.
  QTimer::singleShot(0, [&] {
    std::puts("barewindow: painted");
    std::fflush(stdout);
    if (!window.grab().save(argv[1], "PNG")) {
      QApplication::exit(1);
      return;
    }
    std::printf("barewindow: wrote %s\n", argv[1]);
    std::fflush(stdout);
    QApplication::quit();
  });
  return QApplication::exec();
}
