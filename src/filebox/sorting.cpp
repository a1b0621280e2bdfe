#include "filebox/sorting.h"

#include "filebox/sizes.h"
#include "platform/strings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <ctime>
#include <limits>
#include <numeric>

namespace qm {

namespace {

constexpr std::int64_t kUnread = std::numeric_limits<std::int64_t>::min();

// The field-th tab-separated field of a line (1 the first); empty past its end.
std::string_view FieldOf(const std::string &line, int field) {
  std::size_t begin = 0;
  for (int k = 1; k < field; ++k) {
    const std::size_t tab = line.find('\t', begin);
    if (tab == std::string::npos)
      return {};
    begin = tab + 1;
  }
  const std::size_t end = line.find('\t', begin);
  return std::string_view(line).substr(begin, end == std::string::npos ? end : end - begin);
}

// Reads the numbers and words of a date field one at a time.
class DateReader {
public:
  explicit DateReader(std::string_view text) : text_(text) {}
  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] == ' ')
      ++at_;
  }
  // Digits, at least `least` and at most `most` of them; -1 when there are fewer.
  int Number(std::size_t least, std::size_t most) {
    std::size_t digits = 0;
    int value = 0;
    while (at_ < text_.size() && digits < most &&
           std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = value * 10 + (text_[at_++] - '0');
      ++digits;
    }
    return digits >= least ? value : -1;
  }
  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // An English month's three letters: 1 to 12, else 0.
  int Month() {
    static constexpr std::array<const char *, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text_.size() - at_ < 3)
      return 0;
    for (std::size_t m = 0; m < kMonths.size(); ++m) {
      bool same = true;
      for (std::size_t i = 0; i < 3 && same; ++i)
        same = std::tolower(static_cast<unsigned char>(text_[at_ + i])) == kMonths[m][i];
      if (same) {
        at_ += 3;
        return int(m) + 1;
      }
    }
    return 0;
  }
  bool AtDigit() const {
    return at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]));
  }

private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::int64_t KeyOf(int year, int month, int day, int hour, int minute) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59)
    return kUnread;
  return ((std::int64_t(year) * 12 + month) * 31 + day) * 1440 + hour * 60 + minute;
}

// 'Mar 01 12:00' or 'Jan 15  1998'.
std::int64_t UnixDate(DateReader &reader, const CalendarDay &today) {
  const int month = reader.Month();
  reader.SkipBlanks();
  const int day = reader.Number(1, 2);
  reader.SkipBlanks();
  const int first = reader.Number(1, 4);
  if (month == 0 || day < 0 || first < 0)
    return kUnread;
  if (!reader.Take(':'))
    return KeyOf(first, month, day, 0, 0);
  const int minute = reader.Number(2, 2);
  // A time stands for the last six months: this year, unless that day is still to come (a
  // day of slack for the server's time zone).
  const bool ahead = month * 31 + day > today.month * 31 + today.day + 1;
  return KeyOf(ahead ? today.year - 1 : today.year, month, day, first, minute);
}

// The time after a numeric date: '12:00PM', '09:15AM', '12:00'; midnight when absent.
std::int64_t WithTime(DateReader &reader, int year, int month, int day) {
  reader.SkipBlanks();
  int hour = reader.Number(1, 2);
  if (hour < 0 || !reader.Take(':'))
    return KeyOf(year, month, day, 0, 0);
  const int minute = reader.Number(2, 2);
  if (reader.Take('P') || reader.Take('p'))
    hour = hour % 12 + 12;
  else if (reader.Take('A') || reader.Take('a'))
    hour %= 12;
  return KeyOf(year, month, day, hour, minute);
}

} // namespace

std::int64_t DateKey(std::string_view field, const CalendarDay &today) {
  DateReader reader(field);
  reader.SkipBlanks();
  if (!reader.AtDigit())
    return UnixDate(reader, today);
  const int first = reader.Number(1, 4);
  if (!reader.Take('-'))
    return kUnread;
  const int second = reader.Number(1, 2);
  if (!reader.Take('-'))
    return kUnread;
  const int third = reader.Number(2, 4);
  if (first < 0 || second < 0 || third < 0)
    return kUnread;
  if (first > 31) // ISO: year first
    return WithTime(reader, first, second, third);
  // NT: month, day, year of two digits (1970 to 2069) or four
  const int year = third >= 100 ? third : third + (third < 70 ? 2000 : 1900);
  return WithTime(reader, year, first, second);
}

CalendarDay Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::vector<std::uint32_t> SortedOrder(const std::vector<const std::string *> &lines,
                                       const FileSort &sort, char separator,
                                       const CalendarDay &today) {
  struct Keyed {
    bool directory;
    std::int64_t key;
  };
  std::vector<Keyed> keys(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = *lines[i];
    keys[i].directory = !line.empty() && line[0] == separator;
    if (sort.key == TFileSortKey::Size)
      keys[i].key = std::int64_t(std::min<std::uint64_t>(ByteCount(FieldOf(line, 2)).value_or(0),
                                                         std::numeric_limits<std::int64_t>::max()));
    else if (sort.key == TFileSortKey::Date)
      keys[i].key = DateKey(FieldOf(line, 3), today);
  }
  std::vector<std::uint32_t> order(lines.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (keys[a].directory != keys[b].directory)
      return keys[a].directory;
    if (sort.key != TFileSortKey::Name && keys[a].key != keys[b].key)
      return sort.descending ? keys[a].key > keys[b].key : keys[a].key < keys[b].key;
    // By name: descending only where the name is the key.
    const bool reversed = sort.key == TFileSortKey::Name && sort.descending;
    return reversed ? CollatesBefore(*lines[b], *lines[a]) : CollatesBefore(*lines[a], *lines[b]);
  });
  return order;
}

} // namespace qm
