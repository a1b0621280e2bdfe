#include "ftpworker/listingparser.h"

#include "libbits/text.h"
#include "platform/bitmap.h"
#include "platform/debug.h"
#include "platform/strings.h"

#include <algorithm>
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
int FirstPosition(const std::string &text, char c) {
  const std::size_t index = text.find(c);
  return index == std::string::npos ? 0 : PositionOf(index);
}

// Characters first to last of text, both 1-based and inclusive. A cut that runs past the end
// stops there; one that begins past the end or holds no character is empty; a start before
// character 1 (a Unix name column below 25) begins at character 1.
std::string Cut(const std::string &text, int first, int last) {
  first = std::max(first, 1);
  if (last < first || std::size_t(first) > text.size())
    return {};
  return text.substr(std::size_t(first) - 1, std::size_t(last) - std::size_t(first) + 1);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// 'drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub' with the name column N = 55:
// the size column is characters N-24..N-13, the date N-12..N-1, permissions 1..11, owner and
// group 15..N-25; the link count (12..14) shows nowhere.
std::string UnixDetails(const std::string &display, const std::string &line, int column) {
  return display + '\t' + Cut(line, column - 24, column - 13) + '\t' +
         Cut(line, column - 12, column - 1) + '\t' + Cut(line, 1, 11) + '\t' +
         Cut(line, 15, column - 25);
}

// '03-01-04  12:00PM                 1234 readme.txt': the size is characters 30..39, date and
// time (with the '<DIR>' column) 1..30; character 30 stands in both fields.
std::string NtDetails(const std::string &display, const std::string &line) {
  return display + '\t' + Cut(line, 30, 39) + '\t' + Cut(line, 1, 30);
}

} // namespace

ListingName ExtractListingName(const std::string &line, std::atomic<bool> &unixStructure) {
  std::size_t candidate = line.rfind(' ');
  if (candidate == std::string::npos)
    return {std::string(), UnixNameColumn.load()};
  const int firstLess = FirstPosition(line, '<');
  // From the last blank leftwards, the first blank behind a digit ('12:00 pub', '1998 pub',
  // '1234 readme.txt') or, in an NT directory line, behind another blank ('<DIR>   pub') ends
  // the columns; a blank behind a letter lies inside the name ('my file.txt'). Without one,
  // the name begins after the first blank.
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
    if (previous == std::string::npos)
      break;
    candidate = previous;
  }
  const std::size_t nameIndex = candidate + 1;
  ListingName result{line.substr(nameIndex), 0};
  if (unixStructure.load()) {
    result.NameColumn = PositionOf(nameIndex) - 1;
    UnixNameColumn = result.NameColumn;
  } else {
    result.NameColumn = UnixNameColumn.load();
    if (PositionOf(nameIndex) != kNtNameStart)
      OutputDebugString(kNtNameStartError);
  }
  return result;
}

std::string ListingDetails(const std::string &name, const std::string &line, bool unixStyle,
                           char separator, int nameColumn) {
  // '.', '..' and hidden entries ('.profile') are not shown.
  if (name.empty() || name.front() == '.' || line.empty())
    return {};
  const bool directory =
      unixStyle ? line.front() == 'd' : FirstPosition(line, '<') >= kNtDirDisplayMinimum;
  const std::string display = directory ? separator + name : name;
  if (line.find(name) == std::string::npos)
    return line;
  return unixStyle ? UnixDetails(display, line, nameColumn) : NtDetails(display, line);
}

TBitmap *FileGlyph(const std::string &name, const ListingGlyphs &glyphs) {
  // The texts count anywhere from the second character on: 'notes.txt.gz' is a text.
  static const std::pair<const char *, TBitmap * ListingGlyphs::*> kRows[] = {
      {".htm", &ListingGlyphs::Text},    {".txt", &ListingGlyphs::Text},
      {".cgi", &ListingGlyphs::Exe},     {".asp", &ListingGlyphs::Exe},
      {".jpg", &ListingGlyphs::Picture}, {".bmp", &ListingGlyphs::Picture},
  };
  for (const auto &[text, glyph] : kRows)
    if (PosNoCase(text, name) > 1)
      return glyphs.*glyph;
  return glyphs.Unknown;
}

void FillListingNames(const std::vector<std::string> &lines, char separator,
                      const ListingGlyphs &glyphs, std::atomic<bool> &unixStructure,
                      TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails) {
  // Only the first line may be a 'total 8' line (any case); one elsewhere is an entry.
  const std::size_t first = !lines.empty() && StartsWithNoCase(lines.front(), "total") ? 1 : 0;
  if (first >= lines.size())
    return;
  const std::string &firstLine = lines[first];
  unixStructure = !firstLine.empty() && (firstLine.front() == '-' || firstLine.front() == 'd');
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const ListingName entry = ExtractListingName(line, unixStructure);
    const std::string details =
        ListingDetails(entry.Name, line, unixStructure.load(), separator, entry.NameColumn);
    if (details.empty())
      continue;
    TBitmap *glyph = glyphs.ClosedFolder;
    if (details.front() == separator) {
      dirNames.Add(entry.Name);
    } else {
      glyph = FileGlyph(entry.Name, glyphs);
      fileNames.AddObject(entry.Name, glyph);
    }
    fileDetails.AddObject(details, glyph);
  }
  // Directories in front of the files, in listing order; built in one pass, since inserting
  // each at the front costs quadratic time in a directory of many subdirectories.
  TStringList ordered;
  for (int i = 0; i < dirNames.Count(); ++i)
    ordered.AddObject(separator + dirNames.Strings(i), glyphs.ClosedFolder);
  for (int i = 0; i < fileNames.Count(); ++i)
    ordered.AddObject(fileNames.Strings(i), fileNames.Objects(i));
  fileNames.Assign(ordered);
}

} // namespace qm
