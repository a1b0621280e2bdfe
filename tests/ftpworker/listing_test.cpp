// Listing lines as servers send them, each with the name, kind and details line it must give.
// The lines are aligned in columns so that their blanks can be counted against the ruler:
//          1         2         3         4         5         6
// 1234567890123456789012345678901234567890123456789012345678901234567
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/debug.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

std::string Blanks(int count) {
  return std::string(std::size_t(count), ' ');
}

std::string Fields(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string &field : fields) {
    if (&field != fields.begin())
      line += '\t';
    line += field;
  }
  return line;
}

std::vector<std::string> Texts(const TStringList &list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i)
    texts.push_back(list.Strings(i));
  return texts;
}

// Owner and group field of the lines in the common layout (characters 15 to 30).
const std::string kFtpFtp = " ftp" + Blanks(6) + "ftp" + Blanks(3);

struct ParsedLine {
  std::string name;
  std::string details;
  bool directory = false;
  int column = 0;
};

// One line as a listing treats it: the name, then the details cut at that line's own column.
ParsedLine Parse(const std::string &line, bool unixStyle) {
  std::atomic<bool> style{unixStyle};
  const ListingName entry = ExtractListingName(line, style);
  ParsedLine parsed{entry.Name, ListingDetails(entry.Name, line, style, '/', entry.NameColumn)};
  parsed.directory = !parsed.details.empty() && parsed.details.front() == '/';
  parsed.column = entry.NameColumn;
  return parsed;
}

struct LineCase {
  std::string line;
  std::string name;
  bool directory;
  std::string details; // empty: the entry is not shown
  int column;          // Unix rows only: the name column the line writes
};

void ExpectRows(const std::vector<LineCase> &rows, bool unixStyle) {
  for (const LineCase &row : rows) {
    SCOPED_TRACE("line '" + row.line + "'");
    UnixNameColumn = 55;
    const ParsedLine parsed = Parse(row.line, unixStyle);
    EXPECT_EQ(parsed.name, row.name);
    EXPECT_EQ(parsed.directory, row.directory);
    EXPECT_EQ(parsed.details, row.details);
    if (unixStyle) {
      EXPECT_EQ(parsed.column, row.column);
      EXPECT_EQ(UnixNameColumn.load(), row.column);
    } else {
      EXPECT_EQ(UnixNameColumn.load(), 55); // NT lines leave the column alone
    }
  }
}

