#include "ftpworker/listingparser.h"

#include "ftpworker/listingline.h"

#include "libbits/text.h"
#include "platform/bitmap.h"
#include "platform/debug.h"
#include "platform/exception.h"
#include "platform/fileglyphs.h"
#include "platform/strings.h"
#include "platform/thread.h"

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

namespace qm {

namespace {

constexpr char kLessFoundInUnix[] = "< found in Unix Structure";
constexpr char kLessNotAtNtPosition[] = "< not atr Nt position";
constexpr char kNtNameStartError[] = "NT Name Start Error ";
constexpr char kNoEntry[] = "Listing line holds no entry: ";

// Where the columns of an NT line stand: '03-01-04  12:00PM       <DIR>          pub'.
constexpr int kNtDirMarkerMinimum = 6;   // a '<' before this is no directory marker
constexpr int kNtDirMarkerPosition = 25; // where '<DIR>' normally stands
constexpr int kNtDirDisplayMinimum = 10; // a '<' from here on marks a directory in the details
constexpr int kNtNameStart = 39;         // the column the name check expects

// 1-based position of a 0-based index, and back; positions beyond INT_MAX only arise in lines
// of more than 2 GiB, which saturate rather than wrap.
int PositionOf(std::size_t index) {
  return index < std::size_t(INT_MAX) ? int(index + 1) : INT_MAX;
}

// 1-based position of the first occurrence of c, 0 when it does not occur.
int FirstPosition(std::string_view text, char c) {
  const std::size_t index = text.find(c);
  return index == std::string::npos ? 0 : PositionOf(index);
}

// A details line as views into its listing line, joined once its fields are known, so that
// it is made in one allocation of its own length.
class DetailsLine {
public:
  void Start(char directoryMark, std::string_view name) {
    FMark = directoryMark;
    FName = name;
    FCount = 0;
  }
  bool Directory() const { return FMark != 0; }
  // Characters first to last of text, both 1-based and inclusive. A cut that runs past the end
  // stops there; one that begins past the end or holds no character is empty; a start before
  // character 1 (a Unix name column below 25) begins at character 1.
  void AddCut(std::string_view text, int first, int last) {
    first = std::max(first, 1);
    if (last < first || std::size_t(first) > text.size())
      return AddField({});
    AddField(text.substr(std::size_t(first) - 1, std::size_t(last) - std::size_t(first) + 1));
  }
  void AddField(std::string_view field) { FFields[FCount++] = field; }
  // The name (with the mark in front of a directory's, its tabs as kTabInDetailsName), then
  // each field behind a tab.
  std::string Joined() const {
    std::size_t size = (FMark ? 1 : 0) + FName.size() + FCount;
    for (std::size_t i = 0; i < FCount; ++i)
      size += FFields[i].size();
    // Written in place into a text of its final length: one allocation, no growth checks.
    std::string line(size, '\t');
    char *out = line.data();
    if (FMark)
      *out++ = FMark;
    out = std::replace_copy(FName.begin(), FName.end(), out, '\t', kTabInDetailsName);
    for (std::size_t i = 0; i < FCount; ++i)
      out = std::copy(FFields[i].begin(), FFields[i].end(), out + 1); // behind its tab
    return line;
  }

private:
  char FMark = 0;
  std::string_view FName;
  std::array<std::string_view, 6> FFields; // size, date, permissions, owners, link target
  std::size_t FCount = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// 'drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub' with the name column N = 55:
// the size column is characters N-24..N-13, the date N-12..N-1, permissions 1..11, owner and
// group 15..N-25; the link count (12..14) shows nowhere.
void AddUnixDetails(DetailsLine &out, std::string_view line, int column) {
  out.AddCut(line, column - 24, column - 13);
  out.AddCut(line, column - 12, column - 1);
  out.AddCut(line, 1, 11);
  out.AddCut(line, 15, column - 25);
}

// '03-01-04  12:00PM                 1234 readme.txt': the size is characters 30..39, date and
// time (with the '<DIR>' column) 1..30; character 30 stands in both fields.
void AddNtDetails(DetailsLine &out, std::string_view line) {
  out.AddCut(line, 30, 39);
  out.AddCut(line, 1, 30);
}

// A cut point moved into the blanks between two columns: `wanted` where it falls there,
// otherwise the edge of the column it would split.
int Clamp(int wanted, int lowest, int highest) {
  return std::clamp(wanted, lowest, std::max(lowest, highest));
}

// The details of a Unix line whose layout was read: the fixed cuts around the name column, each
// moved to a column's edge where it would split one ('drwxr-xr-x    2 1000     1000' of vsftpd
// puts the link count where the owner column begins; a 16-character ISO date is wider than
// the 12 the cut gives it).
void AddReadUnixDetails(DetailsLine &out, std::string_view line, const ListingLine &layout,
                        int column) {
  const int permissionsLast = std::max(11, PositionOf(layout.permissions.end - 1));
  const Span ownersAfter = layout.links.empty() ? layout.permissions : layout.links;
  const std::size_t ownersBegin = layout.owners.empty() ? layout.size.begin : layout.owners.begin;
  const int ownerFirst = Clamp(15, PositionOf(ownersAfter.end), PositionOf(ownersBegin));
  const std::size_t sizeAfter = layout.owners.empty() ? ownersAfter.end : layout.owners.end;
  const int sizeFirst = Clamp(column - 24, PositionOf(sizeAfter), PositionOf(layout.size.begin));
  const int dateFirst =
      Clamp(column - 12, PositionOf(layout.size.end), PositionOf(layout.date.begin));
  out.AddCut(line, sizeFirst, dateFirst - 1);
  out.AddCut(line, dateFirst, column - 1);
  out.AddCut(line, 1, permissionsLast);
  out.AddCut(line, ownerFirst, sizeFirst - 1);
  // A link keeps where it points in a column of its own: 'bin -> usr/bin'.
  if (layout.nameEnd < line.size())
    out.AddField(line.substr(layout.nameEnd + 1));
}

// The details of an NT line whose layout was read. In the usual layout, name at character 40,
// the fixed cuts; in any other ('04-08-14  03:09PM  <DIR> docs') the same cuts moved to the
// columns' edges.
void AddReadNtDetails(DetailsLine &out, std::string_view line, const ListingLine &layout) {
  if (PositionOf(layout.nameBegin) == kNtNameStart + 1)
    return AddNtDetails(out, line);
  const int beforeName = PositionOf(layout.nameBegin) - 1;
  int dateLast = 0, sizeFirst = 0;
  if (layout.directory) {
    dateLast = Clamp(30, PositionOf(layout.marker.end - 1), beforeName);
    sizeFirst = dateLast + 1;
  } else {
    dateLast = Clamp(30, PositionOf(layout.ntDateTime.end - 1), PositionOf(layout.size.begin) - 1);
    sizeFirst = Clamp(30, dateLast + 1, PositionOf(layout.size.begin));
  }
  const int sizeLast = Clamp(39, sizeFirst - 1, beforeName);
  out.AddCut(line, sizeFirst, sizeLast);
  out.AddCut(line, 1, dateLast);
}

// The scan of a line whose layout is not known, from its last blank leftwards: the first blank
// behind a digit ('12:00 pub', '1998 pub', '1234 readme.txt') or, in an NT directory line,
// behind another blank ('<DIR>   pub') ends the columns; a blank behind a letter lies inside the
// name ('my file.txt'). Without one, the name begins after the first blank. Gives the name's
// offset, npos for a line without a blank.
std::size_t ScanNameBegin(std::string_view line, std::atomic<bool> &unixStructure) {
  std::size_t candidate = line.rfind(' ');
  if (candidate == std::string_view::npos)
    return std::string_view::npos;
  const int firstLess = FirstPosition(line, '<');
  while (candidate > 0) {
    const char before = line[candidate - 1];
    if (IsDigit(before))
      break;
    if (before == ' ' && firstLess >= kNtDirMarkerMinimum) {
      if (unixStructure.exchange(false))
        OutputDebugString(kLessFoundInUnix);
      if (firstLess != kNtDirMarkerPosition)
        OutputDebugString(kLessNotAtNtPosition);
      break;
    }
    const std::size_t previous = line.rfind(' ', candidate - 1);
    if (previous == std::string_view::npos)
      break;
    candidate = previous;
  }
  return candidate + 1;
}

void CheckNtNameStart(std::size_t nameBegin) {
  if (PositionOf(nameBegin) != kNtNameStart)
    OutputDebugString(kNtNameStartError);
}

// The name of a Unix or NT line whose layout was read, and the column a Unix line's details are
// cut at: what the line alone tells, so that any thread can work it out.
ListingName ReadName(std::string_view line, const ListingLine &layout) {
  if (layout.shape == LineShape::Unix)
    return {std::string(line.substr(layout.nameBegin, layout.nameEnd - layout.nameBegin)),
            PositionOf(layout.nameBegin) - 1};
  return {std::string(line.substr(layout.nameBegin)), 0};
}

// What naming a Unix or NT line tells beyond the line, in listing order: a Unix line's column
// becomes the shared one; an NT line is checked, and an NT directory ends the Unix structure.
void TellNamed(std::string_view line, const ListingLine &layout, std::atomic<bool> &unixStructure) {
  if (layout.shape == LineShape::Unix) {
    UnixNameColumn = PositionOf(layout.nameBegin) - 1;
    return;
  }
  if (layout.directory) {
    if (unixStructure.exchange(false))
      OutputDebugString(kLessFoundInUnix);
    if (FirstPosition(line, '<') != kNtDirMarkerPosition)
      OutputDebugString(kLessNotAtNtPosition);
  }
  CheckNtNameStart(layout.nameBegin);
}

// The name of a line whose layout was read, with the diagnostics and the shared column the
// extraction writes.
ListingName NameOf(std::string_view line, const ListingLine &layout,
                   std::atomic<bool> &unixStructure) {
  switch (layout.shape) {
  case LineShape::NoEntry:
    return {std::string(), UnixNameColumn.load()};
  case LineShape::Unix:
  case LineShape::Nt: {
    TellNamed(line, layout, unixStructure);
    ListingName name = ReadName(line, layout);
    if (layout.shape == LineShape::Nt)
      name.NameColumn = UnixNameColumn.load();
    return name;
  }
  case LineShape::Other:
    break;
  }
  const std::size_t nameBegin = ScanNameBegin(line, unixStructure);
  if (nameBegin == std::string_view::npos)
    return {std::string(), UnixNameColumn.load()};
  ListingName result{std::string(line.substr(nameBegin)), 0};
  if (unixStructure.load() || layout.unixPermissions) {
    result.NameColumn = PositionOf(nameBegin) - 1;
    UnixNameColumn = result.NameColumn;
  } else {
    result.NameColumn = UnixNameColumn.load();
    CheckNtNameStart(nameBegin);
  }
  return result;
}

// The details line of an entry whose name the line holds, into out; false for an entry that is
// not shown.
bool DetailsOf(DetailsLine &out, std::string_view name, std::string_view line,
               const ListingLine &layout, bool unixStyle, char separator, int nameColumn) {
  // '.', '..' and hidden entries ('.profile') are not shown.
  if (name.empty() || name.front() == '.' || line.empty())
    return false;
  bool directory = layout.directory;
  if (layout.shape == LineShape::Other && !layout.unixPermissions)
    directory = unixStyle ? line.front() == 'd' : FirstPosition(line, '<') >= kNtDirDisplayMinimum;
  out.Start(directory ? separator : 0, name);
  switch (layout.shape) {
  case LineShape::Unix:
    AddReadUnixDetails(out, line, layout, nameColumn);
    break;
  case LineShape::Nt:
    AddReadNtDetails(out, line, layout);
    break;
  default:
    if (unixStyle || layout.unixPermissions)
      AddUnixDetails(out, line, nameColumn);
    else
      AddNtDetails(out, line);
  }
  return true;
}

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
    ++(layout.shape == LineShape::Nt ? nt_ : unix_)[layout.nameBegin];
  }
  NameColumns Prevailing() const { return {MostFrequent(unix_), MostFrequent(nt_)}; }

private:
  static constexpr std::size_t kColumns = 256; // wider layouts are left to each line's guess
  using Counts = std::array<int, kColumns>;
  static std::size_t MostFrequent(const Counts &counts) {
    const auto most = std::max_element(counts.begin(), counts.end());
    return *most == 0 ? std::string::npos : std::size_t(most - counts.begin());
  }
  Counts unix_{}, nt_{};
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

ListingName ExtractListingName(const std::string &line, std::atomic<bool> &unixStructure) {
  return NameOf(line, ReadListingLine(line), unixStructure);
}

std::string ListingDetails(const std::string &name, const std::string &line, bool unixStyle,
                           char separator, int nameColumn) {
  // A name the line does not hold gives the line itself: the columns around it are unknown.
  if (!name.empty() && name.front() != '.' && line.find(name) == std::string::npos)
    return line;
  DetailsLine details;
  if (!DetailsOf(details, name, line, ReadListingLine(line), unixStyle, separator, nameColumn))
    return {};
  return details.Joined();
}

namespace {

TBitmap *ListingGlyphs::*GlyphOf(TFileKind kind) {
  switch (kind) {
  case TFileKind::Text:
    return &ListingGlyphs::Text;
  case TFileKind::Program:
    return &ListingGlyphs::Exe;
  case TFileKind::Picture:
    return &ListingGlyphs::Picture;
  case TFileKind::Other:
    break;
  }
  return &ListingGlyphs::Unknown;
}

} // namespace

TBitmap *FileGlyph(std::string_view name, const ListingGlyphs &glyphs) {
  // The extensions count anywhere from the second character on ('notes.txt.gz' is a text), and
  // the first of them in the table's order that the name holds decides ('x.htm.jpg' is a text).
  constexpr std::size_t kLetters = kKnownExtensionLetters;
  static_assert(std::size(kKnownExtensions) <= 32, "one bit per row");
  // One pass over the name's dots: which extensions stand behind one, and which begin the name,
  // as a name that begins with one counts only its first occurrence there ('.txt.txt').
  unsigned behindDots = 0, leading = 0;
  for (std::size_t dot = name.find('.');
       dot != std::string_view::npos && name.size() - dot > kLetters;
       dot = name.find('.', dot + 1)) {
    const char *const letters = name.data() + dot + 1;
    for (std::size_t row = 0; row < std::size(kKnownExtensions); ++row) {
      const std::string_view text = kKnownExtensions[row].letters;
      // c | 0x20 folds an ASCII capital and leaves no other byte on a small letter.
      if ((letters[0] | 0x20) == text[0] && (letters[1] | 0x20) == text[1] &&
          (letters[2] | 0x20) == text[2])
        (dot == 0 ? leading : behindDots) |= 1u << row;
    }
  }
  const unsigned held = behindDots & ~leading;
  for (std::size_t row = 0; row < std::size(kKnownExtensions); ++row)
    if (held & (1u << row))
      return glyphs.*GlyphOf(kKnownExtensions[row].kind);
  return glyphs.Unknown;
}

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

// The memory block of a text that does not fit into its list item.
std::size_t TextBlockBytes(std::size_t length) {
  constexpr std::size_t kInline = 15, kBlock = 16, kBlockHeader = 8;
  return length <= kInline ? 0 : (length + 1 + kBlockHeader + kBlock - 1) / kBlock * kBlock;
}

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

// What a shown entry adds to the lists besides its name.
struct ShownEntry {
  std::string details;
  TBitmap *glyph = nullptr;
  bool directory = false;
};

// The entry a line shows under the name read from it, into out; false for one that is not shown.
bool ShowEntry(ShownEntry &out, const std::string &name, std::string_view line,
               const ListingLine &layout, bool unixStyle, char separator, int nameColumn,
               const ListingGlyphs &glyphs) {
  DetailsLine details;
  if (!DetailsOf(details, name, line, layout, unixStyle, separator, nameColumn))
    return false;
  out.directory = details.Directory();
  out.glyph = out.directory ? glyphs.ClosedFolder : FileGlyph(name, glyphs);
  out.details = details.Joined();
  return true;
}

// One line of a listing read ahead of its turn, on any thread: its layout, and for a Unix or NT
// line, whose entry the line alone tells, the entry made.
struct ReadLine {
  ListingLine layout;
  bool made = false;  // a Unix or NT line: name and entry read, or nothing shown
  bool shown = false; // an entry to show: name and entry hold it
  std::string name;
  ShownEntry entry;
};

ReadLine ReadAhead(std::string_view line, char separator, const ListingGlyphs &glyphs) {
  ReadLine read;
  read.layout = ReadListingLine(line);
  if (read.layout.shape != LineShape::Unix && read.layout.shape != LineShape::Nt)
    return read;
  read.made = true;
  ListingName name = ReadName(line, read.layout);
  // The style only decides the cut of lines of neither layout.
  read.shown =
      ShowEntry(read.entry, name.Name, line, read.layout, true, separator, name.NameColumn, glyphs);
  read.name = std::move(name.Name);
  return read;
}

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
  std::vector<ReadLine> read;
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
  bool styleSet = false;
  ColumnCounts counted;
  RetainedLines retained;
  std::size_t listingBytes = 0; // line ends counted as one byte each
  std::size_t textBytes = 0;    // the blocks of the entries' texts
  std::size_t toldNoEntries = 0, untoldNoEntries = 0;
  std::string_view line;                          // the line being settled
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
  void StartReading();
  void SettleOldest();
  void SettleAll();
  void Settle(const ListingLine &layout, ReadLine *ahead);
  void Place(const ListingLine &layout);
  void Keep(std::string &&name, ShownEntry &&entry);
  void Retain();
  void ReadRetainedAgain(const NameColumns &columns);
  void TellNoEntry();
};

void ListingSplitter::State::Add(std::string_view text) {
  // The first lines are settled as they come, so that the many short listings of a walk are
  // never copied; a longer one goes on in batches.
  if (linesSettledAtOnce < kLinesSettledAtOnce) {
    ++linesSettledAtOnce;
    line = text;
    Settle(ReadListingLine(line), nullptr);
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
    SettleOldest();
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

void ListingSplitter::State::SettleOldest() {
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
    for (std::size_t i = 0; i < batch->read.size(); ++i) {
      line = batch->Line(i);
      Settle(batch->read[i].layout, &batch->read[i]);
    }
  } else {
    // A short listing, or the rest of a long one: read here, line by line, with nothing kept.
    for (std::size_t i = 0; i < batch->ends.size(); ++i) {
      line = batch->Line(i);
      Settle(ReadListingLine(line), nullptr);
    }
  }
  line = {};
  batch->Reuse();
  spares.push_back(std::move(batch));
}

void ListingSplitter::State::SettleAll() {
  while (!batches.empty())
    SettleOldest();
}

// One line in listing order: what its entry tells the listing and the lists. `ahead` holds what
// a reading thread made of the line, if one did.
void ListingSplitter::State::Settle(const ListingLine &layout, ReadLine *ahead) {
  listingBytes += line.size() + 1;
  if (layout.shape == LineShape::NoEntry)
    return TellNoEntry();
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
    Place(layout);
  } else {
    TellNamed(line, layout, unixStructure);
    if (ahead->shown)
      Keep(std::move(ahead->name), std::move(ahead->entry));
  }
  // A listing of tiny lines ('a b') would cost many times its size; a real one stays near three.
  // The room the entries have, and the lines kept for the second pass, count until they go.
  const std::size_t held =
      textBytes + retained.bytes.capacity() +
      sizeof(TStringList::Item) * (dirs.Room() + files.Room() + details.Room() + dirs.Count());
  if (held > kMaxHeldPerListingByte * listingBytes + kHeldAllowance)
    throw Exception("The listing would take more than " + std::to_string(kMaxHeldPerListingByte) +
                    " times its " + std::to_string(listingBytes) + " bytes in memory");
}

void ListingSplitter::State::TellNoEntry() {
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
void ListingSplitter::State::Place(const ListingLine &layout) {
  ListingName name = NameOf(line, layout, unixStructure);
  ShownEntry entry;
  if (ShowEntry(entry, name.Name, line, layout, unixStructure.load(), separator, name.NameColumn,
                glyphs))
    Keep(std::move(name.Name), std::move(entry));
}

void ListingSplitter::State::Keep(std::string &&name, ShownEntry &&entry) {
  textBytes += TextBlockBytes(entry.details.size()) + TextBlockBytes(name.size());
  details.Add(std::move(entry.details), entry.glyph);
  if (entry.directory) {
    textBytes += TextBlockBytes(name.size() + 1); // in the file names behind the separator
    dirs.Add(std::move(name), nullptr);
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
    line = std::string_view(retained.bytes).substr(begin, end - begin);
    begin = end;
    ListingLine layout = ReadListingLine(line);
    if (!styleSet) {
      unixStructure = layout.shape == LineShape::Unix || layout.unixPermissions;
      styleSet = true;
    }
    if (layout.Ambiguous())
      layout.nameBegin = ResolvedNameBegin(NameGuess(layout), columns.Of(layout.shape));
    Place(layout);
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

void ListingSplitter::Finish() {
  State &state = *FState;
  state.SettleAll();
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
  if (state.untoldNoEntries > 0)
    OutputDebugString("Listing lines that hold no entry, not told one by one: " +
                      std::to_string(state.untoldNoEntries));
  // The details of a long listing on a thread of their own beside the names: the hand-over
  // waits for both.
  std::future<void> details = std::async(LaunchFor(state.details.Count()),
                                         [&state] { state.details.MoveInto(state.fileDetails); });
  state.dirs.MoveInto(state.dirNames);
  // Directories in front of the files, in listing order; built in one pass, since inserting
  // each at the front costs quadratic time in a directory of many subdirectories.
  TStringList ordered;
  ordered.Reserve(state.dirNames.Count() + state.fileNames.Count() + int(state.files.Count()));
  for (int i = 0; i < state.dirNames.Count(); ++i)
    ordered.AddObject(state.separator + state.dirNames.Strings(i), state.glyphs.ClosedFolder);
  for (int i = 0; i < state.fileNames.Count(); ++i)
    ordered.AddObject(state.fileNames.Strings(i), state.fileNames.Objects(i));
  state.files.MoveInto(ordered);
  ordered.SetSorted(state.fileNames.Sorted()); // sorts when the list is sorted
  state.fileNames.Swap(ordered);
  details.get();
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
