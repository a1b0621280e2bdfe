// Entries that a listing gives as attributes (TRemoteEntry) made into the entries a Unix
// listing line gives: the columns are written as vsftpd writes them, and cut into the details
// line as that line's would be; the name is the entry's own, never read back from the text.
//   '-rw-r--r--    1 1000     1000         1234 Mar 01 12:00 my file.txt'
#include "ftpworker/listingentry.h"

#include <array>
#include <cstdio>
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
std::string PermissionText(const TRemoteEntry &entry) {
  const std::uint32_t mode = entry.Permissions;
  std::string text(10, '-');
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
  return text;
}

// 'Mar 01 12:00' for a recent time, 'Mar 01  2019' for another, in UTC.
std::string DateText(std::int64_t time, std::int64_t now) {
  static constexpr std::array<const char *, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::time_t(time);
  std::tm parts{};
  if (!gmtime_r(&seconds, &parts))
    parts = std::tm{}; // beyond what the calendar holds: shown as the epoch's day
  const bool recent = time <= now && now - time < kHalfYearSeconds;
  char text[32];
  if (recent)
    std::snprintf(text, sizeof text, "%s %02d %02d:%02d", kMonths[std::size_t(parts.tm_mon)],
                  parts.tm_mday, parts.tm_hour, parts.tm_min);
  else
    std::snprintf(text, sizeof text, "%s %02d %5lld", kMonths[std::size_t(parts.tm_mon)],
                  parts.tm_mday, static_cast<long long>(parts.tm_year) + 1900);
  return text;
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
  line = PermissionText(entry);
  line += "    1 "; // the link count, which the attributes do not give
  AppendPadded(line, entry.Owner.empty() ? std::string("?") : entry.Owner, 8);
  line += ' ';
  AppendPadded(line, entry.Group.empty() ? std::string("?") : entry.Group, 8);
  char size[24];
  std::snprintf(size, sizeof size, " %8lld ", static_cast<long long>(entry.Size));
  line += size;
  line += DateText(entry.ModificationTime, now);
  line += ' ';
  // The columns read with a stand-in name, so that no byte of the real one can move them.
  made.layout = ReadListingLine(line + 'x');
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
  if (made.layout.shape != LineShape::Unix)
    return false; // columns no line of ours has (a size below zero)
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