TEST(ListingLines, UnixStyle) {
  // clang-format off
  const std::vector<LineCase> rows = {
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub", "pub", true,
       Fields({"/pub", Blanks(7) + "4096 ", "Mar 01 12:00", "drwxr-xr-x ", kFtpFtp}), 55},
      {"-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 README.txt", "README.txt", false,
       Fields({"README.txt", Blanks(8) + "512 ", "Jan 15  1998", "-rw-r--r-- ", kFtpFtp}), 55},
      // A link is named by what stands before its arrow; where it points is a column of its own.
      {"lrwxrwxrwx   1 ftp      ftp             7 Mar 01 09:15 bin -> usr/bin", "bin", false,
       Fields({"bin", Blanks(10) + "7 ", "Mar 01 09:15", "lrwxrwxrwx ", kFtpFtp, "-> usr/bin"}),
       55},
      {"-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 my file.txt", "my file.txt", false,
       Fields({"my file.txt", Blanks(8) + "512 ", "Jan 15  1998", "-rw-r--r-- ", kFtpFtp}), 55},
      // The name begins behind the date, whatever digits it holds.
      {"-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 release 2 notes.txt",
       "release 2 notes.txt", false,
       Fields({"release 2 notes.txt", Blanks(8) + "512 ", "Jan 15  1998", "-rw-r--r-- ",
               kFtpFtp}), 55},
      {"-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 2024", "2024", false,
       Fields({"2024", Blanks(8) + "512 ", "Jan 15  1998", "-rw-r--r-- ", kFtpFtp}), 55},
      // A tab inside a name stands in the name's field as a NUL: the fields stay apart.
      {"-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 tab\there.txt", "tab\there.txt",
       false, Fields({std::string("tab\0here.txt", 12), Blanks(8) + "512 ", "Jan 15  1998",
                      "-rw-r--r-- ", kFtpFtp}), 55},
      // A trailing blank belongs to the name.
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub ", "pub ", true,
       Fields({"/pub ", Blanks(7) + "4096 ", "Mar 01 12:00", "drwxr-xr-x ", kFtpFtp}), 55},
      // vsftpd's layout: a four-wide link count, so the name begins at 57 and the owner column
      // begins behind the link count.
      {"drwxr-xr-x    2 1000     1000         4096 Jan 01 12:00 pub", "pub", true,
       Fields({"/pub", Blanks(7) + "4096 ", "Jan 01 12:00", "drwxr-xr-x ",
               " 1000" + Blanks(5) + "1000" + Blanks(2)}), 56},
      // A long owner name pushes the name to 59; the cuts follow it, never splitting a column.
      {"-rw-r--r--   1 averylongowner staff      512 Jan 15  1998 a.txt", "a.txt", false,
       Fields({"a.txt", Blanks(6) + "512 ", "Jan 15  1998", "-rw-r--r-- ",
               " averylongowner staff"}), 58},
      // A year-first date is wider than the twelve characters the date column has.
      {"-rw-r--r--    1 qm       qm             5 2024-03-01 12:00 notes.txt", "notes.txt", false,
       Fields({"notes.txt", Blanks(6) + "5 ", "2024-03-01 12:00", "-rw-r--r-- ",
               " qm" + Blanks(7) + "qm" + Blanks(7)}), 59},
      {"-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 .profile", ".profile", false, "", 55},
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 .", ".", false, "", 55},
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 ..", "..", false, "", 55},
      // A name column below 25: the cuts that would begin before character 1 begin there.
      {"d x", "x", true, Fields({"/x", "", "d", "d x", ""}), 2},
  };
  // clang-format on
  ExpectRows(rows, true);
}

// The columns are found eight bytes at a time: every column and every blank inside a name is
// found wherever it falls within those eight.
TEST(ListingLines, ColumnsAndBlanksAtEveryOffset) {
  for (std::size_t width = 1; width <= 17; ++width) {
    const std::string owner(width, 'o');
    const std::string name = std::string(width, 'a') + " " + std::string(width % 5, 'b') + ".txt";
    const std::string line =
        "-rw-r--r-- 1 " + owner + " grp " + std::string(width, '7') + " Mar 01 12:00 " + name;
    SCOPED_TRACE(line);
    std::atomic<bool> unixStructure{true};
    const ListingName extracted = ExtractListingName(line, unixStructure);
    EXPECT_EQ(extracted.Name, name);
    EXPECT_EQ(std::size_t(extracted.NameColumn), line.size() - name.size());
  }
}

TEST(ListingLines, NtStyle) {
  const std::string date = "03-01-04  12:00PM";
  // clang-format off
  const std::vector<LineCase> rows = {
      {"03-01-04  12:00PM       <DIR>          pub", "pub", true,
       Fields({"/pub", Blanks(10), date + Blanks(7) + "<DIR> "}), 0},
      {"03-01-04  12:00PM                 1234 readme.txt", "readme.txt", false,
       Fields({"readme.txt", Blanks(5) + "1234 ", date + Blanks(13)}), 0},
      {"03-01-04  12:00PM       <DIR>          My Documents", "My Documents", true,
       Fields({"/My Documents", Blanks(10), date + Blanks(7) + "<DIR> "}), 0},
      {"03-01-04  12:00PM                 1234 my notes.txt", "my notes.txt", false,
       Fields({"my notes.txt", Blanks(5) + "1234 ", date + Blanks(13)}), 0},
      // Character 30 stands in both the size and the date field.
      {"03-01-04  12:00PM            123456789 big.iso", "big.iso", false,
       Fields({"big.iso", "123456789 ", date + Blanks(12) + "1"}), 0},
      {"03-01-04  12:00PM       <DIR>          .git", ".git", false, "", 0},
  };
  // clang-format on
  ExpectRows(rows, false);
}

