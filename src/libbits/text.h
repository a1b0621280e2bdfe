#pragma once

#include <string>
#include <string_view>

namespace qm {

// Case-insensitive means ASCII letters only: 'A'..'Z' fold to 'a'..'z', every other byte is
// compared as it is.
inline char FoldCase(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// 1-based position of the first occurrence of `sought` in `text` without regard to case, 0 when
// it does not occur, and -1 when either text is empty (callers testing "== 1" or "> 1" treat an
// empty text like an absent one).
int PosNoCase(std::string_view sought, std::string_view text);

// Same length and equal without regard to case; two empty texts are not equal.
bool StrEquNoCase(std::string_view first, std::string_view second);

// Whether `prefix` begins `text` without regard to case, exactly when PosNoCase(prefix, text)
// is 1: an empty prefix never begins anything.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Whether `prefix` begins `text` byte for byte; an empty prefix never begins anything, as with
// the case-insensitive test.
bool StartsWithExactly(std::string_view text, std::string_view prefix);

// Longest field FieldSep hands out; the cursor still moves past the whole field.
inline constexpr std::size_t kMaxFieldLength = 255;

// Takes the next field from a NUL-terminated text. Leading separators are skipped (consecutive
// separators count as one); the cursor moves past the separator that ends the field, and
// becomes nil after the last field. A nil cursor gives an empty field. With NUL as the separator
// the field is the rest of the text and the cursor becomes nil.
std::string FieldSep(const char *&cursor, char separator);

// The text without its first `count` characters; empty when it has no more.
std::string DropFirst(std::string_view text, std::size_t count);

// The first `count` characters of the text, or all of it when it is shorter.
std::string KeepFirst(std::string_view text, std::size_t count);

} // namespace qm
