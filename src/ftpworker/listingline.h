#pragma once

// How one raw line of a directory listing is laid out: whether it is an entry at all, where its
// name lies, whether it is a directory, and where its columns begin and end. Offsets are 0-based
// and ends exclusive.
//   Unix: 'drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub'
//   NT:   '03-01-04  12:00PM       <DIR>          pub'

#include <cstddef>
#include <string_view>

namespace qm {

enum class LineShape : unsigned char {
  NoEntry, // blank, a total line ('total 12', 'Gesamt 4352'), a header ('.:'), or no name
  Unix,    // permissions, then a size and a date that were recognised
  Nt,      // date, time, then '<DIR>' or a size
  Other,   // anything else; its name is found by the scan from the right
};

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool empty() const { return end <= begin; }
};

struct ListingLine {
  LineShape shape = LineShape::Other;
  // The line begins (after any blanks) with a file-type letter and nine permission characters.
  bool unixPermissions = false;
  bool directory = false;
  // A symbolic link: 'lrwxrwxrwx   1 ftp  ftp  7 Mar 01 12:00 bin -> usr/bin'.
  bool link = false;
  // The name runs from nameBegin to nameEnd: the line's end, or the ' -> ' of a link. Where more
  // than one blank stands before the name, any start from earliestName to latestName could be
  // right ('Jan 15 2003  name' is a year padded to the width of a time, or a name that begins
  // with a blank); nameBegin is the guess of the line alone, which the column the other lines of
  // its listing show may correct.
  std::size_t nameBegin = 0;
  std::size_t nameEnd = 0;
  std::size_t earliestName = 0;
  std::size_t latestName = 0;
  // Unix columns: permissions (with a trailing '+' or '@'), link count (empty when the line has
  // none), owner and group (first to last token), size (a device's 'major, minor' too), date.
  Span permissions, links, owners, size, date;
  // NT columns: date with time, and the '<DIR>' marker (empty for a file, whose size is `size`).
  Span ntDateTime, marker;

  bool Ambiguous() const { return earliestName < latestName; }
};

// Reads the layout of one line. Lines of the Other shape leave every field but the shape and
// unixPermissions (and, with permissions, directory) at their defaults.
ListingLine ReadListingLine(std::string_view line);

} // namespace qm