// Hostile or broken lines: each gives a name (or none) by the same rules, and nothing hangs.
TEST(ListingLines, BrokenLinesGiveNoNameOrAPlainOne) {
  struct Case {
    std::string line;
    bool unixStyle;
    std::string name;
    bool shown;
  };
  std::string binary("\x01\xff\0 \x80\x90", 6);
  std::string manyWords;
  for (int i = 0; i < 30000; ++i)
    manyWords += "x ";
  const std::string longBlanks = "<" + Blanks(60000) + "name";
  std::string manyCounts = "drwxr-xr-x ";
  for (int i = 0; i < 30; ++i)
    manyCounts += "1 ";
  const Case cases[] = {
      {"", true, "", false},
      {"", false, "", false},
      {"noblankatall", true, "", false},
      {"<<<<<<<<<<<<", false, "", false},
      {"total", false, "", false},
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 ", true, "", false},
      {Blanks(6), false, "", false},
      {Blanks(6), true, "", false},
      {binary, true, "\x80\x90", true},
      {binary, false, "\x80\x90", true},
      {manyWords, true, manyWords.substr(2), true},
      {longBlanks, false, Blanks(59999) + "name", true},
      // A '<' from character 6 on, behind blanks, reads as an NT directory marker.
      {"abcde<  x", true, "x", true},
      {"abcd<  x", true, " x", true},
      {std::string(70000, 'a') + " " + std::string(70000, 'b'), true, std::string(70000, 'b'),
       true},
      // A date beyond the columns any server writes is not looked for.
      {manyCounts + "Jan 15 12:00 x", false, "x", true},
      {"-rw-r--r-- 1 a b 5 Jan 15 12:00" + Blanks(100000) + "x", false, "x", true},
      {"03-01-04  12:00PM <> x", false, "12:00PM <> x", true}, // no marker: scanned
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("line of " + std::to_string(c.line.size()) + " characters: '" +
                 c.line.substr(0, 40) + "'");
    const ParsedLine parsed = Parse(c.line, c.unixStyle);
    EXPECT_EQ(parsed.name, c.name);
    EXPECT_EQ(!parsed.details.empty(), c.shown);
  }
}

TEST(ListingLines, NameThatTheLineDoesNotHoldGivesTheLineItself) {
  const std::string line = "-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 README.txt";
  EXPECT_EQ(ListingDetails("other", line, true, '/', 55), line);
  EXPECT_EQ(ListingDetails("other", "03-01-04  12:00PM       <DIR>          pub", false, '/', 55),
            "03-01-04  12:00PM       <DIR>          pub");
  EXPECT_EQ(ListingDetails(".other", line, true, '/', 55), "");
  EXPECT_EQ(ListingDetails("README.txt", "", true, '/', 55), "");
}

TEST(ListingLines, DirectoryMarkOfTheDisplayNameIsTheSeparator) {
  EXPECT_EQ(ListingDetails("pub", "drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub",
                           true, '\\', 55),
            Fields({"\\pub", Blanks(7) + "4096 ", "Mar 01 12:00", "drwxr-xr-x ", kFtpFtp}));
  // In the NT style a '<' before character 10 marks no directory.
  EXPECT_EQ(
      ListingDetails("pub", "03-01-0<  12:00PM                 1234 pub", false, '/', 55).front(),
      'p');
}

