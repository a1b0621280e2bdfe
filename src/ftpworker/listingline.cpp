// The layouts servers write their listing lines in. A Unix line is known by its permissions and
// read by its date; an NT line by its date and time. Neither rests on fixed columns, since
// servers widen them freely (vsftpd's four-wide link count, long owner names, huge sizes).
#include "ftpworker/listingline.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace qm {

namespace {

// A line's first tokens, split at blanks; the name may hold any number of blanks, and the
// columns in front of it never need more than these.
constexpr std::size_t kMaxTokens = 24;

// A token's bounds; left uninitialized in the array (only the first `count` are read), as
// zeroing the whole array took a tenth of the time of reading a line.
struct Token {
  std::size_t begin;
  std::size_t end;
  operator Span() const { return {begin, end}; }
};

struct Tokens {
  std::array<Token, kMaxTokens> at;
  std::size_t count = 0;
};

// Offset of the first blank from `at` on, size when there is none. Eight bytes at a time, in
// line: most tokens are a few characters long, where a call to memchr costs more than the scan.
std::size_t NextBlank(const char *data, std::size_t at, std::size_t size) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighBits = kOnes * 0x80;
    for (; size - at >= 8; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, data + at, 8);
      const std::uint64_t blanks = word ^ (kOnes * ' '); // a zero byte where a blank stands
      // The lowest byte this flags is the first zero byte; a borrow flags only bytes above it.
      if (const std::uint64_t flagged = (blanks - kOnes) & ~blanks & kHighBits)
        return at + std::size_t(std::countr_zero(flagged)) / 8;
    }
  }
  while (at < size && data[at] != ' ')
    ++at;
  return at;
}

Tokens Tokenize(std::string_view line) {
  Tokens tokens;
  const char *const data = line.data();
  const std::size_t size = line.size();
  std::size_t count = 0, at = 0; // locals, so that the loops need not reread them
  while (count < kMaxTokens) {
    while (at < size && data[at] == ' ')
      ++at;
    if (at == size)
      break;
    const std::size_t begin = at;
    at = NextBlank(data, at, size);
    tokens.at[count++] = {begin, at};
  }
  tokens.count = count;
  return tokens;
}

// A small set of bytes, looked up in a table made at compile time: every line asks it for each
// of its permission characters.
class ByteSet {
public:
  constexpr explicit ByteSet(std::string_view set) {
    for (char c : set)
      FMember[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool Holds(char c) const { return FMember[static_cast<unsigned char>(c)]; }

private:
  std::array<bool, 256> FMember{};
};

constexpr ByteSet kSizeUnits("KMGTPkmgtpB");
constexpr ByteSet kFileTypes("-dlbcpsDnw");
constexpr ByteSet kPermissionMarks("-rwxsStTlL");
constexpr ByteSet kPermissionSuffixes("+@.*");

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A byte of a character beyond ASCII, as month names and date marks of other scripts are
// written ('Mär', '3月', '15日', '1월').
bool IsHigh(char c) {
  return static_cast<unsigned char>(c) >= 0x80;
}

// End of the run of digits that begins at `at`.
std::size_t DigitsEnd(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at]))
    ++at;
  return at;
}

bool AllHighFrom(std::string_view text, std::size_t at) {
  for (; at < text.size(); ++at)
    if (!IsHigh(text[at]))
      return false;
  return true;
}

bool IsCount(std::string_view token) {
  return !token.empty() && DigitsEnd(token, 0) == token.size();
}

// '4096', '12345678901', '1,234' (NT), '1.5K' (sizes in units).
bool IsSize(std::string_view token) {
  if (token.empty() || !IsDigit(token.front()))
    return false;
  if (IsCount(token)) // the common case, asked of most tokens in front of the date
    return true;
  if (kSizeUnits.Holds(token.back()))
    token.remove_suffix(1);
  if (!IsDigit(token.back()))
    return false;
  for (char c : token)
    if (!IsDigit(c) && c != ',' && c != '.')
      return false;
  return true;
}

// The major number of a device: 'crw-rw-rw-   1 root  sys   11, 42 Jan 29 03:26 null'.
bool IsDeviceMajor(std::string_view token) {
  return token.size() >= 2 && token.back() == ',' && IsCount(token.substr(0, token.size() - 1));
}

