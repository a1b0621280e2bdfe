#pragma once

#include <cstdint>
#include <string_view>

namespace qm {

// What a file is by its extension, for the glyph every file box draws it with: the FTP boxes and
// the local box choose from this one table.
enum class TFileKind : std::uint8_t { Text, Program, Picture, Other };

struct TKnownExtension {
  std::string_view letters; // after the dot, in lower case; three letters each
  TFileKind kind;
};

// In the order that decides a name holding several of them: the FTP boxes take the first row
// whose extension the name holds ('x.htm.jpg' is a text).
inline constexpr TKnownExtension kKnownExtensions[] = {
    {"htm", TFileKind::Text},    {"txt", TFileKind::Text},    {"doc", TFileKind::Text},
    {"cgi", TFileKind::Program}, {"asp", TFileKind::Program}, {"exe", TFileKind::Program},
    {"com", TFileKind::Program}, {"bat", TFileKind::Program}, {"pif", TFileKind::Program},
    {"jpg", TFileKind::Picture}, {"bmp", TFileKind::Picture}, {"gif", TFileKind::Picture},
};
inline constexpr std::size_t kKnownExtensionLetters = 3;

// The kind of an extension given without its dot, in lower case; Other when the table lacks it.
constexpr TFileKind KindOfExtension(std::string_view letters) {
  for (const TKnownExtension &known : kKnownExtensions)
    if (known.letters == letters)
      return known.kind;
  return TFileKind::Other;
}

} // namespace qm
