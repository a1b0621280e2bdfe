// The splitting of a whole listing into the three lists: the lines settled in listing order,
// a long listing read ahead in batches on threads of the splitter's own, the entries kept in
// blocks, and the memory the lists may hold. Each line is read by listingparser.cpp, each entry
// given as attributes by listingattributes.cpp.
#include "ftpworker/listingparser.h"

#include "ftpclient/listingbudget.h"
#include "ftpworker/listingentry.h"
#include "ftpworker/listingline.h"

#include "platform/bitmap.h"
#include "platform/debug.h"
#include "platform/exception.h"
#include "platform/freedmemory.h"
#include "platform/strings.h"
#include "platform/thread.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace qm {

namespace {

constexpr char kNoEntry[] = "Listing line holds no entry: ";

// The name column most lines of each shape show; npos where none is known.
struct NameColumns {
  std::size_t unix = std::string::npos;
  std::size_t nt = std::string::npos;
  std::size_t Of(LineShape shape) const { return shape == LineShape::Nt ? nt : unix; }
};

// How often each name column occurs among the lines of one shape whose name column is certain.
class ColumnCounts {
public:
  void Count(const ListingLine &layout) {
    if (layout.Ambiguous() || layout.nameBegin >= kColumns)
      return;
    ++(layout.shape == LineShape::Nt ? FNt : FUnix)[layout.nameBegin];
  }
  NameColumns Prevailing() const { return {MostFrequent(FUnix), MostFrequent(FNt)}; }

private:
  static constexpr std::size_t kColumns = 256; // wider layouts are left to each line's guess
  using Counts = std::array<int, kColumns>;
  static std::size_t MostFrequent(const Counts &counts) {
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? std::string::npos : std::size_t(most - counts.begin());
  }
  Counts FUnix{}, FNt{};
};

// Where an ambiguous line's name may begin, and where the line alone guessed it begins.
struct NameGuess {
  LineShape shape;
  std::size_t earliest, latest, guess;
  explicit NameGuess(const ListingLine &layout)
      : shape(layout.shape), earliest(layout.earliestName), latest(layout.latestName),
        guess(layout.nameBegin) {}
};

// Where the name of an ambiguous line begins given the column its listing shows.
std::size_t ResolvedNameBegin(const NameGuess &name, std::size_t column) {
  if (column != std::string::npos && column >= name.earliest && column <= name.latest)
    return column;
  return name.guess;
}

std::string Excerpt(const std::string &line) {
  constexpr std::size_t kShown = 120;
  return line.size() <= kShown ? line : line.substr(0, kShown) + "...";
}

} // namespace

// The lines from the first ambiguous one on, kept for the rare second pass, with the state the
// lists were in before it: the lines in front are read the same either way.
struct RetainedLines {
  bool active = false;
  std::size_t dirCount = 0, fileCount = 0, detailCount = 0;
  bool unixStructure = false, styleSet = false;
  std::size_t textBytes = 0;
  std::string bytes;
  std::vector<std::size_t> ends;
  std::vector<NameGuess> ambiguous;
};

// A listing's entries as the split makes them, in listing order. They stay in blocks that never
// move once made, as a growing vector would move every entry each time it outgrew its room; the
// end moves them once into lists of their exact length, so that no list holds room it does not
// use.
class Entries {
public:
  void Add(std::string text, TBitmap *object) {
    if (FBlocks.empty() || FBlocks.back().size() == FBlocks.back().capacity()) {
      // Blocks grow with the listing, so that a short one takes little room and a long one
      // few blocks.
      FBlocks.emplace_back().reserve(std::clamp(FCount, kFirstBlock, kLargestBlock));
      FRoom += FBlocks.back().capacity();
    }
    FBlocks.back().emplace_back(std::move(text), object);
    ++FCount;
  }
  std::size_t Count() const { return FCount; }
  // Items the blocks have room for, used or not.
  std::size_t Room() const { return FRoom; }
  // Drops the entries from count on.
  void Truncate(std::size_t count) {
    while (!FBlocks.empty() && FCount - FBlocks.back().size() >= count) {
      FCount -= FBlocks.back().size();
      FRoom -= FBlocks.back().capacity();
      FBlocks.pop_back();
    }
    if (FCount > count) {
      Block &last = FBlocks.back();
      last.erase(last.end() - std::ptrdiff_t(FCount - count), last.end());
      FCount = count;
    }
  }
  // Appends the entries to the list, which gets the room for them at once, and empties this.
  void MoveInto(TStringList &list) {
    list.Reserve(list.Count() + int(FCount));
    for (Block &block : FBlocks)
      list.AddItems(block);
    *this = Entries();
  }

private:
  using Block = TStringList::Items;
  static constexpr std::size_t kFirstBlock = 64, kLargestBlock = 8192;
  std::vector<Block> FBlocks;
  std::size_t FCount = 0, FRoom = 0;
};

