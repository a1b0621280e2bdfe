// Splitting a 100,000-line listing into the three lists, as the worker does after every move.
#include "ftpworker/listingparser.h"
#include "platform/strings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
    qm::TStringList dirNames, fileNames, fileDetails;
    qm::FillListingNames(lines, '/', glyphs, unixStructure, dirNames, fileNames, fileDetails);
    benchmark::DoNotOptimize(fileDetails.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillListingNames)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
