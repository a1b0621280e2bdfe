// The listing parser on any bytes: each line's layout, name, details line and glyph, and the
// whole listing split into the three lists as the worker splits it.
#include "ftpworker/listingline.h"
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/strings.h"

#include "fuzzsupport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A span must lie inside its line, and an empty one may sit anywhere.
void CheckSpan(const qm::Span &span, std::size_t length) {
  if (!span.empty() && span.end > length)
    __builtin_trap();
}

void CheckLayout(const std::string &line) {
  const qm::ListingLine layout = qm::ReadListingLine(line);
  if (layout.shape == qm::LineShape::Other || layout.shape == qm::LineShape::NoEntry)
    return;
  if (layout.nameBegin > layout.nameEnd || layout.nameEnd > line.size() ||
      layout.earliestName > layout.latestName)
    __builtin_trap();
  for (const qm::Span *span : {&layout.permissions, &layout.links, &layout.owners, &layout.size,
                               &layout.date, &layout.ntDateTime, &layout.marker})
    CheckSpan(*span, line.size());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  qm::fuzz::SilenceDiagnostics();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  static qm::TBitmap folder, text, exe, picture, unknown;
  const qm::ListingGlyphs glyphs{&folder, &text, &exe, &picture, &unknown};
  const std::vector<std::string> lines = qm::fuzz::Lines(data, size);
  std::atomic<bool> unixStructure{true};
  for (const std::string &line : lines) {
    CheckLayout(line);
    const qm::ListingName name = qm::ExtractListingName(line, unixStructure);
    qm::ListingDetails(name.Name, line, unixStructure.load(), '/', name.NameColumn);
    if (!name.Name.empty())
      qm::FileGlyph(name.Name, glyphs);
  }
  std::atomic<bool> listingStructure{true};
  qm::TStringList dirNames, fileNames, fileDetails;
  qm::FillListingNames(lines, '/', glyphs, listingStructure, dirNames, fileNames, fileDetails);
  return 0;
}