// Lines received and not settled yet. A full batch is read by one of the splitter's reading
// threads while the next one arrives, so that a long listing is split as fast as it comes; the
// caller settles the entries read in listing order. A settled batch keeps its room for the next,
// so that the reading writes into memory already in use.
struct LineBatch {
  // Full at either count: the lines of one batch and the entries read from them stay small.
  static constexpr std::size_t kLines = 4096;
  static constexpr std::size_t kBytes = std::size_t{1} << 20;

  std::string bytes;
  std::vector<std::size_t> ends;
  std::vector<LineReadAhead> read;
  // Set by the reading thread, under the readers' lock.
  bool done = false;
  std::exception_ptr failure;

  bool Full() const { return ends.size() >= kLines || bytes.size() >= kBytes; }
  std::string_view Line(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends[index - 1];
    return std::string_view(bytes).substr(begin, ends[index] - begin);
  }
  void Read(char separator, const ListingGlyphs &glyphs) {
    read.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i)
      read.push_back(ReadAhead(Line(i), separator, glyphs));
  }
  // Emptied for the next lines, keeping its room.
  void Reuse() {
    bytes.clear();
    ends.clear();
    read.clear();
    done = false;
    failure = nullptr;
  }
};

struct ListingSplitter::State {
  // Batches being read at once, at most; a listing that arrives faster than they are settled
  // waits for the oldest.
  static constexpr std::size_t kBatchesInFlight = 4;
  // Lines settled as they come before the batches begin: more would hold up a long listing.
  static constexpr std::size_t kLinesSettledAtOnce = 512;
  // Reading threads, at most; one core is left to the caller, which receives and settles.
  static constexpr std::size_t kMostReaders = 3;

  State(char separator, const ListingGlyphs &glyphs, std::atomic<bool> &unixStructure,
        TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails)
      : separator(separator), glyphs(glyphs), unixStructure(unixStructure), dirNames(dirNames),
        fileNames(fileNames), fileDetails(fileDetails) {}

  char separator;
  ListingGlyphs glyphs;
  std::atomic<bool> &unixStructure;
  TStringList &dirNames;
  TStringList &fileNames;
  TStringList &fileDetails;
  Entries dirs, files, details;
  Entries linkedDirs; // behind dirs
  std::set<std::string> linkedNames;
  bool styleSet = false;
  ColumnCounts counted;
  RetainedLines retained;
  TListingBudget budget{kHeldAllowance};
  std::size_t textBytes = 0; // the blocks of the entries' texts
  std::size_t toldNoEntries = 0, untoldNoEntries = 0;
  std::deque<std::unique_ptr<LineBatch>> batches; // the newest one still filling
  std::size_t linesSettledAtOnce = 0;
  std::size_t batchesReading = 0;                 // the oldest ones
  std::vector<std::unique_ptr<LineBatch>> spares; // settled ones, whose room is used again
  // The threads that read full batches, oldest first; the first full batch starts them, so
  // that a short listing starts none.
  std::mutex readersLock;
  std::condition_variable readersChanged;
  std::deque<LineBatch *> unread;
  bool readersStopping = false;
  std::vector<std::thread> readers;

  ~State() { StopReaders(); }
  void ReadUnread();
  void StopReaders();

  void Add(std::string_view text);
  void Add(const TRemoteEntry &entry, std::int64_t now);
  void StartReading();
  void SettleOldestBatch();
  void SettleAllBatches();
  void SettleLine(std::string_view line, const ListingLine &layout, LineReadAhead *ahead);
  void Place(std::string_view line, const ListingLine &layout);
  void Keep(std::string &&name, ShownEntry &&entry);
  void CheckBudget() const;
  void Retain();
  void ReadRetainedAgain(const NameColumns &columns);
  void TellNoEntry(std::string_view line);
};

