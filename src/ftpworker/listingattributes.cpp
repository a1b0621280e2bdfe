// Entries that a listing gives as attributes (TRemoteEntry) made into the entries a Unix
// listing line gives: the columns are written as vsftpd writes them, and cut into the details
// line as that line's would be; the name is the entry's own, never read back from the text.
//   '-rw-r--r--    1 1000     1000         1234 Mar 01 12:00 my file.txt'
#include "ftpworker/listingentry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <ctime>

namespace qm {

namespace {

// ls writes the year instead of the time for a file older than half a year, or in the future.
constexpr std::int64_t kHalfYearSeconds = 31'556'952 / 2; // of a Gregorian year

char TypeLetter(TRemoteEntry::Kind type) {
  switch (type) {
  case TRemoteEntry::Kind::File:
    return '-';
  case TRemoteEntry::Kind::Directory:
    return 'd';
  case TRemoteEntry::Kind::Link:
    return 'l';
  case TRemoteEntry::Kind::Other:
    break;
  }
  return '?'; // a device, a pipe or a socket, which the attributes do not tell apart
}

// 'drwxr-sr-t': the type, then read, write and execute for owner, group and others, with the
// set-id and sticky bits in the execute places.
void AppendPermissions(std::string &line, const TRemoteEntry &entry) {
  const std::uint32_t mode = entry.Permissions;
  char text[10];
  std::fill(std::begin(text), std::end(text), '-');
  text[0] = TypeLetter(entry.Type);
  constexpr std::array<std::uint32_t, 3> kSpecial = {04000, 02000, 01000};
  constexpr std::array<char, 3> kSpecialLetter = {'s', 's', 't'};
  for (std::size_t who = 0; who < 3; ++who) {
    const unsigned shift = unsigned(6 - 3 * who);
    const std::size_t at = 1 + 3 * who;
    if (mode & (4u << shift))
      text[at] = 'r';
    if (mode & (2u << shift))
      text[at + 1] = 'w';
    const bool execute = mode & (1u << shift), special = mode & kSpecial[who];
    if (special)
      text[at + 2] = execute ? kSpecialLetter[who] : char(kSpecialLetter[who] - 'a' + 'A');
    else if (execute)
      text[at + 2] = 'x';
  }
  line.append(text, sizeof text);
}

// The number right-aligned in width characters, as '%8lld' writes it. Written by hand, as
// formatting with printf took a third of the time of a long listing.
void AppendRightAligned(std::string &line, std::int64_t value, std::size_t width) {
  char digits[24];
  const std::size_t length =
      std::size_t(std::to_chars(digits, std::end(digits), value).ptr - digits);
  if (length < width)
    line.append(width - length, ' ');
  line.append(digits, length);
}

void AppendTwoDigits(std::string &line, int value) {
  line += char('0' + value / 10 % 10);
  line += char('0' + value % 10);
}

// 'Mar 01 12:00' for a recent time, 'Mar 01  2019' for another, in UTC.
void AppendDate(std::string &line, std::int64_t time, std::int64_t now) {
  static constexpr std::array<const char *, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::time_t(time);
  std::tm parts{};
  if (!gmtime_r(&seconds, &parts))
    parts = std::tm{}; // beyond what the calendar holds: shown as the epoch's day
  line += kMonths[std::size_t(parts.tm_mon)];
  line += ' ';
  AppendTwoDigits(line, parts.tm_mday);
  line += ' ';
  if (time <= now && now - time < kHalfYearSeconds) {
    AppendTwoDigits(line, parts.tm_hour);
    line += ':';
    AppendTwoDigits(line, parts.tm_min);
  } else {
    AppendRightAligned(line, std::int64_t(parts.tm_year) + 1900, 5);
  }
}

// A column padded on the right to width, as '%-8s' pads it.
void AppendPadded(std::string &line, const std::string &text, std::size_t width) {
  line += text;
  if (text.size() < width)
    line.append(width - text.size(), ' ');
}

} // namespace

AttributeLine UnixLineOf(const TRemoteEntry &entry, std::int64_t now) {
  AttributeLine made;
  std::string &line = made.line;
  line.reserve(64 + entry.Name.size() + entry.LinkText.size());
  AppendPermissions(line, entry);
  line += "    1 "; // the link count, which the attributes do not give
  AppendPadded(line, entry.Owner.empty() ? std::string("?") : entry.Owner, 8);
  line += ' ';
  AppendPadded(line, entry.Group.empty() ? std::string("?") : entry.Group, 8);
  line += ' ';
  // A line always holds a size: one the server did not give (below zero) shows as 0.
  AppendRightAligned(line, std::max<std::int64_t>(entry.Size, 0), 8);
  line += ' ';
  AppendDate(line, entry.ModificationTime, now);
  line += ' ';
  // The columns read with a stand-in name, so that no byte of the real one can move them.
  line += 'x';
  made.layout = ReadListingLine(line);
  line.pop_back();
  made.layout.nameBegin = made.layout.earliestName = made.layout.latestName = line.size();
  line += entry.Name;
  made.layout.nameEnd = line.size();
  made.layout.link = entry.Type == TRemoteEntry::Kind::Link;
  if (made.layout.link && !entry.LinkText.empty())
    line += " -> " + entry.LinkText;
  return made;
}

bool MakeEntry(ShownEntry &out, const TRemoteEntry &entry, const AttributeLine &made,
               char separator, const ListingGlyphs &glyphs) {
  const bool linkedDirectory =
      entry.Type == TRemoteEntry::Kind::Link && entry.LinkTo == TRemoteEntry::Target::Directory;
  ListingLine layout = made.layout;
  layout.directory = layout.directory || linkedDirectory;
  if (!MakeEntry(out, entry.Name, made.line, layout, true, separator, int(layout.nameBegin),
                 glyphs))
    return false;
  out.linkedDirectory = linkedDirectory;
  if (linkedDirectory)
    out.glyph = glyphs.LinkedFolder;
  else if (entry.Type == TRemoteEntry::Kind::Link &&
           entry.LinkTo == TRemoteEntry::Target::Unreadable)
    out.glyph = glyphs.BrokenLink;
  return true;
}

} // namespace qm