// 'Mar', 'mai', 'déc.', 'Okt', 'янв.', or a numbered month of an East Asian script: '3月', '12월'.
bool IsMonth(std::string_view token) {
  if (token.empty() || token.size() > 15)
    return false;
  if (IsDigit(token.front())) {
    const std::size_t digits = DigitsEnd(token, 0);
    return digits <= 2 && digits < token.size() && AllHighFrom(token, digits);
  }
  std::size_t letters = token.size();
  if (token.back() == '.' || token.back() == ',')
    --letters;
  if (letters < 2)
    return false;
  for (std::size_t at = 0; at < letters; ++at)
    if (!IsAsciiLetter(token[at]) && !IsHigh(token[at]))
      return false;
  return true;
}

// '1', '01', '15.', '15日'.
bool IsDay(std::string_view token) {
  const std::size_t digits = DigitsEnd(token, 0);
  if (digits == 0 || digits > 2)
    return false;
  if (digits == token.size())
    return true;
  if (digits + 1 == token.size() && (token[digits] == '.' || token[digits] == ','))
    return true;
  return AllHighFrom(token, digits);
}

// '12:00', '9:05', '03:26:11', '10:11:12.123456789'; tells whether seconds were given.
bool IsTime(std::string_view token, bool *withSeconds = nullptr) {
  std::size_t at = DigitsEnd(token, 0);
  if (at == 0 || at > 2 || at == token.size() || token[at] != ':')
    return false;
  std::size_t end = DigitsEnd(token, at + 1);
  if (end != at + 3)
    return false;
  bool seconds = false;
  if (end < token.size() && token[end] == ':') {
    const std::size_t secondsEnd = DigitsEnd(token, end + 1);
    if (secondsEnd != end + 3)
      return false;
    end = secondsEnd;
    seconds = true;
    if (end < token.size() && token[end] == '.') {
      end = DigitsEnd(token, end + 1);
    }
  }
  if (withSeconds)
    *withSeconds = seconds;
  return end == token.size();
}

// '1998', '2003年'.
bool IsYear(std::string_view token) {
  const std::size_t digits = DigitsEnd(token, 0);
  return digits == 4 && AllHighFrom(token, digits);
}

// Three groups of digits with one mark between each: '2013-11-22', '03-01-04', '22.11.2013',
// '11/22/13', '2013年11月22日'. With asciiOnly, the marks are '-', '.' or '/'.
bool IsNumericDate(std::string_view token, bool asciiOnly) {
  std::size_t at = 0;
  for (int group = 0; group < 3; ++group) {
    const std::size_t end = DigitsEnd(token, at);
    if (end == at || end - at > 4)
      return false;
    at = end;
    if (group == 2)
      break;
    if (at == token.size())
      return false;
    if (token[at] == '-' || token[at] == '.' || token[at] == '/') {
      ++at;
    } else if (!asciiOnly && IsHigh(token[at])) {
      while (at < token.size() && IsHigh(token[at]))
        ++at;
    } else {
      return false;
    }
  }
  return asciiOnly ? at == token.size() : AllHighFrom(token, at);
}

// '09-26', '12/31': a month and day without a year.
bool IsMonthAndDay(std::string_view token) {
  const std::size_t month = DigitsEnd(token, 0);
  if (month == 0 || month > 2 || month + 1 >= token.size())
    return false;
  if (token[month] != '-' && token[month] != '/' && token[month] != '.')
    return false;
  const std::size_t day = DigitsEnd(token, month + 1);
  return day == token.size() && day - month - 1 <= 2;
}

// '+0100', '-0500'.
bool IsZone(std::string_view token) {
  return token.size() == 5 && (token[0] == '+' || token[0] == '-') && IsCount(token.substr(1));
}

struct DateMatch {
  std::size_t tokens = 0; // 0: no date here
  bool endsWithYear = false;
};

// A Unix date beginning at token `first`:
//   'Mar 01 12:00', 'Jan 15  1998', 'Jan 29 03:26:11 2013' (month, day, time or year)
//   '22 Nov 10:11', '15. Okt 2003'                         (day, month, time or year)
//   '2013-11-22 10:11', '2013-11-22 10:11:12.5 +0100'      (numeric date, time, zone)
//   '09-26 2000', '09-26 13:45'                            (month and day, time or year)
DateMatch MatchUnixDate(std::string_view line, const Tokens &tokens, std::size_t first) {
  auto token = [&](std::size_t index) -> std::string_view {
    if (index >= tokens.count)
      return {};
    return line.substr(tokens.at[index].begin, tokens.at[index].end - tokens.at[index].begin);
  };
  const bool monthFirst = IsMonth(token(first)) && IsDay(token(first + 1));
  const bool dayFirst = IsDay(token(first)) && IsMonth(token(first + 1));
  if (monthFirst || dayFirst) {
    bool seconds = false;
    if (IsTime(token(first + 2), &seconds)) {
      if (seconds && IsYear(token(first + 3)))
        return {4, true};
      return {3, false};
    }
    if (IsYear(token(first + 2)))
      return {3, true};
  }
  if (IsMonthAndDay(token(first))) {
    if (IsTime(token(first + 1)))
      return {2, false};
    if (IsYear(token(first + 1)))
      return {2, true};
  }
  if (IsNumericDate(token(first), false)) {
    if (!IsTime(token(first + 1)))
      return {1, true};
    return {IsZone(token(first + 2)) ? 3u : 2u, false};
  }
  return {};
}

