// Splitting a 100,000-line listing into the three lists, as the worker does after every move, and
// the same listing given as entries with attributes.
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

// The time of the entries below (2025-03-01 12:00 UTC), and a now a day later.
constexpr std::int64_t kAttributeTime = 1740830400;
constexpr std::int64_t kAttributeNow = kAttributeTime + 86'400;

// The entries those lines describe.
std::vector<qm::TRemoteEntry> AttributeListing(int entries) {
  std::vector<qm::TRemoteEntry> listing(static_cast<std::size_t>(entries));
  char name[32];
  for (int i = 0; i < entries; ++i) {
    qm::TRemoteEntry &entry = listing[std::size_t(i)];
    const bool directory = i % 10 == 0;
    std::snprintf(name, sizeof name, "%s%06d%s", directory ? "dir" : "file", i,
                  directory ? "" : ".txt");
    entry.Name = name;
    entry.Type = directory ? qm::TRemoteEntry::Kind::Directory : qm::TRemoteEntry::Kind::File;
    entry.Permissions = directory ? 0755 : 0644;
    entry.Size = i * 7;
    entry.ModificationTime = kAttributeTime;
    entry.Owner = entry.Group = "1000";
  }
  return listing;
}

// Splits a listing into fresh lists each round; add(splitter) gives the splitter the listing.
template <typename Add> void SplitRounds(benchmark::State &state, Add add) {
  const qm::ListingGlyphs glyphs;
  for (auto _ : state) {
    std::atomic<bool> unixStructure{true};
    auto lists = std::make_unique<std::array<qm::TStringList, 3>>();
    auto &[dirNames, fileNames, fileDetails] = *lists;
    qm::ListingSplitter splitter('/', glyphs, unixStructure, dirNames, fileNames, fileDetails);
    add(splitter);
    splitter.Finish();
    benchmark::DoNotOptimize(fileDetails.Count());
    // The worker frees a listing's lists after it has handed over the next, not in the split.
    state.PauseTiming();
    lists.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FillListingNames(benchmark::State &state) {
  const std::vector<std::string> lines = UnixListing(int(state.range(0)));
  SplitRounds(state, [&](qm::ListingSplitter &splitter) {
    for (const std::string &line : lines)
      splitter.Add(line);
  });
}
// Wall-clock rates: a long listing is split on threads of the splitter's own, whose CPU time the
// main thread's clock would leave out.
BENCHMARK(BM_FillListingNames)
    ->Arg(1000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Entries are settled on the caller's thread as they come.
void BM_FillAttributeEntries(benchmark::State &state) {
  const std::vector<qm::TRemoteEntry> entries = AttributeListing(int(state.range(0)));
  SplitRounds(state, [&](qm::ListingSplitter &splitter) {
    for (const qm::TRemoteEntry &entry : entries)
      splitter.Add(entry, kAttributeNow);
  });
}
BENCHMARK(BM_FillAttributeEntries)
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
// the bytes of the listing on the wire; add(splitter, i) gives it entry i.
template <typename Add>
void SplitMemory(benchmark::State &state, std::size_t count, std::size_t wireBytes, Add add) {
  std::size_t held = 0, peak = 0;
  for (auto _ : state) {
    std::atomic<bool> unixStructure{true};
    const std::size_t before = HeapInUse();
    qm::TStringList dirNames, fileNames, fileDetails;
    {
      qm::ListingSplitter splitter('/', qm::ListingGlyphs{}, unixStructure, dirNames, fileNames,
                                   fileDetails);
      for (std::size_t i = 0; i < count; ++i) {
        add(splitter, i);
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

// The bytes of the lines with line ends of lineEnd bytes.
std::size_t WireBytes(const std::vector<std::string> &lines, std::size_t lineEnd) {
  std::size_t bytes = 0;
  for (const std::string &line : lines)
    bytes += line.size() + lineEnd;
  return bytes;
}

void BM_SplitMemory100kEntries(benchmark::State &state) {
  const std::vector<std::string> lines = UnixListing(100'000);
  SplitMemory(state, lines.size(), WireBytes(lines, 2),
              [&](qm::ListingSplitter &splitter, std::size_t i) { splitter.Add(lines[i]); });
}
BENCHMARK(BM_SplitMemory100kEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same directory as entries, beside the bytes of the lines that describe them.
void BM_SplitMemory100kAttributeEntries(benchmark::State &state) {
  const std::vector<qm::TRemoteEntry> entries = AttributeListing(100'000);
  SplitMemory(state, entries.size(), WireBytes(UnixListing(100'000), 2),
              [&](qm::ListingSplitter &splitter, std::size_t i) {
                splitter.Add(entries[i], kAttributeNow);
              });
}
BENCHMARK(BM_SplitMemory100kAttributeEntries)->Iterations(1)->Unit(benchmark::kMillisecond);

// 64 MB of bare line feeds: no entries, so nothing is held.
void BM_SplitMemory64MBEmptyLines(benchmark::State &state) {
  SplitMemory(state, std::size_t(64) << 20, std::size_t(64) << 20,
              [](qm::ListingSplitter &splitter, std::size_t) { splitter.Add(std::string_view()); });
}
BENCHMARK(BM_SplitMemory64MBEmptyLines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
