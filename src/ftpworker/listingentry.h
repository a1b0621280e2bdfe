#pragma once

// What the line reading (listingparser.cpp) gives the splitter (listingsplitter.cpp) for one
// line of a listing.

#include "ftpworker/listingline.h"
#include "ftpworker/listingparser.h"

#include <atomic>
#include <string>
#include <string_view>

namespace qm {

class TBitmap;

// What a shown entry adds to the lists besides its name.
struct ShownEntry {
  std::string details;
  TBitmap *glyph = nullptr;
  bool directory = false;
};

// What naming a Unix or NT line tells beyond the line, in listing order: a Unix line's column
// becomes the shared UnixNameColumn; an NT line is checked, and an NT directory ends the Unix
// structure.
void TellNamed(std::string_view line, const ListingLine &layout, std::atomic<bool> &unixStructure);

// The name of a line whose layout was read, with the diagnostics; it writes the shared
// UnixNameColumn as TellNamed does, and for a line of neither layout the column it scanned.
ListingName ExtractNameSharingColumn(std::string_view line, const ListingLine &layout,
                                     std::atomic<bool> &unixStructure);

// Makes the entry a line shows under the name read from it, into out; false for one that is not
// shown.
bool MakeEntry(ShownEntry &out, const std::string &name, std::string_view line,
               const ListingLine &layout, bool unixStyle, char separator, int nameColumn,
               const ListingGlyphs &glyphs);

// One line of a listing read ahead of its turn, on any thread: its layout, and for a Unix or NT
// line, whose entry the line alone tells, the entry made.
struct LineReadAhead {
  ListingLine layout;
  bool made = false;  // a Unix or NT line: name and entry read, or nothing shown
  bool shown = false; // an entry to show: name and entry hold it
  std::string name;
  ShownEntry entry;
};

LineReadAhead ReadAhead(std::string_view line, char separator, const ListingGlyphs &glyphs);

} // namespace qm
