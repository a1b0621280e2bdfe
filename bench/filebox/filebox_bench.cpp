// Rereading the file box from a listing of 1,000, 10,000 and 100,000 lines, in name mode and in
// details mode, and repainting it, beside a QListWidget taking the same lines (addItems, then
// sortItems) in the same run; prints the medians and the ratios.
//
//   filebox_bench [repetitions]
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fixtures/scriptedserver.h"
#include "ftpworker/dirthread.h"
#include "platform/strings.h"
#include "support/pump.h"

#include "support/timing.h"

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// vsftpd's layout, shuffled file-like names of mixed case, one entry in ten a directory.
std::string UnixListing(int entries) {
  std::mt19937 random(2024);
  const char *stems[] = {"index", "README", "photo_", "Backup-", "src", "data", "Makefile", "z"};
  const char *extensions[] = {".txt", ".html", ".JPG", ".tar.gz", "", ".c"};
  const char *months[] = {"Jan", "Mar", "Jul", "Nov"};
  std::string listing;
  char line[200];
  for (int i = 0; i < entries; ++i) {
    const bool directory = i % 10 == 0;
    const std::string name = std::string(stems[random() % 8]) + std::to_string(random() % 1000000) +
                             (directory ? "" : extensions[random() % 6]);
    std::snprintf(line, sizeof line, "%s    1 1000     1000     %8u %s %02u %02u:%02u %s\r\n",
                  directory ? "drwxr-xr-x" : "-rw-r--r--", unsigned(random() % 100000000),
                  months[random() % 4], unsigned(1 + random() % 28), unsigned(random() % 24),
                  unsigned(random() % 60), name.c_str());
    listing += line;
  }
  return listing;
}

QStringList Texts(const qm::TStringList &list) {
  QStringList texts;
  for (int i = 0; i < list.Count(); ++i)
    texts.push_back(QString::fromStdString(list.Strings(i)));
  return texts;
}

using qm::bench::Median;
using qm::bench::Milliseconds;

void Report(int lines, const char *what, double ours, double theirs) {
  std::printf("%7d lines  %-26s file box %9.3f ms   QListWidget %9.3f ms   ratio %.4f\n", lines,
              what, ours, theirs, ours / theirs);
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  for (const int lines : {1000, 10000, 100000}) {
    qm::test::ScriptedFtpServer server;
    server.SetListing(UnixListing(lines));
    qm::TComponent form;
    auto *box = new qm::TINetDirBx(&form);
    auto *files = new qm::TINetFileBx(&form);
    box->SetNetFileList(files);
    int changes = 0;
    box->OnChange = [&](qm::TObject *) { ++changes; };
    box->SetHost(server.host());
    box->Update();
    if (!qm::test::PumpUntil([&] { return changes > 0 && box->FTPThread()->PendingCount() == 0; },
                             std::chrono::seconds(120)) ||
        !box->ExtendedFileList() || box->ExtendedFileList()->Count() != lines) {
      std::fprintf(stderr, "the listing of %d lines did not arrive\n", lines);
      return 1;
    }
    const QStringList names = Texts(*box->ListOfCurrentFilesInDir());
    const QStringList details = Texts(*box->ExtendedFileList());

    QListWidget widget;
    for (QWidget *w : {static_cast<QWidget *>(files), static_cast<QWidget *>(&widget)}) {
      w->resize(600, 600);
      w->show();
    }
    const auto reread = [&] {
      files->ReadFileNames();
      (void)files->Strings(0); // the first read puts every item in place
    };
    const auto fillWidget = [&](const QStringList &texts) {
      widget.addItems(texts);
      widget.sortItems();
    };
    QImage picture(files->size(), QImage::Format_ARGB32_Premultiplied);

    files->SetLongFormFiles(false);
    const double ourNames = Median(
        repetitions, [] {}, reread);
    const double theirNames = Median(
        repetitions, [&] { widget.clear(); }, [&] { fillWidget(names); });
    // An unchanged repaint of the names, beside the widget holding the same names.
    fillWidget(names);
    const double ourNamesRepaint = Median(
        repetitions * 20, [] {}, [&] { files->render(&picture); });
    const double theirNamesRepaint = Median(
        repetitions * 20, [] {}, [&] { widget.render(&picture); });
    widget.clear();
    files->SetLongFormFiles(true);
    const double ourDetails = Median(
        repetitions, [] {}, reread);
    const double theirDetails = Median(
        repetitions, [&] { widget.clear(); }, [&] { fillWidget(details); });
    // A full repaint right after a reread of the details, which is what a new listing costs
    // to show, and once more with nothing changed.
    const double ourFirstPaint = Median(repetitions, reread, [&] { files->render(&picture); });
    const double theirFirstPaint = Median(
        repetitions,
        [&] {
          widget.clear();
          fillWidget(details);
        },
        [&] { widget.render(&picture); });
    const double ourRepaint = Median(
        repetitions * 20, [] {}, [&] { files->render(&picture); });
    const double theirRepaint = Median(
        repetitions * 20, [] {}, [&] { widget.render(&picture); });

    Report(lines, "reread, names", ourNames, theirNames);
    Report(lines, "reread, details", ourDetails, theirDetails);
    Report(lines, "repaint after a reread", ourFirstPaint, theirFirstPaint);
    Report(lines, "repaint, unchanged, details", ourRepaint, theirRepaint);
    Report(lines, "repaint, unchanged, names", ourNamesRepaint, theirNamesRepaint);
  }
  std::printf("median of %d runs; targets at 100,000 lines: names <= 0.25, details <= 0.5, "
              "repaint after a reread <= 0.05, unchanged repaints (details and names) <= 0.3\n",
              repetitions);
  return 0;
}
