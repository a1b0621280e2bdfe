// The entries a tree operation takes from a directory's listings: only names inside the listed
// directory, directories as the listing marks them, links never as directories.
#include "ftpworker/directoryentries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

using Entries = std::vector<std::pair<std::string, bool>>;

Entries Flat(const std::vector<DirectoryEntry> &entries) {
  Entries flat;
  for (const DirectoryEntry &entry : entries)
    flat.emplace_back(entry.Name, entry.Directory);
  return flat;
}

TEST(DirectoryEntries, MarkedNamesAreReducedToNamesInsideTheDirectory) {
  const std::vector<std::string> names = {
      "x",         "sub/",         // marked by a server that honours the option
      "/a/b/full", "/a/b/subdir/", // full paths, as vsftpd and proftpd give them
      ".",         "..",
      "./",        "../", // pure-ftpd lists these
      "",          "/",   // nothing named
  };
  EXPECT_TRUE(HasDirectoryMarks(names));
  EXPECT_EQ(Flat(EntriesFromMarkedNames(names, '/')),
            (Entries{{"x", false}, {"sub", true}, {"full", false}, {"subdir", true}}));
  EXPECT_FALSE(HasDirectoryMarks({"/a/b/x", "/a/b/y", "/"}));
}

TEST(DirectoryEntries, DetailedListingTellsDirectoriesAndNeverTakesALinkForOne) {
  const std::vector<std::string> lines = {
      "drwxr-xr-x    3 999      0            4096 Dec 22 11:43 .",
      "drwxr-xr-x    3 999      0            4096 Dec 22 11:43 ..",
      "-rw-r--r--    1 999      0               2 Dec 22 11:43 .dot",
      "lrwxrwxrwx    1 999      0              23 Dec 22 11:43 link -> /elsewhere",
      "drwxr-xr-x    2 999      0            4096 Dec 22 11:43 sub dir",
      "-rw-r--r--    1 999      0               2 Dec 22 11:43 ../../etc/passwd",
      "03-01-04  12:00PM       <DIR>          ntdir",
      "total 12",
      "",
  };
  // Names the name list holds that the listing hides are files (vsftpd hides dot-files from a
  // plain listing).
  const std::vector<std::string> names = {"/a/b/.dot", "/a/b/link", "/a/b/sub dir", "/a/b/only"};
  EXPECT_EQ(
      Flat(EntriesFromDetailedListing(lines, names, '/')),
      (Entries{
          {".dot", false}, {"link", false}, {"sub dir", true}, {"ntdir", true}, {"only", false}}));
}

TEST(DirectoryEntries, ANameInDoubtIsTakenAsTheNameListSpellsIt) {
  // A year padded to the width of a time, or a name that begins with a blank.
  const std::string line = "-rw-r--r--    1 999      0               2 Jan 15  2003  lead";
  EXPECT_EQ(Flat(EntriesFromDetailedListing({line}, {" lead"}, '/')), (Entries{{" lead", false}}));
  EXPECT_EQ(Flat(EntriesFromDetailedListing({line}, {"lead"}, '/')), (Entries{{"lead", false}}));
}

TEST(DirectoryEntries, PathsJoinWithOneSeparator) {
  EXPECT_EQ(JoinServerPath("/a/b", "x", '/'), "/a/b/x");
  EXPECT_EQ(JoinServerPath("/a/b/", "x", '/'), "/a/b/x");
  EXPECT_EQ(JoinServerPath("/", "x", '/'), "/x");
  EXPECT_EQ(JoinServerPath("C:\\dir", "x", '\\'), "C:\\dir\\x");
  EXPECT_EQ(WithoutTrailingSeparators("/pub//", '/'), "/pub");
  EXPECT_EQ(WithoutTrailingSeparators("/", '/'), "/");
}

} // namespace
} // namespace qm
