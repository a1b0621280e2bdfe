#pragma once

#include "platform/bitmap.h"

#include <QImage>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace qm::test {

// Makes entries below a directory: a name ending in "/" is a directory, any other an empty file.
inline void MakeEntries(const std::string &root, std::initializer_list<std::string> names) {
  for (const std::string &name : names) {
    const std::string path = root + "/" + name;
    if (name.back() == '/')
      std::filesystem::create_directories(path);
    else if (!std::ofstream(path))
      throw std::runtime_error("cannot make " + path);
  }
}

inline std::string CurrentDirectory() {
  return std::filesystem::current_path().string();
}

// Whether the picture shows every pixel of the glyph that is not its transparent colour with
// the glyph's top left at (left, top).
inline bool ShowsGlyph(const QImage &shot, const TBitmap &glyph, int left, int top) {
  const QColor transparent = glyph.Pixel(0, glyph.Height() - 1);
  for (int y = 0; y < glyph.Height(); ++y)
    for (int x = 0; x < glyph.Width(); ++x)
      if (glyph.Pixel(x, y) != transparent &&
          shot.pixelColor(left + x, top + y) != glyph.Pixel(x, y))
        return false;
  return true;
}

} // namespace qm::test
