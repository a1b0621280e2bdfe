#pragma once

// What the line reading (listingparser.cpp, listingattributes.cpp) gives the splitter
// (listingsplitter.cpp) for one line or one entry of a listing.

#include "ftpclient/remoteentry.h"
#include "ftpworker/listingline.h"
#include "ftpworker/listingparser.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

class TBitmap;

// What a shown entry adds to the lists besides its name.
struct ShownEntry {
  std::string details;
  TBitmap *glyph = nullptr;
  bool directory = false;
  bool linkedDirectory = false; // a link known to lead to a directory: shown as one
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

// The Unix listing line that describes an entry given as attributes, and its layout, whose
// name is where the entry's own name stands. now decides which dates are recent.
struct AttributeLine {
  std::string line;
  ListingLine layout;
};
AttributeLine UnixLineOf(const TRemoteEntry &entry, std::int64_t now);

// The entry that line shows, into out, as MakeEntry above; a link known to lead to a directory
// shows as a linked directory, one known to lead nowhere as broken. False for one not shown.
bool MakeEntry(ShownEntry &out, const TRemoteEntry &entry, const AttributeLine &line,
               char separator, const ListingGlyphs &glyphs);

} // namespace qm
