#pragma once

// Splitting the raw lines of a directory listing into names, glyphs and details lines. Two line
// styles are understood, each line by its own layout (listingline.h):
//   Unix: 'drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub'
//   NT:   '03-01-04  12:00PM       <DIR>          pub'
// A line of neither layout has its name found by a scan from the right. Positions in the
// comments are 1-based, as in a text editor.

#include "ftpclient/remoteentry.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

class TBitmap;
class TStringList;

// Number of characters in front of the name in the last Unix-style line whose name any worker
// extracted; shared by the whole process. A listing cuts each line's details with the column
// of that line's own extraction (a box listing at the same time cannot shift them); only a
// details line asked for from outside a listing reads this value.
inline std::atomic<int> UnixNameColumn{55};

struct ListingName {
  // Empty when the line gives no name (no entry, no blank, or nothing behind the columns).
  std::string Name;
  // Characters in front of the name, for this line's details cut: what this extraction wrote
  // to UnixNameColumn, or UnixNameColumn as it stood when the line is not Unix style.
  int NameColumn = 0;
};

// The name of the entry of one listing line. An NT directory line met while unixStructure is
// set clears it; a Unix-style extraction stores the line's name column in UnixNameColumn.
// Unexpected shapes are reported to the debugger output.
ListingName ExtractListingName(const std::string &line, std::atomic<bool> &unixStructure);

// A details line's fields are cut at tabs, so a tab inside a name (Unix allows one) stands in
// the name's field as a NUL, which no name holds; the file box reads it back as the tab.
constexpr char kTabInDetailsName = '\0';

// The tab-separated details line of a listing line whose entry is name: cut around the columns
// of its layout, or, for a line of neither layout, at the given name column in the Unix style;
// a link's target is a sixth field. Empty for an entry that is not shown (a name beginning with
// a dot) and for an empty name or line. A directory's display name starts with the separator.
std::string ListingDetails(const std::string &name, const std::string &line, bool unixStyle,
                           char separator, int nameColumn);

// The glyphs the entries of a listing carry (owned by the directory box).
struct ListingGlyphs {
  TBitmap *ClosedFolder = nullptr;
  TBitmap *Text = nullptr;
  TBitmap *Exe = nullptr;
  TBitmap *Picture = nullptr;
  TBitmap *Unknown = nullptr;
  // A link to a directory, and one that leads nowhere.
  TBitmap *LinkedFolder = nullptr;
  TBitmap *BrokenLink = nullptr;
};

// The glyph of a file, chosen by what its name contains.
TBitmap *FileGlyph(std::string_view name, const ListingGlyphs &glyphs);

// Sorts the raw lines of one listing, or the entries of one given as attributes, into three lists
// as they arrive: directory names (after
// any entries dirNames already holds), file names with glyphs behind the directories (each with
// the separator in front, in listing order), and details lines with glyphs in listing order.
// Lines that are no entries (totals, headers, blank lines) add nothing and are told to the
// debugger output (the first few one by one, the rest counted); the first entry decides
// unixStructure. A long listing is read on a few threads of the splitter's own while it arrives,
// and its entries are settled in listing order on the caller's thread; a short one starts no
// thread.
class ListingSplitter {
public:
  // The lists may hold the memory of a TListingBudget with this allowance; a listing that needs
  // more fails with an Exception.
  static constexpr std::size_t kHeldAllowance = std::size_t{1} << 20;

  ListingSplitter(char separator, const ListingGlyphs &glyphs, std::atomic<bool> &unixStructure,
                  TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails);
  ~ListingSplitter();
  ListingSplitter(const ListingSplitter &) = delete;
  ListingSplitter &operator=(const ListingSplitter &) = delete;

  void Add(std::string_view line);
  // An entry given as attributes (a listing gives lines or entries, never both): it adds what
  // the Unix line that describes it would add, with its own name. A link known to lead to a
  // directory joins the directories, behind those listed as such, as the link probe puts it;
  // now (seconds since 1970) decides which dates are recent.
  void Add(const TRemoteEntry &entry, std::int64_t now);
  // After the last line: settles the lines whose name column only the whole listing tells, and
  // puts the directories in front of the file names.
  void Finish();
  // The names of the entries that are links to directories.
  const std::set<std::string> &LinkedDirectories() const;

private:
  struct State;
  std::unique_ptr<State> FState;
};

// A link probe's findings written into the lists a listing filled: a link to a directory moves
// behind the listed directories and shows as one, one that leads nowhere shows as broken.
void MarkProbedLinks(TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails,
                     const std::vector<std::pair<std::string, TRemoteEntry::Target>> &found,
                     const ListingGlyphs &glyphs, char separator);

// The whole listing at once.
void FillListingNames(const std::vector<std::string> &lines, char separator,
                      const ListingGlyphs &glyphs, std::atomic<bool> &unixStructure,
                      TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails);

} // namespace qm
