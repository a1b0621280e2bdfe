#pragma once

// The orders the file box shows details lines in: by name, size or date, ascending or
// descending, directories (texts that begin with the separator) always first.
//   Unix dates: 'Mar 01 12:00' (within the last six months: the year is the latest one that
//   does not put the day in the future), 'Jan 15  1998'; NT: '03-01-04  12:00PM'; ISO:
//   '2024-03-01 12:00'. A date of any other shape sorts before every date read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

enum class TFileSortKey : std::uint8_t { Name, Size, Date };

struct FileSort {
  TFileSortKey key = TFileSortKey::Name;
  bool descending = false;
  // The order the list box keeps by itself (its sorted order).
  bool IsListOrder() const { return key == TFileSortKey::Name && !descending; }
  bool operator==(const FileSort &) const = default;
};

struct CalendarDay {
  int year = 0, month = 0, day = 0;
};

// A date field as a number that grows with the date; the least number for a date not read.
std::int64_t DateKey(std::string_view field, const CalendarDay &today);

// The positions of the lines in the sort's order (a permutation of 0 .. lines - 1); equal keys
// go by name. `separator` marks the directories.
std::vector<std::uint32_t> SortedOrder(const std::vector<const std::string *> &lines,
                                       const FileSort &sort, char separator,
                                       const CalendarDay &today);

// Today on the local clock, as a listing's server would date a file made now.
CalendarDay Today();

} // namespace qm