void ListingSplitter::State::Add(std::string_view text) {
  // The first lines are settled as they come, so that the many short listings of a walk are
  // never copied; a longer one goes on in batches.
  if (linesSettledAtOnce < kLinesSettledAtOnce) {
    ++linesSettledAtOnce;
    SettleLine(text, ReadListingLine(text), nullptr);
    return;
  }
  if (batches.size() == batchesReading) {
    if (spares.empty()) {
      batches.push_back(std::make_unique<LineBatch>());
    } else {
      batches.push_back(std::move(spares.back()));
      spares.pop_back();
    }
  }
  LineBatch &batch = *batches.back();
  batch.bytes.append(text);
  batch.ends.push_back(batch.bytes.size());
  if (batch.Full())
    StartReading();
}

void ListingSplitter::State::StartReading() {
  if (readers.empty()) {
    const std::size_t cores = std::thread::hardware_concurrency();
    for (std::size_t i = 0; i < std::clamp<std::size_t>(cores, 2, kMostReaders + 1) - 1; ++i)
      readers.emplace_back([this] { ReadUnread(); });
  }
  {
    std::lock_guard held(readersLock);
    unread.push_back(batches.back().get());
  }
  readersChanged.notify_all();
  ++batchesReading;
  // What is read already is settled now, the oldest first; too many in flight wait.
  const auto oldestDone = [this] {
    std::lock_guard held(readersLock);
    return batches.front()->done;
  };
  while (batchesReading > 0 && (batchesReading > kBatchesInFlight || oldestDone()))
    SettleOldestBatch();
}

void ListingSplitter::State::ReadUnread() {
  for (;;) {
    LineBatch *batch = nullptr;
    {
      std::unique_lock held(readersLock);
      readersChanged.wait(held, [this] { return readersStopping || !unread.empty(); });
      if (readersStopping)
        return;
      batch = unread.front();
      unread.pop_front();
    }
    std::exception_ptr failed;
    try {
      batch->Read(separator, glyphs);
    } catch (...) {
      failed = std::current_exception();
    }
    {
      std::lock_guard held(readersLock);
      batch->done = true;
      batch->failure = failed;
    }
    readersChanged.notify_all();
  }
}

void ListingSplitter::State::StopReaders() {
  {
    std::lock_guard held(readersLock);
    readersStopping = true;
  }
  readersChanged.notify_all();
  for (std::thread &reader : readers)
    reader.join();
  readers.clear();
}

void ListingSplitter::State::SettleOldestBatch() {
  std::unique_ptr<LineBatch> batch = std::move(batches.front());
  batches.pop_front();
  if (batchesReading > 0) {
    --batchesReading;
    {
      std::unique_lock held(readersLock);
      readersChanged.wait(held, [&batch] { return batch->done; });
    }
    if (batch->failure)
      std::rethrow_exception(batch->failure);
    for (std::size_t i = 0; i < batch->read.size(); ++i)
      SettleLine(batch->Line(i), batch->read[i].layout, &batch->read[i]);
  } else {
    // A short listing, or the rest of a long one: read here, line by line, with nothing kept.
    for (std::size_t i = 0; i < batch->ends.size(); ++i)
      SettleLine(batch->Line(i), ReadListingLine(batch->Line(i)), nullptr);
  }
  batch->Reuse();
  spares.push_back(std::move(batch));
}

void ListingSplitter::State::SettleAllBatches() {
  while (!batches.empty())
    SettleOldestBatch();
}

