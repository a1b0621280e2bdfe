#include "platform/utf8.h"

#include <string_view>

namespace qm {

namespace {

// Length of the valid UTF-8 sequence that begins at the text's start; 0 when none does
// (overlong forms, surrogates and code points beyond U+10FFFF are not valid).
std::size_t ValidSequence(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80)
    return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xbf; // the range of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    low = lead == 0xe0 ? 0xa0 : 0x80;
    high = lead == 0xed ? 0x9f : 0xbf;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    low = lead == 0xf0 ? 0x90 : 0x80;
    high = lead == 0xf4 ? 0x8f : 0xbf;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf)
      return 0;
  return length;
}

} // namespace

Utf8Reading ReadUtf8(const std::string &bytes) {
  const std::string_view replacement = kReplacementUtf8;
  Utf8Reading reading;
  std::string valid;
  valid.reserve(bytes.size());
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t length = ValidSequence(rest);
    const std::string_view piece = rest.substr(0, length == 0 ? 1 : length);
    if (length == 0 || piece == replacement) {
      valid += replacement;
      reading.standsFor.emplace_back(piece);
    } else {
      valid += piece;
    }
    rest.remove_prefix(piece.size());
  }
  reading.shown = FromUtf8Bytes(valid);
  return reading;
}

} // namespace qm