TEST(ListingLines, DiagnosticsOfUnexpectedShapes) {
  struct Case {
    std::string line;
    bool unixBefore;
    std::vector<std::string> messages;
    bool unixAfter;
  };
  const Case cases[] = {
      {"03-01-04  12:00PM       <DIR>          pub",
       true,
       {"< found in Unix Structure", "NT Name Start Error "},
       false},
      // The name at 40, as in every usual NT line, still draws the start message.
      {"03-01-04  12:00PM       <DIR>          pub", false, {"NT Name Start Error "}, false},
      {"03-01-04  12:00PM    <DIR>             pub",
       false,
       {"< not atr Nt position", "NT Name Start Error "},
       false},
      {"03-01-04  12:00PM                1234 x", false, {}, false},
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub", true, {}, true},
      // Permissions make a line Unix style whatever the listing's style.
      {"drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub", false, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("line '" + c.line + "'");
    DebugOutputCapture debug;
    std::atomic<bool> style{c.unixBefore};
    EXPECT_EQ(ExtractListingName(c.line, style).Name, c.line.substr(c.line.rfind(' ') + 1));
    EXPECT_EQ(debug.Lines(), c.messages);
    EXPECT_EQ(style.load(), c.unixAfter);
  }
}

class ListingGlyphsTest : public ::testing::Test {
protected:
  TBitmap folder, text, exe, picture, unknown;
  const ListingGlyphs glyphs{&folder, &text, &exe, &picture, &unknown};
};

TEST_F(ListingGlyphsTest, ChosenByTheFirstTextTheNameContainsFromItsSecondCharacter) {
  const std::pair<std::string, TBitmap *> cases[] = {
      {"index.htm", &text},
      {"page.HTML", &text},
      {"readme.txt", &text},
      {"notes.txt.gz", &text},
      {"a.txt", &text},
      {"x.htm.jpg", &text},
      {"run.cgi", &exe},
      {"default.ASP", &exe},
      {"photo.jpg", &picture},
      {"logo.BMP", &picture},
      {"image.jpeg", &unknown},
      {"archive.tar", &unknown},
      {"txt", &unknown},
      {".txt", &unknown},
      {"", &unknown},
      {"photo.jp g", &unknown},
      {"README", &unknown},
      // The table the local box chooses its glyphs by, too.
      {"setup.exe", &exe},
      {"RUN.COM", &exe},
      {"go.bat", &exe},
      {"app.pif", &exe},
      {"letter.doc", &text},
      {"anim.GIF", &picture},
  };
  for (const auto &[name, glyph] : cases) {
    SCOPED_TRACE("name '" + name + "'");
    EXPECT_EQ(FileGlyph(name, glyphs), glyph);
  }
}

class FillListingTest : public ListingGlyphsTest {
protected:
  void Fill(const std::vector<std::string> &lines, char separator = '/') {
    FillListingNames(lines, separator, glyphs, unixStructure, dirNames, fileNames, fileDetails);
  }
  std::vector<TObject *> Objects(const TStringList &list) const {
    std::vector<TObject *> objects;
    for (int i = 0; i < list.Count(); ++i)
      objects.push_back(list.Objects(i));
    return objects;
  }

  std::atomic<bool> unixStructure{true};
  TStringList dirNames, fileNames, fileDetails;
};

const std::string kPubLine = "drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub";
const std::string kReadmeLine = "-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 README.txt";

TEST_F(FillListingTest, TotalLineThenADirectoryAndAFile) {
  unixStructure = false;
  UnixNameColumn = 7;
  Fill({"total 8", kPubLine, kReadmeLine});
  EXPECT_TRUE(unixStructure);
  EXPECT_EQ(UnixNameColumn.load(), 55);
  EXPECT_EQ(Texts(dirNames), std::vector<std::string>{"pub"});
  EXPECT_EQ(Texts(fileNames), (std::vector<std::string>{"/pub", "README.txt"}));
  EXPECT_EQ(Objects(fileNames), (std::vector<TObject *>{&folder, &text}));
  EXPECT_EQ(
      Texts(fileDetails),
      (std::vector<std::string>{
          Fields({"/pub", Blanks(7) + "4096 ", "Mar 01 12:00", "drwxr-xr-x ", kFtpFtp}),
          Fields({"README.txt", Blanks(8) + "512 ", "Jan 15  1998", "-rw-r--r-- ", kFtpFtp})}));
  EXPECT_EQ(Objects(fileDetails), (std::vector<TObject *>{&folder, &text}));
}

TEST_F(FillListingTest, LinesThatAreNoEntriesAddNothingAndAreTold) {
  DebugOutputCapture debug;
  const std::vector<std::string> noEntries = {
      "total 8",
      "Total 12",
      "Gesamt 4352",
      "insgesamt 3",
      "",
      Blanks(4),
      ".:",
      "./sub dir:",
      "drwxr-xr-x   2 ftp      ftp          4096 Mar 01 18:11",
      "-rw-r--r--   1 ftp      ftp           512 Jan 15  1998   ",
      "03-01-04  12:00PM       <DIR>          "};
  std::vector<std::string> lines = {kPubLine};
  for (const std::string &line : noEntries) {
    lines.push_back(line);
    lines.push_back(kReadmeLine);
  }
  Fill(lines);
  EXPECT_EQ(Texts(dirNames), std::vector<std::string>{"pub"});
  EXPECT_EQ(fileNames.Count(), 1 + int(noEntries.size()));
  for (int i = 1; i < fileNames.Count(); ++i)
    EXPECT_EQ(fileNames.Strings(i), "README.txt");
  const std::vector<std::string> told = debug.Lines();
  EXPECT_EQ(std::count_if(told.begin(), told.end(),
                          [](const std::string &text) {
                            return text.starts_with("Listing line holds no entry: ");
                          }),
            std::ptrdiff_t(noEntries.size()));
  EXPECT_TRUE(debug.Contains("Listing line holds no entry: 'Gesamt 4352'"));
}

TEST_F(FillListingTest, ManyLinesThatAreNoEntriesAreToldByTheirCountBeyondTheFirstFew) {
  DebugOutputCapture debug;
  std::vector<std::string> lines(1000);
  lines.push_back(kPubLine);
  Fill(lines);
  EXPECT_EQ(Texts(dirNames), std::vector<std::string>{"pub"});
  const std::vector<std::string> told = debug.Lines();
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.size(), 33u);
  EXPECT_EQ(told.front(), "Listing line holds no entry: ''");
  EXPECT_EQ(told.back(), "Listing lines that hold no entry, not told one by one: 968");
}