// One line in listing order: what its entry tells the listing and the lists. `ahead` holds what
// a reading thread made of the line, if one did.
void ListingSplitter::State::SettleLine(std::string_view line, const ListingLine &layout,
                                        LineReadAhead *ahead) {
  budget.Received(line.size());
  if (layout.shape == LineShape::NoEntry)
    return TellNoEntry(line);
  if (layout.Ambiguous() && !retained.active)
    Retain();
  if (!styleSet) { // decided by the first entry, not by a header or a total line
    unixStructure = layout.shape == LineShape::Unix || layout.unixPermissions;
    styleSet = true;
  }
  counted.Count(layout);
  if (retained.active) {
    retained.bytes.append(line);
    retained.ends.push_back(retained.bytes.size());
    if (layout.Ambiguous())
      retained.ambiguous.emplace_back(layout);
  }
  if (!ahead || !ahead->made) {
    Place(line, layout);
  } else {
    TellNamed(line, layout, unixStructure);
    if (ahead->shown)
      Keep(std::move(ahead->name), std::move(ahead->entry));
  }
  CheckBudget();
}

void ListingSplitter::State::Add(const TRemoteEntry &entry, std::int64_t now) {
  SettleAllBatches(); // lines before it, should there be any, come first
  const AttributeLine made = UnixLineOf(entry, now);
  budget.Received(made.line.size()); // the budget of the line that describes it
  if (!styleSet) {
    unixStructure = true;
    styleSet = true;
  }
  if (made.layout.shape == LineShape::Unix)
    TellNamed(made.line, made.layout, unixStructure);
  ShownEntry shown;
  if (MakeEntry(shown, entry, made, separator, glyphs)) {
    if (shown.linkedDirectory) {
      // A set's node and its copy of the name.
      textBytes += StringHeapBytes(entry.Name.size()) + sizeof(std::string) + 4 * sizeof(void *);
      linkedNames.insert(entry.Name);
    }
    Keep(std::string(entry.Name), std::move(shown));
  }
  CheckBudget();
}

void ListingSplitter::State::CheckBudget() const {
  // A listing of tiny lines ('a b') would cost many times its size; a real one stays near three.
  // The room the entries have, and the lines kept for the second pass, count until they go.
  const std::size_t held =
      textBytes + retained.bytes.capacity() +
      sizeof(TStringList::Item) * (dirs.Room() + linkedDirs.Room() + files.Room() + details.Room() +
                                   dirs.Count() + linkedDirs.Count());
  if (!budget.Allows(held))
    throw Exception("The listing would take more than " +
                    std::to_string(TListingBudget::kTimesListing) + " times its " +
                    std::to_string(budget.Listed()) + " bytes in memory");
}

void ListingSplitter::State::TellNoEntry(std::string_view line) {
  // A listing of millions of blank lines must not flood the debugger output.
  constexpr std::size_t kToldOneByOne = 32;
  if (toldNoEntries == kToldOneByOne) {
    ++untoldNoEntries;
    return;
  }
  ++toldNoEntries;
  OutputDebugString(kNoEntry + ("'" + Excerpt(std::string(line)) + "'"));
}

void ListingSplitter::State::Retain() {
  retained.active = true;
  retained.dirCount = dirs.Count();
  retained.fileCount = files.Count();
  retained.detailCount = details.Count();
  retained.unixStructure = unixStructure.load();
  retained.styleSet = styleSet;
  retained.textBytes = textBytes;
}

// The entry of the line with the given layout, into the lists.
void ListingSplitter::State::Place(std::string_view line, const ListingLine &layout) {
  ListingName name = ExtractNameSharingColumn(line, layout, unixStructure);
  ShownEntry entry;
  if (MakeEntry(entry, name.Name, line, layout, unixStructure.load(), separator, name.NameColumn,
                glyphs))
    Keep(std::move(name.Name), std::move(entry));
}

void ListingSplitter::State::Keep(std::string &&name, ShownEntry &&entry) {
  textBytes += StringHeapBytes(entry.details.size()) + StringHeapBytes(name.size());
  details.Add(std::move(entry.details), entry.glyph);
  if (entry.directory) {
    textBytes += StringHeapBytes(name.size() + 1); // in the file names behind the separator
    (entry.linkedDirectory ? linkedDirs : dirs).Add(std::move(name), nullptr);
  } else {
    files.Add(std::move(name), entry.glyph);
  }
}

