// Fills the owner-drawn list box with 100,000 texts (sorted and unsorted) and repaints it, beside
// a QListWidget taking the same texts (addItems, then sortItems) in the same run, and prints
// the medians and the ratios.
//
//   listbox_bench [repetitions]
#include "platform/listbox.h"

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

constexpr int kItems = 100000;

// File-like names in shuffled order, mixed case, some sharing long prefixes.
std::vector<std::string> MakeTexts() {
  std::mt19937 random(2024);
  const char *stems[] = {"index", "README", "photo_", "Backup-", "src", "data", "Makefile", "z"};
  const char *extensions[] = {".txt", ".html", ".JPG", ".tar.gz", "", ".c"};
  std::vector<std::string> texts;
  texts.reserve(kItems);
  for (int i = 0; i < kItems; ++i)
    texts.push_back(std::string(stems[random() % 8]) + std::to_string(random() % 1000000) +
                    extensions[random() % 6]);
  return texts;
}

using qm::bench::Median;
using qm::bench::Milliseconds;

void Report(const char *what, double ours, double theirs) {
  std::printf("%-28s list box %9.3f ms   QListWidget %9.3f ms   ratio %.4f\n", what, ours, theirs,
              ours / theirs);
}

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

  const std::vector<std::string> texts = MakeTexts();
  QStringList qtexts; // made once, outside the timing: QListWidget's side gets them for free
  for (const std::string &text : texts)
    qtexts.push_back(QString::fromStdString(text));

  qm::TCustomListBox box;
  QListWidget widget;
  for (QWidget *w : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&widget)}) {
    w->resize(300, 600);
    w->show();
  }

  const auto fillBox = [&](bool bracket = true) {
    if (bracket)
      box.BeginUpdate();
    for (const std::string &text : texts)
      box.Add(text);
    if (bracket)
      box.EndUpdate();
    (void)box.Strings(0); // the first read puts every item in place
  };
  const auto clearBox = [&](bool sorted) {
    box.Clear();
    box.SetSorted(sorted);
  };

  const double boxSorted = Median(
      repetitions, [&] { clearBox(true); }, [&] { fillBox(); });
  const double widgetSorted = Median(
      repetitions, [&] { widget.clear(); },
      [&] {
        widget.addItems(qtexts);
        widget.sortItems();
      });
  const double boxSortedBare = Median(
      repetitions, [&] { clearBox(true); }, [&] { fillBox(false); });
  const double boxUnsorted = Median(
      repetitions, [&] { clearBox(false); }, [&] { fillBox(); });
  const double widgetUnsorted = Median(
      repetitions, [&] { widget.clear(); }, [&] { widget.addItems(qtexts); });

  // A full repaint (rendered into the same picture for both) right after a sorted fill, which
  // is what a new listing costs to show, and once more with nothing changed.
  QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&picture](QWidget &w) { w.render(&picture); };
  const double boxFirstPaint = Median(
      repetitions,
      [&] {
        clearBox(true);
        fillBox();
      },
      [&] { paint(box); });
  const double widgetFirstPaint = Median(
      repetitions,
      [&] {
        widget.clear();
        widget.addItems(qtexts);
        widget.sortItems();
      },
      [&] { paint(widget); });
  const double boxRepaint = Median(
      repetitions * 20, [] {}, [&] { paint(box); });
  const double widgetRepaint = Median(
      repetitions * 20, [] {}, [&] { paint(widget); });

  std::printf("%d items, median of %d runs\n", kItems, repetitions);
  Report("fill, sorted", boxSorted, widgetSorted);
  Report("fill, sorted, no bracket", boxSortedBare, widgetSorted);
  Report("fill, unsorted", boxUnsorted, widgetUnsorted);
  Report("repaint after a fill", boxFirstPaint, widgetFirstPaint);
  Report("repaint, unchanged", boxRepaint, widgetRepaint);
  std::printf("targets: fill sorted ratio <= 0.25, repaint ratio <= 0.05\n");
  return 0;
}
