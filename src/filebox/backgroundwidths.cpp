// The columns of a large details reread, measured beside the user-interface thread: a listing
// of 100,000 lines has half a million fields, and measuring them took a quarter of an open's
// time there. Each thread measures a stretch of the lines with widths of its own; the widest
// field of each column is the widest of the stretches', so the columns come out as measured
// on one thread.
#include "filebox/netfilebox.h"

#include <algorithm>
#include <thread>

namespace qm {

namespace {

// Below this a reread measures its lines itself: starting threads would cost more.
constexpr std::size_t kLeastLinesPerThread = 4096;
constexpr unsigned kMostThreads = 3;
constexpr std::size_t kLinesBetweenCancelChecks = 256;

} // namespace

TINetFileBx::Reread::~Reread() {
  cancelled = true;
  for (std::future<Tabs> &stretch : widths)
    if (stretch.valid())
      stretch.wait();
}

void TINetFileBx::StartColumnWidths(Reread &reread) {
  const std::size_t lines = reread.texts->size();
  const unsigned threads = unsigned(
      std::min<std::size_t>({kMostThreads, std::max(1u, std::thread::hardware_concurrency() / 2),
                             lines / kLeastLinesPerThread}));
  if (threads < 1)
    return;
  for (unsigned k = 0; k < threads; ++k) {
    if (FIdleMeasurers.empty())
      FIdleMeasurers.push_back(std::make_unique<ColumnWidths>());
    reread.measurers.push_back(std::move(FIdleMeasurers.back()));
    FIdleMeasurers.pop_back();
    const std::size_t begin = lines * k / threads;
    const std::size_t end = lines * (k + 1) / threads;
    // The thread holds the texts and a font of its own, and its measurer alone; never the box.
    reread.widths.push_back(std::async(
        std::launch::async, [texts = reread.texts, font = QFont(reread.font), begin, end,
                             &widths = *reread.measurers.back(), &cancelled = reread.cancelled] {
          Tabs tabs(kLeastTabs, 0);
          for (std::size_t i = begin; i < end; ++i) {
            if ((i - begin) % kLinesBetweenCancelChecks == 0 && cancelled)
              break;
            WidenTabsWith(widths, font, tabs, (*texts)[i].text);
          }
          return tabs;
        }));
  }
}

bool TINetFileBx::TakeColumnWidths(Reread &reread,
                                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (std::future<Tabs> &stretch : reread.widths) {
    if (!stretch.valid())
      continue; // taken already
    if (deadline && stretch.wait_until(*deadline) != std::future_status::ready)
      return false;
    const Tabs tabs = stretch.get();
    if (reread.tabs.size() < tabs.size())
      reread.tabs.resize(tabs.size(), 0);
    // Entry 1 is the glyph column, not measured.
    for (std::size_t slot = TabSlot(2); slot < tabs.size(); ++slot)
      reread.tabs[slot] = std::max(reread.tabs[slot], tabs[slot]);
  }
  // Every thread has ended.
  for (std::unique_ptr<ColumnWidths> &measurer : reread.measurers)
    FIdleMeasurers.push_back(std::move(measurer));
  reread.measurers.clear();
  return true;
}

} // namespace qm