// Where the name begins after the blanks that follow `columnsEnd`; false when nothing follows.
// One blank stands before a name, so a second one is the name's own; three or more are
// padding ('Jan 16 18:53    login' of NetWare), and so are two behind a year that a server pads
// to the width of a time ('Jan 15 2003  name').
bool PlaceName(std::string_view line, std::size_t columnsEnd, bool endsWithYear,
               ListingLine &layout) {
  std::size_t at = columnsEnd;
  while (at < line.size() && line[at] == ' ')
    ++at;
  if (at == line.size())
    return false;
  layout.earliestName = columnsEnd + 1;
  layout.latestName = at;
  layout.nameEnd = line.size();
  const std::size_t blanks = at - columnsEnd;
  const bool padded = blanks >= 3 || (blanks == 2 && endsWithYear);
  layout.nameBegin = padded ? layout.latestName : layout.earliestName;
  return true;
}

// 'drwxr-xr-x', '-rw-r--r--+', 'lrwxrwxrwx@'; NetWare writes 'd [RWCEAFMS]' as two tokens.
// Gives the number of tokens the permissions take, 0 when the line has none.
std::size_t MatchPermissions(std::string_view line, const Tokens &tokens) {
  if (tokens.count == 0)
    return 0;
  const std::string_view first =
      line.substr(tokens.at[0].begin, tokens.at[0].end - tokens.at[0].begin);
  if (first.size() == 1 && (first[0] == '-' || first[0] == 'd') && tokens.count > 1) {
    const Span second = tokens.at[1];
    if (line[second.begin] == '[' && line[second.end - 1] == ']')
      return 2;
  }
  if (first.size() < 10 || first.size() > 12 || !kFileTypes.Holds(first[0]))
    return 0;
  for (std::size_t at = 1; at < 10; ++at)
    if (!kPermissionMarks.Holds(first[at]))
      return 0;
  for (std::size_t at = 10; at < first.size(); ++at)
    if (!kPermissionSuffixes.Holds(first[at]))
      return 0;
  return 1;
}

bool ReadUnixLine(std::string_view line, const Tokens &tokens, std::size_t permissionTokens,
                  ListingLine &layout) {
  auto text = [&](std::size_t index) {
    return line.substr(tokens.at[index].begin, tokens.at[index].end - tokens.at[index].begin);
  };
  // The first date behind a size: owner and group names never pass for a size, and the name
  // lies behind the date, so a name that looks like a date ('Jan 15 12:00 2014 Invoices') is
  // not taken for one. Each token is read once: whether it is a size is carried to the next,
  // and a number of three or more digits (an owner's id, a size) begins no date, so the date
  // matchers are spared the columns in front of the date.
  bool afterSize = false;
  for (std::size_t first = permissionTokens; first < tokens.count; ++first) {
    const std::string_view candidate = text(first);
    const bool count = IsCount(candidate);
    const bool mayBeDate = afterSize && !(count && candidate.size() > 2);
    afterSize = count || IsSize(candidate);
    if (!mayBeDate)
      continue;
    // A count begins a date only as its day, in front of the month ('22 Nov 10:11'): the small
    // owner, group and size columns ('1 0 0 0 Dec') need no further look.
    if (count && (first + 1 == tokens.count || !IsMonth(text(first + 1))))
      continue;
    const DateMatch date = MatchUnixDate(line, tokens, first);
    if (date.tokens == 0)
      continue;
    std::size_t sizeToken = first - 1;
    if (sizeToken > permissionTokens && IsDeviceMajor(text(sizeToken - 1)))
      --sizeToken;
    layout.size = {tokens.at[sizeToken].begin, tokens.at[first - 1].end};
    layout.date = {tokens.at[first].begin, tokens.at[first + date.tokens - 1].end};
    // Link count, owner, group: a leading count is the link count unless it stands alone.
    std::size_t owner = permissionTokens;
    if (sizeToken - owner >= 2 && IsCount(text(owner))) {
      layout.links = tokens.at[owner];
      ++owner;
    }
    if (owner < sizeToken)
      layout.owners = {tokens.at[owner].begin, tokens.at[sizeToken - 1].end};
    // 'drwxr-xr-x 2 ftp ftp 4096 Mar 01 18:11' has nothing after the date.
    return PlaceName(line, layout.date.end, date.endsWithYear, layout);
  }
  return false;
}

