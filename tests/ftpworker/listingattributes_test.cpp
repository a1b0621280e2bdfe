// Entries given as attributes (SFTP's readdir) against the Unix listing lines that describe the
// same files: both give the same directory names, file names, details lines and glyphs, a link's
// line once the link probe has found what it leads to.
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qm {
namespace {

using Kind = TRemoteEntry::Kind;
using Target = TRemoteEntry::Target;

// Handed to the splitter as the current time, so the dates the entries give don't depend on the
// day the test runs. The listing lines hold fixed text, so moving this value would make the two
// disagree.
constexpr std::int64_t kNow = 1767366000;      // 2026-01-02 15:00 UTC
constexpr std::int64_t kRecent = 1764592440;   // 2025-12-01 12:34 UTC
constexpr std::int64_t kOld = 1551772800;      // 2019-03-05 08:00 UTC
// July and June stand on either side of the half-year border. Counted back from kNow, this one is
// about 176 days old and its line shows a time, while kLastJune is about 186 days old and its line
// shows a year.
constexpr std::int64_t kLastJuly = 1752138300; // 2025-07-10 09:05, within half a year
constexpr std::int64_t kLastJune = 1751284800; // 2025-06-30 12:00, beyond it
// Later than kNow, and its line shows the year rather than a time: a date ahead is treated like an
// old one.
constexpr std::int64_t kFuture = 1780272000;   // 2026-06-01 00:00

// Both halves must describe the same file, because each one feeds its own path. The entry also
// serves the line path: its LinkTo stands for what the probe found.
struct Row {
  TRemoteEntry entry;
  std::string line; // as vsftpd lists the same file
};

// The defaults suit a plain file or directory, for which no link target is known. Owner and group
// match the columns most lines carry.
TRemoteEntry Entry(std::string name, Kind type, std::uint32_t permissions, std::int64_t size,
                   std::int64_t time, Target linkTo = Target::Unknown, std::string linkText = "",
                   std::string owner = "ftp", std::string group = "ftp") {
  TRemoteEntry entry;
  entry.Name = std::move(name);
  entry.Type = type;
  entry.Permissions = permissions;
  entry.Size = size;
  entry.ModificationTime = time;
  entry.LinkTo = linkTo;
  entry.LinkText = std::move(linkText);
  entry.Owner = std::move(owner);
  entry.Group = std::move(group);
  return entry;
}

// Row order matters to the whole-listing test, which looks up linked directories by index; another
// directory row would shift them. The name with \x9F is split before "e.txt" because a hex escape
// would otherwise swallow the "e" as a further digit. The size of -1 is paired with a line showing
// 0, so both must end in the same details.
const std::vector<Row> &Rows() {
  static const std::vector<Row> rows = {
      {Entry("readme.txt", Kind::File, 0644, 1234, kRecent),
       "-rw-r--r--    1 ftp      ftp          1234 Dec 01 12:34 readme.txt"},
      {Entry("pub", Kind::Directory, 0755, 4096, kOld),
       "drwxr-xr-x    1 ftp      ftp          4096 Mar 05  2019 pub"},
      {Entry("my file.txt", Kind::File, 0600, 7, kLastJuly),
       "-rw-------    1 ftp      ftp             7 Jul 10 09:05 my file.txt"},
      {Entry("two  blanks inside", Kind::File, 0644, 0, kLastJune),
       "-rw-r--r--    1 ftp      ftp             0 Jun 30  2025 two  blanks inside"},
      {Entry("Gr\xC3\xBC\xC3\x9F"
             "e.txt",
             Kind::File, 0644, 12, kRecent),
       "-rw-r--r--    1 ftp      ftp            12 Dec 01 12:34 Gr\xC3\xBC\xC3\x9F"
       "e.txt"},
      {Entry("caf\xE9.jpg", Kind::File, 0644, 99, kRecent),
       "-rw-r--r--    1 ftp      ftp            99 Dec 01 12:34 caf\xE9.jpg"},
      {Entry("Fotos 2019", Kind::Directory, 0750, 4096, kFuture, Target::Unknown, "", "1000",
             "1000"),
       "drwxr-x---    1 1000     1000         4096 Jun 01  2026 Fotos 2019"},
      {Entry("big.iso", Kind::File, 0644, 12345678901, kRecent),
       "-rw-r--r--    1 ftp      ftp      12345678901 Dec 01 12:34 big.iso"},
      {Entry("tmp", Kind::Directory, 01777, 4096, kRecent),
       "drwxrwxrwt    1 ftp      ftp          4096 Dec 01 12:34 tmp"},
      {Entry("run.sh", Kind::File, 04755, 300, kRecent),
       "-rwsr-xr-x    1 ftp      ftp           300 Dec 01 12:34 run.sh"},
      {Entry("latest", Kind::Link, 0777, 10, kRecent, Target::File, "readme.txt"),
       "lrwxrwxrwx    1 ftp      ftp            10 Dec 01 12:34 latest -> readme.txt"},
      {Entry("current", Kind::Link, 0777, 3, kRecent, Target::Directory, "pub"),
       "lrwxrwxrwx    1 ftp      ftp             3 Dec 01 12:34 current -> pub"},
      {Entry("old docs", Kind::Link, 0777, 4, kOld, Target::Directory, "Fotos 2019"),
       "lrwxrwxrwx    1 ftp      ftp             4 Mar 05  2019 old docs -> Fotos 2019"},
      {Entry("gone", Kind::Link, 0777, 7, kRecent, Target::Unreadable, "nowhere"),
       "lrwxrwxrwx    1 ftp      ftp             7 Dec 01 12:34 gone -> nowhere"},
      {Entry("unasked", Kind::Link, 0777, 6, kRecent, Target::Unknown, "target"),
       "lrwxrwxrwx    1 ftp      ftp             6 Dec 01 12:34 unasked -> target"},
      {Entry("no size given", Kind::File, 0644, -1, kRecent),
       "-rw-r--r--    1 ftp      ftp             0 Dec 01 12:34 no size given"},
      {Entry(".profile", Kind::File, 0644, 5, kRecent),
       "-rw-r--r--    1 ftp      ftp             5 Dec 01 12:34 .profile"},
  };
  return rows;
}

struct Lists {
  TStringList dirs, files, details;
  std::set<std::string> linked;
};

class AttributeListingTest : public ::testing::Test {
protected:
  // The line path: the lines split, then what the probe finds of the links written in.
  void FromLines(const std::vector<Row> &rows, Lists &out) {
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, Target>> found;
    for (const Row &row : rows) {
      lines.push_back(row.line);
      // Links whose target is Unknown or Unreadable are passed on too, so "unasked" and "gone"
      // also go through the marking step.
      if (row.entry.Type == Kind::Link)
        found.emplace_back(row.entry.Name, row.entry.LinkTo);
      // Taken from the row and not from the parser, which makes it an independent expectation for
      // the set the splitter collects.
      if (row.entry.LinkTo == Target::Directory)
        out.linked.insert(row.entry.Name);
    }
    std::atomic<bool> unixStructure{true};
    // The lists have to be filled first, since the marking then works on those same lists with
    // what was found for each link name.
    FillListingNames(lines, '/', glyphs, unixStructure, out.dirs, out.files, out.details);
    MarkProbedLinks(out.dirs, out.files, out.details, found, glyphs, '/');
  }
  void FromEntries(const std::vector<Row> &rows, Lists &out) {
    // Starts as false so that the check at the end shows the splitter itself set it; the line path
    // starts with true.
    std::atomic<bool> unixStructure{false};
    ListingSplitter splitter('/', glyphs, unixStructure, out.dirs, out.files, out.details);
    for (const Row &row : rows)
      splitter.Add(row.entry, kNow);
    // Called once after the last entry and before any result is read, the linked directories
    // included.
    splitter.Finish();
    out.linked = splitter.LinkedDirectories();
    EXPECT_TRUE(unixStructure.load());
  }
  static void ExpectSame(const TStringList &expected, const TStringList &actual, const char *what) {
    // A differing count ends this helper at once, so the loop never reads past the shorter list.
    // The calling test carries on with its next comparison.
    ASSERT_EQ(actual.Count(), expected.Count()) << what;
    for (int i = 0; i < expected.Count(); ++i) {
      EXPECT_EQ(actual.Strings(i), expected.Strings(i)) << what << " " << i;
      EXPECT_EQ(actual.Objects(i), expected.Objects(i)) << what << " " << expected.Strings(i);
    }
  }

  // Seven separate objects, shared by both paths, so a wrongly chosen glyph shows up as a
  // different object in ExpectSame.
  TBitmap folder, text, exe, picture, unknown, linkedFolder, brokenLink;
  const ListingGlyphs glyphs{&folder, &text, &exe, &picture, &unknown, &linkedFolder, &brokenLink};
};

// Each row runs alone with fresh lists, so a mismatch can be pinned to one line and no other entry
// affects the result.
TEST_F(AttributeListingTest, EachEntryGivesWhatTheLineThatDescribesItGives) {
  for (const Row &row : Rows()) {
    Lists lines, entries;
    FromLines({row}, lines);
    FromEntries({row}, entries);
    SCOPED_TRACE(row.line);
    ExpectSame(lines.dirs, entries.dirs, "directories");
    ExpectSame(lines.files, entries.files, "files");
    ExpectSame(lines.details, entries.details, "details");
    EXPECT_EQ(entries.linked, lines.linked);
  }
}

TEST_F(AttributeListingTest, AWholeListingKeepsTheOrderOfTheLinesWithLinkedDirectoriesBehind) {
  Lists lines, entries;
  FromLines(Rows(), lines);
  FromEntries(Rows(), entries);
  ExpectSame(lines.dirs, entries.dirs, "directories");
  ExpectSame(lines.files, entries.files, "files");
  ExpectSame(lines.details, entries.details, "details");
  EXPECT_EQ(entries.linked, (std::set<std::string>{"current", "old docs"}));
  // The linked directories stand behind the listed ones, in listing order.
  ASSERT_GE(entries.files.Count(), 5);
  // The files list holds directories as well. The listed ones, pub, Fotos 2019 and tmp, take
  // indexes 0 to 2, so the first linked one is at 3. It carries a leading slash here but none in
  // the linked set.
  EXPECT_EQ(entries.files.Strings(3), "/current");
  EXPECT_EQ(entries.files.Strings(4), "/old docs");
}

TEST_F(AttributeListingTest, ANameIsTheEntrysOwnWhereALineCouldNotTellIt) {
  // A leading blank, and an arrow inside a link's name: no line tells these names for sure.
  const std::vector<Row> rows = {
      {Entry(" leading", Kind::File, 0644, 1, kRecent), ""},
      {Entry("a -> b", Kind::Link, 0777, 1, kRecent, Target::File, "c"), ""},
  };
  Lists entries;
  // Only the entry path runs, which is why the rows leave their lines empty.
  FromEntries(rows, entries);
  ASSERT_EQ(entries.files.Count(), 2);
  EXPECT_EQ(entries.files.Strings(0), " leading");
  EXPECT_EQ(entries.files.Strings(1), "a -> b");
  ASSERT_EQ(entries.details.Count(), 2);
  // A details line starts with the name and a tab, and for a link ends with the arrow and its
  // target. The arrow inside the name must not be taken for that separator.
  EXPECT_TRUE(entries.details.Strings(1).starts_with("a -> b\t"));
  EXPECT_TRUE(entries.details.Strings(1).ends_with("\t-> c")) << entries.details.Strings(1);
}

TEST_F(AttributeListingTest, AHundredThousandEntriesStayWithinTheListingsBudget) {
  std::vector<Row> rows;
  // Every tenth index, starting with 0, is a directory: 10,000 directories and 90,000 files.
  for (int i = 0; i < 100'000; ++i)
    rows.push_back(
        {Entry(std::to_string(i), i % 10 ? Kind::File : Kind::Directory, 0644, i, kRecent), ""});
  Lists entries;
  ASSERT_NO_THROW(FromEntries(rows, entries));
  EXPECT_EQ(entries.dirs.Count(), 10'000);
  // All 100,000, not 90,000, because the directories are counted in this list too.
  EXPECT_EQ(entries.files.Count(), 100'000);
  EXPECT_EQ(entries.details.Count(), 100'000);
}

} // namespace
} // namespace qm