// The retained lines once more, their ambiguous lines given the columns the listing shows.
void ListingSplitter::State::ReadRetainedAgain(const NameColumns &columns) {
  dirs.Truncate(retained.dirCount);
  files.Truncate(retained.fileCount);
  details.Truncate(retained.detailCount);
  unixStructure = retained.unixStructure;
  styleSet = retained.styleSet;
  textBytes = retained.textBytes;
  std::size_t begin = 0;
  for (const std::size_t end : retained.ends) {
    const std::string_view line = std::string_view(retained.bytes).substr(begin, end - begin);
    begin = end;
    ListingLine layout = ReadListingLine(line);
    if (!styleSet) {
      unixStructure = layout.shape == LineShape::Unix || layout.unixPermissions;
      styleSet = true;
    }
    if (layout.Ambiguous())
      layout.nameBegin = ResolvedNameBegin(NameGuess(layout), columns.Of(layout.shape));
    Place(line, layout);
  }
}

ListingSplitter::ListingSplitter(char separator, const ListingGlyphs &glyphs,
                                 std::atomic<bool> &unixStructure, TStringList &dirNames,
                                 TStringList &fileNames, TStringList &fileDetails)
    : FState(std::make_unique<State>(separator, glyphs, unixStructure, dirNames, fileNames,
                                     fileDetails)) {}

ListingSplitter::~ListingSplitter() = default;

void ListingSplitter::Add(std::string_view line) {
  FState->Add(line);
}

void ListingSplitter::Add(const TRemoteEntry &entry, std::int64_t now) {
  FState->Add(entry, now);
}

const std::set<std::string> &ListingSplitter::LinkedDirectories() const {
  return FState->linkedNames;
}

void ListingSplitter::Finish() {
  State &state = *FState;
  state.SettleAllBatches();
  const bool readAhead = !state.readers.empty();
  state.StopReaders();
  const NameColumns columns = state.counted.Prevailing();
  const std::vector<NameGuess> &ambiguous = state.retained.ambiguous;
  if (std::any_of(ambiguous.begin(), ambiguous.end(), [&](const NameGuess &name) {
        return ResolvedNameBegin(name, columns.Of(name.shape)) != name.guess;
      })) {
    // A line alone could not tell where its name begins: once more, with the column the other
    // lines show. Rare, so the common listing is read once and kept nowhere.
    state.ReadRetainedAgain(columns);
  }
  state.retained = RetainedLines();
  // The batches' and the retained lines' room goes back before the lists take theirs.
  state.spares.clear();
  if (readAhead)
    ReturnFreedMemory(state.details.Count());
  if (state.untoldNoEntries > 0)
    OutputDebugString("Listing lines that hold no entry, not told one by one: " +
                      std::to_string(state.untoldNoEntries));
  // The details of a long listing on a thread of their own beside the names: the hand-over
  // waits for both.
  std::future<void> details = std::async(LaunchFor(state.details.Count()),
                                         [&state] { state.details.MoveInto(state.fileDetails); });
  state.dirs.MoveInto(state.dirNames);
  const int listedDirs = state.dirNames.Count();
  state.linkedDirs.MoveInto(state.dirNames);
  // Directories in front of the files, in listing order; built in one pass, since inserting
  // each at the front costs quadratic time in a directory of many subdirectories.
  TStringList ordered;
  ordered.Reserve(state.dirNames.Count() + state.fileNames.Count() + int(state.files.Count()));
  for (int i = 0; i < state.dirNames.Count(); ++i)
    ordered.AddObject(state.separator + state.dirNames.Strings(i),
                      i < listedDirs ? state.glyphs.ClosedFolder : state.glyphs.LinkedFolder);
  for (int i = 0; i < state.fileNames.Count(); ++i)
    ordered.AddObject(state.fileNames.Strings(i), state.fileNames.Objects(i));
  state.files.MoveInto(ordered);
  ordered.SetSorted(state.fileNames.Sorted()); // sorts when the list is sorted
  state.fileNames.Swap(ordered);
  details.get();
  ReturnFreedMemory(std::size_t(state.fileDetails.Count())); // the blocks the entries were in
}

void FillListingNames(const std::vector<std::string> &lines, char separator,
                      const ListingGlyphs &glyphs, std::atomic<bool> &unixStructure,
                      TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails) {
  ListingSplitter splitter(separator, glyphs, unixStructure, dirNames, fileNames, fileDetails);
  for (const std::string &line : lines)
    splitter.Add(line);
  splitter.Finish();
}

} // namespace qm