// 'AM', 'PM', and the lower-case and one-letter forms some servers write.
bool IsDayHalf(std::string_view text) {
  return text == "AM" || text == "PM" || text == "am" || text == "pm" || text == "a" || text == "p";
}

// '12:00PM', '03:09pm', '10:11', '23:59:59'.
bool IsNtTime(std::string_view token) {
  std::size_t end = token.size();
  if (end > 2 && IsDayHalf(token.substr(end - 2)))
    end -= 2;
  else if (end > 1 && IsDayHalf(token.substr(end - 1)))
    end -= 1;
  return IsTime(token.substr(0, end));
}

bool ReadNtLine(std::string_view line, const Tokens &tokens, ListingLine &layout) {
  auto text = [&](std::size_t index) {
    return line.substr(tokens.at[index].begin, tokens.at[index].end - tokens.at[index].begin);
  };
  if (tokens.count < 3 || !IsNumericDate(text(0), true) || !IsNtTime(text(1)))
    return false;
  std::size_t next = 2;
  if (IsDayHalf(text(next)))
    ++next; // '12:00 PM'
  if (next >= tokens.count)
    return false;
  layout.ntDateTime = {tokens.at[0].begin, tokens.at[next - 1].end};
  const std::string_view column = text(next);
  const Span span = tokens.at[next];
  if (column.size() >= 3 && column.front() == '<' && column.back() == '>') {
    layout.marker = span; // '<DIR>', and the '<JUNCTION>' of some servers
    layout.directory = true;
  } else if (IsSize(column)) {
    layout.size = span;
  } else {
    return false;
  }
  if (!PlaceName(line, span.end, false, layout)) {
    layout.shape = LineShape::NoEntry;
    return true;
  }
  if (layout.directory)
    layout.nameBegin = layout.latestName; // the marker is padded to the size column
  return true;
}

// 'total 12', 'Gesamt 4352', 'insgesamt 8': a word and a count, sent in front of (or, by some
// servers, among) the entries.
bool IsTotalLine(std::string_view line, const Tokens &tokens) {
  return tokens.count == 2 && !IsDigit(line[tokens.at[0].begin]) &&
         IsCount(line.substr(tokens.at[1].begin, tokens.at[1].end - tokens.at[1].begin));
}

// '.:', '/pub/sub dir:': the headers of a recursive listing.
bool IsHeaderLine(std::string_view line) {
  return line[line.find_last_not_of(' ')] == ':';
}

} // namespace

ListingLine ReadListingLine(std::string_view line) {
  ListingLine layout;
  const Tokens tokens = Tokenize(line);
  if (tokens.count == 0) {
    layout.shape = LineShape::NoEntry;
    return layout;
  }
  if (const std::size_t permissionTokens = MatchPermissions(line, tokens)) {
    layout.unixPermissions = true;
    layout.permissions = {tokens.at[0].begin, tokens.at[permissionTokens - 1].end};
    layout.directory = line[tokens.at[0].begin] == 'd';
    layout.link = line[tokens.at[0].begin] == 'l';
    if (ReadUnixLine(line, tokens, permissionTokens, layout)) {
      layout.shape = LineShape::Unix;
      const std::size_t arrow = layout.link ? line.find(" -> ", layout.latestName) : line.npos;
      if (arrow != line.npos)
        layout.nameEnd = arrow; // 'bin -> usr/bin' names 'bin'
    } else {
      layout.shape = layout.date.empty() ? LineShape::Other : LineShape::NoEntry;
    }
    return layout;
  }
  if (ReadNtLine(line, tokens, layout)) {
    if (layout.shape != LineShape::NoEntry)
      layout.shape = LineShape::Nt;
    return layout;
  }
  layout = ListingLine();
  layout.shape =
      IsTotalLine(line, tokens) || IsHeaderLine(line) ? LineShape::NoEntry : LineShape::Other;
  return layout;
}

} // namespace qm
