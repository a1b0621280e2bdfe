/*
 * Turns the size field of a listing line into display text. ByteCount does the strict parsing on
 * the trimmed field, and both formatters build on it: ReadableSize falls back to the trimmed text
 * when there is no count, ExactSize to an empty string.
 */
#include "filebox/sizes.h"

#include <array>
#include <cstdio>
#include <limits>

namespace qm {

std::string_view TrimmedField(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// Empty, signed or mixed text such as '8, 1' gives nothing, which callers can tell apart from a
// real 0.
std::optional<std::uint64_t> ByteCount(std::string_view field) {
  const std::string_view digits = TrimmedField(field);
  if (digits.empty())
    return std::nullopt;
  std::uint64_t count = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9')
      return std::nullopt;
    const auto digit = std::uint64_t(c - '0');
    // Tested before multiplying, as unsigned overflow would wrap silently. After
    // 1844674407370955161 a digit 5 still fits, the largest 64-bit value, and a 6 is refused.
    if (count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
      return std::nullopt; // longer than any size a file system holds
    count = count * 10 + digit;
  }
  return count;
}

std::string ReadableSize(std::string_view field) {
  const std::optional<std::uint64_t> count = ByteCount(field);
  if (!count)
    return std::string(TrimmedField(field));
  constexpr std::uint64_t kStep = 1024;
  if (*count < kStep)
    return std::to_string(*count) + " B";
  static constexpr std::array<const char *, 6> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  // 1536 becomes 1.5 and stays in KiB. The largest count reads 16.0 EiB, so the units cannot run
  // out.
  double value = double(*count) / kStep;
  std::size_t unit = 0;
  // One decimal as printed: 1023.96 KiB reads 1.0 MiB, not 1024.0 KiB.
  while (unit + 1 < kUnits.size() && value >= kStep - 0.05) {
    value /= kStep;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

std::string ExactSize(std::string_view field) {
  const std::optional<std::uint64_t> count = ByteCount(field);
  if (!count)
    return std::string();
  const std::string digits = std::to_string(*count);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one before
    // the 2 and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0)
      grouped += ',';
    grouped += digits[i];
  }
  return grouped + (*count == 1 ? " byte" : " bytes");
}

} // namespace qm