TEST_F(FillListingTest, NothingLeftAfterTheTotalLineChangesNothing) {
  unixStructure = false;
  Fill({"total 0"});
  Fill({});
  EXPECT_FALSE(unixStructure);
  EXPECT_EQ(dirNames.Count() + fileNames.Count() + fileDetails.Count(), 0);
}

TEST_F(FillListingTest, NamesPutDirectoriesFirstDetailsKeepTheListingOrder) {
  const std::string prefix = "-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 ";
  const std::string dirPrefix = "drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 ";
  Fill({prefix + "b.jpg", dirPrefix + "zeta", prefix + "a.cgi", dirPrefix + "old.txt",
        prefix + ".hidden", dirPrefix + ".."});
  EXPECT_EQ(Texts(dirNames), (std::vector<std::string>{"zeta", "old.txt"}));
  EXPECT_EQ(Texts(fileNames), (std::vector<std::string>{"/zeta", "/old.txt", "b.jpg", "a.cgi"}));
  EXPECT_EQ(Objects(fileNames), (std::vector<TObject *>{&folder, &folder, &picture, &exe}));
  std::vector<std::string> detailNames;
  for (const std::string &line : Texts(fileDetails))
    detailNames.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(detailNames, (std::vector<std::string>{"b.jpg", "/zeta", "a.cgi", "/old.txt"}));
  EXPECT_EQ(Objects(fileDetails), (std::vector<TObject *>{&picture, &folder, &exe, &folder}));
}

