// Reading one listing line: its name, its details cuts and its glyph. The splitter
// (listingsplitter.cpp) settles the lines of a whole listing with these.
#include "ftpworker/listingparser.h"

#include "ftpworker/listingentry.h"
#include "ftpworker/listingline.h"

#include "platform/debug.h"
#include "platform/fileglyphs.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace qm {

namespace {

constexpr char kLessFoundInUnix[] = "< found in Unix Structure";
constexpr char kLessNotAtNtPosition[] = "< not atr Nt position";
constexpr char kNtNameStartError[] = "NT Name Start Error ";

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

} // namespace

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

ListingName ExtractNameSharingColumn(std::string_view line, const ListingLine &layout,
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

ListingName ExtractListingName(const std::string &line, std::atomic<bool> &unixStructure) {
  return ExtractNameSharingColumn(line, ReadListingLine(line), unixStructure);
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

bool MakeEntry(ShownEntry &out, const std::string &name, std::string_view line,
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

LineReadAhead ReadAhead(std::string_view line, char separator, const ListingGlyphs &glyphs) {
  LineReadAhead read;
  read.layout = ReadListingLine(line);
  if (read.layout.shape != LineShape::Unix && read.layout.shape != LineShape::Nt)
    return read;
  read.made = true;
  ListingName name = ReadName(line, read.layout);
  // The style only decides the cut of lines of neither layout.
  read.shown =
      MakeEntry(read.entry, name.Name, line, read.layout, true, separator, name.NameColumn, glyphs);
  read.name = std::move(name.Name);
  return read;
}

} // namespace qm
