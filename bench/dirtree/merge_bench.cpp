// Merging a listing of N subdirectory names into the tree the way the directory box does it
// (a best-match search from the current node, then a new node when the path is not known yet),
// and searching the merged names again.

#include "dirtree/dirrecobj.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using qm::TDirRecObj;

std::vector<std::string> ListedPaths(int count) {
  std::vector<std::string> paths;
  paths.reserve(count);
  for (int i = 0; i < count; ++i)
    paths.push_back("/pub/linux/dir" + std::to_string(i * 7919 % count)); // not in order
  return paths;
}

void Merge(TDirRecObj *current, const std::vector<std::string> &paths) {
  for (const std::string &path : paths)
    if (current->FindExistingBestMatch(path)->Path() != path) {
      TDirRecObj *anchor = current;
      new TDirRecObj(path, anchor);
    }
}

void BM_MergeListing(benchmark::State &state) {
  const std::vector<std::string> paths = ListedPaths(int(state.range(0)));
  for (auto _ : state) {
    TDirRecObj *top = nullptr;
    TDirRecObj *current = new TDirRecObj("/pub/linux", top);
    Merge(current, paths);
    benchmark::DoNotOptimize(current->Child());
    state.PauseTiming();
    delete top;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The second listing of the same directory: every name is found.
void BM_SearchMerged(benchmark::State &state) {
  const std::vector<std::string> paths = ListedPaths(int(state.range(0)));
  TDirRecObj *top = nullptr;
  TDirRecObj *current = new TDirRecObj("/pub/linux", top);
  Merge(current, paths);
  for (auto _ : state)
    for (const std::string &path : paths)
      benchmark::DoNotOptimize(current->FindExistingBestMatch(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  delete top;
}

// One exact search (as the worker makes per step of a walk) for the last name of the listing.
void BM_FullNameInMerged(benchmark::State &state) {
  const std::vector<std::string> paths = ListedPaths(int(state.range(0)));
  TDirRecObj *top = nullptr;
  TDirRecObj *current = new TDirRecObj("/pub/linux", top);
  Merge(current, paths);
  for (auto _ : state)
    benchmark::DoNotOptimize(current->FindFullNameDownLevel(paths.back()));
  delete top;
}

void BM_FreeMerged(benchmark::State &state) {
  const std::vector<std::string> paths = ListedPaths(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    TDirRecObj *top = nullptr;
    TDirRecObj *current = new TDirRecObj("/pub/linux", top);
    Merge(current, paths);
    state.ResumeTiming();
    delete top;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_MergeListing)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMerged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullNameInMerged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeMerged)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
