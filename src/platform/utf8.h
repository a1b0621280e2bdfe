#pragma once

#include <QString>
#include <string>

namespace qm {

// Texts are bytes; Qt gets their UTF-8 reading, with a replacement character for every
// invalid sequence.
inline QString FromUtf8Bytes(const std::string &bytes) {
  return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace qm
