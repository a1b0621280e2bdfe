#pragma once

#include <QString>
#include <string>
#include <vector>

namespace qm {

// Texts are bytes; Qt gets their UTF-8 reading, with a replacement character for every
// invalid sequence.
inline QString FromUtf8Bytes(const std::string &bytes) {
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// U+FFFD, the replacement character, in UTF-8.
inline constexpr char kReplacementUtf8[] = "\xef\xbf\xbd";

// Bytes read as UTF-8 for editing: each byte that begins no valid sequence is shown as one
// replacement character, and standsFor holds, for every replacement character shown, in order,
// the bytes it stands for (those of a replacement character that was there as it is, too).
struct Utf8Reading {
  QString shown;
  std::vector<std::string> standsFor;
};
Utf8Reading ReadUtf8(const std::string &bytes);

} // namespace qm
