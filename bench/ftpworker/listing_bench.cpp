// Splitting a 100,000-line listing into the three lists, as the worker does after every move.
#include "ftpworker/listingparser.h"
#include "platform/strings.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// vsftpd's layout; one entry in ten a directory.
std::vector<std::string> UnixListing(int entries) {
  std::vector<std::string> lines;
  lines.reserve(std::size_t(entries));
  char line[160];
  for (int i = 0; i < entries; ++i) {
    const bool directory = i % 10 == 0;
    std::snprintf(line, sizeof line, "%s    1 1000     1000     %8d Mar 01 12:00 %s%06d%s",
                  directory ? "drwxr-xr-x" : "-rw-r--r--", i * 7, directory ? "dir" : "file", i,
                  directory ? "" : ".txt");
    lines.emplace_back(line);
  }
  return lines;
}

void BM_FillListingNames(benchmark::State &state) {
  const std::vector<std::string> lines = UnixListing(int(state.range(0)));
  const qm::ListingGlyphs glyphs;
  for (auto _ : state) {
    std::atomic<bool> unixStructure{true};
    auto lists = std::make_unique<std::array<qm::TStringList, 3>>();
    auto &[dirNames, fileNames, fileDetails] = *lists;
    qm::FillListingNames(lines, '/', glyphs, unixStructure, dirNames, fileNames, fileDetails);
    benchmark::DoNotOptimize(fileDetails.Count());
    // The worker frees a listing's lists after it has handed over the next, not in the split.
    state.PauseTiming();
    lists.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Wall-clock rates: a long listing is split on threads of the splitter's own, whose CPU time the
// main thread's clock would leave out.
BENCHMARK(BM_FillListingNames)
    ->Arg(1000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Heap bytes in use, mapped blocks included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// The memory the three lists hold once split, and the most the split held on the way, beside
// the bytes of the listing on the wire; line(i) gives line i without its line end of lineEnd bytes.
template <typename Line>
void SplitMemory(benchmark::State &state, std::size_t count, std::size_t lineEnd, Line line) {
  std::size_t wireBytes = 0;
  for (std::size_t i = 0; i < count; ++i)
    wireBytes += line(i).size() + lineEnd;
  std::size_t held = 0, peak = 0;
  for (auto _ : state) {
    std::atomic<bool> unixStructure{true};
    const std::size_t before = HeapInUse();
    qm::TStringList dirNames, fileNames, fileDetails;
    {
      qm::ListingSplitter splitter('/', qm::ListingGlyphs{}, unixStructure, dirNames, fileNames,
                                   fileDetails);
      for (std::size_t i = 0; i < count; ++i) {
        splitter.Add(line(i));
        if (i % 4096 == 0)
          peak = std::max(peak, HeapInUse() - before);
      }
      splitter.Finish();
      peak = std::max(peak, HeapInUse() - before);
    }
    held = HeapInUse() - before;
  }
  state.counters["listing_MB"] = double(wireBytes) / 1e6;
  state.counters["held_MB"] = double(held) / 1e6;
  state.counters["held_ratio"] = double(held) / double(wireBytes);
  state.counters["peak_ratio"] = double(peak) / double(wireBytes);
}

void BM_SplitMemory100kEntries(benchmark::State &state) {
  const std::vector<std::string> lines = UnixListing(100'000);
  SplitMemory(state, lines.size(), 2, [&](std::size_t i) -> std::string_view { return lines[i]; });
}
BENCHMARK(BM_SplitMemory100kEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

// 64 MB of bare line feeds: no entries, so nothing is held.
void BM_SplitMemory64MBEmptyLines(benchmark::State &state) {
  SplitMemory(state, std::size_t(64) << 20, 1, [](std::size_t) { return std::string_view(); });
}
BENCHMARK(BM_SplitMemory64MBEmptyLines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
