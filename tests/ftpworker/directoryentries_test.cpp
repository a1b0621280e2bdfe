// The entries a tree operation takes from a directory's listings: only names inside the listed
// directory, directories as the listing marks them, links never as directories.
#include "ftpworker/directoryentries.h"

#include "ftpclient/ftpclient.h"
#include "support/realservers.h"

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

// A session whose listings come as entries with their attributes; it goes where it is sent on a
// real server.
class EntriesClient : public TFTPClient {
public:
  std::vector<TRemoteEntry> Given;
  bool ListEntries(const EntrySink &sink) override {
    for (const TRemoteEntry &entry : Given)
      sink(entry);
    return true;
  }
};

TRemoteEntry Given(const char *name, TRemoteEntry::Kind type,
                   TRemoteEntry::Target linkTo = TRemoteEntry::Target::Unknown) {
  TRemoteEntry entry;
  entry.Name = name;
  entry.Type = type;
  entry.LinkTo = linkTo;
  return entry;
}

TEST(DirectoryEntries, EntriesWithAttributesTellDirectoriesAndLinksWithNoListingSent) {
  using Kind = TRemoteEntry::Kind;
  EntriesClient client;
  client.SetHost(test::SharedServer(test::ServerKind::Pyftpd).host());
  client.SetUsername(test::kAnonymousUser);
  client.SetPassword(test::kAnonymousPassword);
  client.SetTraceEnabled(true);
  client.Connect();
  client.Given = {Given("pub", Kind::Directory), Given("a.txt", Kind::File),
                  Given("current", Kind::Link, TRemoteEntry::Target::Directory),
                  Given("..", Kind::Directory), Given("x/y", Kind::File)};
  client.ClearTrace();
  const DirectoryListing listing = ReadDirectoryEntries(client, "/", '/');
  EXPECT_TRUE(listing.Error.empty()) << listing.Error;
  // A link is never entered, wherever it leads; names that lead elsewhere are no entries.
  EXPECT_EQ(Flat(listing.Entries), (Entries{{"pub", true}, {"a.txt", false}, {"current", false}}));
  ASSERT_EQ(listing.Entries.size(), 3u);
  EXPECT_TRUE(listing.Entries[2].Link);
  std::vector<std::string> commands;
  for (const std::string &line : client.Trace())
    if (line.starts_with("> "))
      commands.push_back(line.substr(2));
  EXPECT_EQ(commands, (std::vector<std::string>{"CWD /"}));
}

} // namespace
} // namespace qm