TEST_F(FillListingTest, TheFirstEntryDecidesTheStyleAndEachLineIsReadByItsOwnShape) {
  const std::string link = "lrwxrwxrwx   1 ftp      ftp             7 Mar 01 09:15 bin -> usr/bin";
  for (const std::string &first : {std::string(), std::string(".:"), std::string("Gesamt 4"), link,
                                   std::string(" drwxr-xr-x   2 ftp ftp 4096 Mar 01 12:00 x")}) {
    SCOPED_TRACE("first line '" + first + "'");
    unixStructure = false;
    TStringList d, f, e;
    FillListingNames({first, kPubLine, link}, '/', glyphs, unixStructure, d, f, e);
    EXPECT_TRUE(unixStructure);
    EXPECT_NE(d.IndexOf("pub"), -1);
    EXPECT_NE(f.IndexOf("bin"), -1);
    EXPECT_EQ(f.Strings(f.Count() - 1), "bin");
  }
  // An NT entry first makes the listing NT style; a Unix line in it is still read as one.
  Fill({"03-01-04  12:00PM                 1234 readme.txt", kPubLine});
  EXPECT_FALSE(unixStructure);
  EXPECT_EQ(Texts(dirNames), std::vector<std::string>{"pub"});
}

TEST_F(FillListingTest, NtListing) {
  Fill({"03-01-04  12:00PM       <DIR>          pub",
        "03-01-04  12:00PM                 1234 readme.txt"});
  EXPECT_FALSE(unixStructure);
  EXPECT_EQ(Texts(dirNames), std::vector<std::string>{"pub"});
  EXPECT_EQ(Texts(fileNames), (std::vector<std::string>{"/pub", "readme.txt"}));
  EXPECT_EQ(Objects(fileNames), (std::vector<TObject *>{&folder, &text}));
  EXPECT_EQ(fileDetails.Count(), 2);
}

TEST_F(FillListingTest, NtDirectoryLineInAUnixListingIsToldAndChangesTheStyle) {
  DebugOutputCapture debug;
  Fill({kReadmeLine, "03-01-04  12:00PM       <DIR>          pub", kPubLine});
  EXPECT_FALSE(unixStructure);
  EXPECT_TRUE(debug.Contains("< found in Unix Structure"));
  EXPECT_EQ(Texts(dirNames), (std::vector<std::string>{"pub", "pub"}));
  EXPECT_EQ(Texts(fileNames), (std::vector<std::string>{"/pub", "/pub", "README.txt"}));
}

// Where blanks stand between the date and the name, a line alone cannot tell a padded column
// from a name that begins with a blank; the column the other lines show decides.
TEST_F(FillListingTest, AmbiguousLinesTakeTheNameColumnOfTheOtherLines) {
  const std::string ls = "-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00 ";
  const std::string padded = "-rw-r--r--   1 ftp      ftp           512 Jan 15 2003  ";
  // ls: names behind one blank, so the two blanks of the last line hold a name's own blank.
  Fill({ls + "a.txt", ls + "b.txt", "-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00  c"});
  EXPECT_EQ(Texts(fileNames), (std::vector<std::string>{"a.txt", "b.txt", " c"}));
  // A server that pads years to the width of times: every name begins at the same column.
  TStringList d, f, e;
  const std::string times = "-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00  ";
  FillListingNames({times + "x", times + "y", padded + "z"}, '/', glyphs, unixStructure, d, f, e);
  EXPECT_EQ(Texts(f), (std::vector<std::string>{" x", " y", "z"}));
  TStringList d2, f2, e2;
  FillListingNames({padded + "p", "-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00 q"}, '/',
                   glyphs, unixStructure, d2, f2, e2);
  EXPECT_EQ(Texts(f2), (std::vector<std::string>{"p", "q"}));
}

