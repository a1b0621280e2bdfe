// The columns of a large details reread, measured beside the user-interface thread: a listing
// of 100,000 lines has half a million fields, and measuring them took a quarter of an open's
// time there. The threads take the lines in small chunks, each the next one nobody has taken,
// with widths of their own: sorted names cluster ("Makefile…" names, all with a ligature, stand
// together), so fixed stretches left one thread with most of the costly lines while the others
// idled. Once the reread's items are taken, the user-interface thread takes chunks too, in its
// slices, instead of waiting. The widest field of each column is the widest of the threads', so
// the columns come out as measured on one thread.
#include "filebox/netfilebox.h"

#include "platform/timeslice.h"

#include <algorithm>
#include <thread>

namespace qm {

namespace {

// Below this a reread measures its lines itself: starting threads would cost more.
constexpr std::size_t kLeastLinesPerThread = 4096;
constexpr unsigned kMostThreads = 3;
// A thread's chunk takes about a tenth of a millisecond: the last thread to end keeps the
// others waiting no longer than that.
constexpr std::size_t kLinesPerChunk = 128;
// The user-interface thread takes one line at a time and reads the clock after each: with pairs
// its measurer has not learnt yet, a chunk of lines can take milliseconds.
constexpr std::size_t kLinesPerChunkOnTheInterfaceThread = 1;

} // namespace

TINetFileBx::Reread::~Reread() {
  cancelled = true;
  for (std::future<Tabs> &share : widths)
    if (share.valid())
      share.wait();
}

void TINetFileBx::MeasureChunks(ColumnWidths &widths, const QFont &font, Tabs &tabs,
                                const std::vector<TStringList::Item> &texts,
                                std::atomic<std::size_t> &unmeasured, std::size_t linesPerChunk,
                                const std::function<bool()> &goOn) {
  for (;;) {
    const std::size_t begin = unmeasured.fetch_add(linesPerChunk);
    if (begin >= texts.size())
      return;
    const std::size_t end = std::min(texts.size(), begin + linesPerChunk);
    for (std::size_t i = begin; i < end; ++i)
      WidenTabsWith(widths, font, tabs, texts[i].text);
    if (!goOn())
      return;
  }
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
    // The thread holds the texts and a font of its own, and its measurer alone; of the reread
    // it touches only the atomics, which outlive it (the reread waits for it before it goes).
    reread.widths.push_back(std::async(
        std::launch::async,
        [texts = reread.texts, font = QFont(reread.font), &widths = *reread.measurers.back(),
         &unmeasured = reread.unmeasured, &cancelled = reread.cancelled] {
          Tabs tabs(kLeastTabs, 0);
          MeasureChunks(widths, font, tabs, *texts, unmeasured, kLinesPerChunk,
                        [&] { return !cancelled; });
          return tabs;
        }));
  }
}

bool TINetFileBx::TakeColumnWidths(Reread &reread,
                                   std::optional<std::chrono::steady_clock::time_point> deadline) {
  if (reread.widths.empty())
    return true; // measured with the items, or no columns
  const TTimeSlice slice(deadline);
  MeasureChunks(FColumnWidths, reread.font, reread.tabs, *reread.texts, reread.unmeasured,
                kLinesPerChunkOnTheInterfaceThread, [&] { return !slice.Passed(); });
  for (std::future<Tabs> &share : reread.widths) {
    if (!share.valid())
      continue; // taken already
    // Only the threads' last chunks are left: a wait of a chunk's time at most.
    if (deadline && share.wait_until(*deadline) != std::future_status::ready)
      return false;
    const Tabs tabs = share.get();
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
