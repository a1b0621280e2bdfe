// A reread of a local directory of 100,000 files by the local file box, beside Qt listing the
// same directory in the same run two ways: a QListWidget filled from QDir::entryList (sorted by
// name, directories first) and a QFileSystemModel loading it until every row is there. Rounds
// alternate who goes first; the ratio is the box's median over the faster of Qt's two medians
// (box_ms, entrylist_ms, model_ms, ratio).
//
//   localbox_bench
#include "localbox/localfilebox.h"

#include "support/timing.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemModel>
#include <QListWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 100'000;

// kFiles empty files of mixed case and extension in a fresh directory, made once per run.
class BigDirectory {
public:
  BigDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    const char *stems[] = {"index", "README", "photo_", "Backup-", "src", "data"};
    const char *extensions[] = {".txt", ".html", ".JPG", ".exe", "", ".c"};
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = std::string(stems[i % 6]) + std::to_string(i) + extensions[i % 5];
      std::ofstream(path_ + "/" + name);
    }
  }
  ~BigDirectory() { std::filesystem::remove_all(path_); }
  const std::string &path() const { return path_; }

private:
  std::string path_;
};

using qm::bench::Milliseconds;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void FillFromEntryList(QListWidget &widget, const QString &path) {
  widget.clear();
  widget.addItems(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                       QDir::Name | QDir::DirsFirst | QDir::IgnoreCase));
}

// A new model each time, so that nothing is cached from the round before.
void LoadModel(const QString &path) {
  QFileSystemModel model;
  model.setRootPath(path);
  const QModelIndex root = model.index(path);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  while (model.rowCount(root) < kFiles) {
    if (Clock::now() > deadline)
      throw std::runtime_error("the model did not load every row");
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

void Reread100kBesideQt(benchmark::State &state) {
  try {
    static BigDirectory directory;
    const QString qpath = QString::fromStdString(directory.path());
    qm::TLclFileBx box;
    box.SetShowGlyphs(true);
    box.SetDirectory(directory.path()); // warms the system's directory cache for all three
    QListWidget widget;
    std::vector<double> ours, entryList, model;
    for (auto _ : state) {
      const bool qtFirst = ours.size() % 2 == 1;
      if (qtFirst) {
        entryList.push_back(Milliseconds([&] { FillFromEntryList(widget, qpath); }));
        model.push_back(Milliseconds([&] { LoadModel(qpath); }));
      }
      ours.push_back(Milliseconds([&] { box.ReadFileNames(); }));
      if (!qtFirst) {
        entryList.push_back(Milliseconds([&] { FillFromEntryList(widget, qpath); }));
        model.push_back(Milliseconds([&] { LoadModel(qpath); }));
      }
      state.SetIterationTime(ours.back() / 1e3);
    }
    if (box.Count() != kFiles || widget.count() != kFiles)
      throw std::runtime_error("the listings differ in length");
    state.counters["box_ms"] = Median(ours);
    state.counters["entrylist_ms"] = Median(entryList);
    state.counters["model_ms"] = Median(model);
    state.counters["ratio"] = Median(ours) / std::min(Median(entryList), Median(model));
  } catch (const std::exception &error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(Reread100kBesideQt)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("target: ratio <= 1\n");
  return 0;
}