// A long listing is read in batches on several threads and settled in listing order, and the
// second reading starts over from the first ambiguous line, deep into it: every entry in front
// of that line stays once, every entry from it on is read once more, not twice, and the lines
// that show nothing (blank ones, totals, hidden entries) stay out wherever they fall.
TEST_F(FillListingTest, ALongListingReadInBatchesKeepsEachEntryOnceAndInOrder) {
  const std::string file = "-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00 ";
  const std::string dir = "drwxr-xr-x   2 ftp      ftp          4096 Jan 15 12:00 ";
  constexpr int kEntries = 30'001, kAmbiguous = 15'000;
  std::vector<std::string> lines{"total 30001"}, dirs, files;
  for (int i = 0; i < kEntries; ++i) {
    const std::string name = "n" + std::to_string(i);
    // Three blanks look like padding; the other lines' column makes them part of the name.
    const bool ambiguous = i == kAmbiguous;
    const bool directory = !ambiguous && i % 5 == 0;
    lines.push_back((directory ? dir : file) + (ambiguous ? "  " : "") + name);
    (directory ? dirs : files).push_back((ambiguous ? "  " : "") + name);
    if (i % 997 == 0) {
      lines.push_back("");
      lines.push_back(file + ".hidden" + name);
    }
  }
  Fill(lines);
  EXPECT_EQ(Texts(dirNames), dirs);
  std::vector<std::string> shown;
  for (const std::string &name : dirs)
    shown.push_back("/" + name);
  shown.insert(shown.end(), files.begin(), files.end());
  EXPECT_EQ(Texts(fileNames), shown);
  ASSERT_EQ(fileDetails.Count(), kEntries);
  EXPECT_EQ(fileDetails.Strings(kAmbiguous).substr(0, 9), "  n15000\t");
  EXPECT_EQ(fileDetails.Strings(kEntries - 2).substr(0, 7), "n29999\t");
  EXPECT_EQ(UnixNameColumn.load(), 55);
}

TEST_F(FillListingTest, FailedListingShowsOnlyTheErrorAsADirectory) {
  dirNames.Add("FTP Error:: 530 Not logged in.");
  Fill({"drw-rw-rw-   1 FTP FAIL FTP FAIL       0 May 27  1998 ."});
  EXPECT_TRUE(unixStructure);
  EXPECT_EQ(UnixNameColumn.load(), 54);
  EXPECT_EQ(Texts(dirNames), std::vector<std::string>{"FTP Error:: 530 Not logged in."});
  EXPECT_EQ(Texts(fileNames), std::vector<std::string>{"/FTP Error:: 530 Not logged in."});
  EXPECT_EQ(Objects(fileNames), std::vector<TObject *>{&folder});
  EXPECT_EQ(fileDetails.Count(), 0);
}

TEST_F(FillListingTest, SeparatorOfTheTreeMarksTheDirectories) {
  Fill({kPubLine, kReadmeLine}, '\\');
  EXPECT_EQ(Texts(fileNames), (std::vector<std::string>{"\\pub", "README.txt"}));
  EXPECT_EQ(fileDetails.Strings(0).substr(0, 5), "\\pub\t");
}

// Another box listing at the same time writes the shared column between this listing's
// extraction and details cut; each line must still be cut at its own column.
TEST_F(FillListingTest, EachLineIsCutAtItsOwnColumnWhileAnotherListingRuns) {
  const std::vector<std::string> layouts = {
      kReadmeLine, "drwxr-xr-x    2 1000     1000         4096 Jan 01 12:00 pub",
      "-rw-r--r--   1 averylongowner staff      512 Jan 15  1998 a.txt"};
  std::vector<std::string> lines, expected;
  for (int i = 0; i < 3000; ++i)
    for (const std::string &line : layouts) {
      lines.push_back(line);
      expected.push_back(Parse(line, true).details);
    }
  std::atomic<bool> done{false};
  std::thread otherBox([&] {
    while (!done)
      UnixNameColumn = 7;
  });
  Fill(lines);
  done = true;
  otherBox.join();
  EXPECT_EQ(Texts(fileDetails), expected);
}

} // namespace
} // namespace qm
