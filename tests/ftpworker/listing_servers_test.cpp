// Listing lines in the layouts real servers write, one row per kind of line: the name each must
// give and whether it is a directory. The name is what the box sends back to the server, so a
// name cut wrongly means a walk, rename or delete acting on another file.
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace qm {
namespace {

struct ServerLine {
  const char *layout; // who writes lines like this
  std::string line;
  std::string name;
  bool directory;
};

// The entry one line gives when it is the whole listing.
void ExpectEntries(const std::vector<ServerLine> &rows) {
  TBitmap folder, text, exe, picture, unknown;
  const ListingGlyphs glyphs{&folder, &text, &exe, &picture, &unknown};
  for (const ServerLine &row : rows) {
    SCOPED_TRACE(std::string(row.layout) + ": '" + row.line + "'");
    std::atomic<bool> unixStructure{true};
    TStringList dirNames, fileNames, fileDetails;
    FillListingNames({row.line}, '/', glyphs, unixStructure, dirNames, fileNames, fileDetails);
    ASSERT_EQ(fileNames.Count(), 1);
    EXPECT_EQ(fileNames.Strings(0), row.directory ? "/" + row.name : row.name);
    EXPECT_EQ(dirNames.Count(), row.directory ? 1 : 0);
    ASSERT_EQ(fileDetails.Count(), 1);
    const std::string details = fileDetails.Strings(0);
    EXPECT_EQ(details.substr(0, details.find('\t')), fileNames.Strings(0));
  }
}

TEST(ListingNames, UnixLayouts) {
  // clang-format off
  ExpectEntries({
      {"vsftpd", "drwxr-xr-x    2 1000     1000         4096 Jan 01 12:00 pub", "pub", true},
      {"vsftpd", "-rw-r--r--    1 1000     1000     12345678901 Dec 22  2025 huge.bin", "huge.bin", false},
      {"vsftpd", "-rw-r--r--    1 1000     1000            5 Mar 01 12:00 2014 Invoices", "2014 Invoices", false},
      {"vsftpd", "lrwxrwxrwx    1 1000     1000            4 Mar 01 12:00 dirlink -> real", "dirlink", false},
      {"pyftpdlib", "drwxr-xr-x   2 qmftptest qmftptest     4096 Dec 22 10:52 sub dir", "sub dir", true},
      {"pyftpdlib", "-rw-r--r--   1 qmftptest qmftptest        5 Dec 22 10:52 release 2 notes.txt", "release 2 notes.txt", false},
      {"pyftpdlib", "lrwxrwxrwx   1 qmftptest qmftptest        4 Dec 22 10:52 bin -> usr/bin", "bin", false},
      {"proftpd", "drwxr-xr-x   2 ftp      ftp          4096 Mar  1 12:00 2014 Invoices", "2014 Invoices", true},
      {"proftpd", "-rw-r--r--   1 ftp      ftp       1048576 Jan 15  1998 10 years.zip", "10 years.zip", false},
      {"pure-ftpd", "drwxr-xr-x    2 1000       1000             4096 Mar  1 12:00 docs", "docs", true},
      {"pure-ftpd", "-rw-r--r--    1 1000       1000              512 Mar  1 12:00 v1 2 3.txt", "v1 2 3.txt", false},
      {"GNU ls", "-rw-r--r-- 1 user group 1234 Mar  1 12:00 my file.txt", "my file.txt", false},
      {"GNU ls, long-iso", "drwxr-xr-x 2 user group 4096 2013-11-22 10:11 backups 2013", "backups 2013", true},
      {"GNU ls, full-iso", "-rw-r--r-- 1 user group 42 2013-11-22 10:11:12.123456789 +0100 a b", "a b", false},
      {"GNU ls, German", "-rw-r--r-- 1 user group 1234 Okt 22 10:11 Bericht 3.pdf", "Bericht 3.pdf", false},
      {"GNU ls, German", "-rw-r--r-- 1 user group 1234 22. Okt 10:11 Bericht.pdf", "Bericht.pdf", false},
      {"GNU ls, numeric owners, day first", "-rw-r--r-- 1 0 0 12 22 Nov 10:11 7 12 notes.txt", "7 12 notes.txt", false},
      {"GNU ls, German", "drwxr-xr-x 2 user group 4096 M\xc3\xa4r 15  2012 Archiv", "Archiv", true},
      {"GNU ls, French", "-rw-r--r-- 1 user group 1234 d\xc3\xa9" "c. 22 10:11 note.txt", "note.txt", false},
      {"GNU ls, French", "-rw-r--r-- 1 user group 1234 22 janv. 2013 1 an.txt", "1 an.txt", false},
      {"GNU ls, Russian", "-rw-r--r-- 1 user group 1234 \xd1\x8f\xd0\xbd\xd0\xb2. 22 10:11 a.txt", "a.txt", false},
      {"GNU ls, Japanese", "-rw-r--r-- 1 user group 1234  3\xe6\x9c\x88 15 12:00 file.txt", "file.txt", false},
      {"GNU ls, Japanese", "drwxr-xr-x 2 user group 4096 12\xe6\x9c\x88  3\xe6\x97\xa5  2013 dir", "dir", true},
      {"GNU ls, Chinese", "-rw-r--r-- 1 user group 1234 11\xe6\x9c\x88 22 10:11 2014 a", "2014 a", false},
      {"GNU ls, Korean", "-rw-r--r-- 1 user group 1234  1\xec\x9b\x94 15 12:00 x 1.txt", "x 1.txt", false},
      {"GNU ls, ACL", "drwxrwxr-x+ 3 user group 4096 Jan 15 12:00 shared", "shared", true},
      {"GNU ls, SELinux", "drwxr-xr-x. 2 root root 6 Jan 15 12:00 etc", "etc", true},
      {"macOS", "drwxr-xr-x@ 5 user  staff  170 Jan 15 12:00 Photos 2020", "Photos 2020", true},
      {"macOS", "-rw-r--r--@ 1 user  staff  170 Jan 15 12:00 Read Me 2", "Read Me 2", false},
      {"BSD ls -T", "-rw-r--r--  1 user  wheel  1234 Jan 29 03:26:11 2013 log 1.txt", "log 1.txt", false},
      {"Solaris", "-rw-r--r--   1 root     other        531 Jan 29 03:26 README", "README", false},
      {"Solaris", "dr-xr-xr-x   2 root     other        512 Apr  8  1994 etc", "etc", true},
      {"Solaris device", "crw-rw-rw-   1 root     sys       11, 42 Jan 29 03:26 null", "null", false},
      {"Linux device", "brw-rw----   1 root     disk       8,   0 Jan 29 03:26 sda", "sda", false},
      {"fifo", "prw-r--r--   1 root     root          0 Jan 29 03:26 fifo 1", "fifo 1", false},
      {"socket", "srwxrwxrwx   1 root     root          0 Jan 29 03:26 sock", "sock", false},
      {"numeric month and day", "-rw-r--r-- 1 root other 531 09-26 2000 README 2", "README 2", false},
      {"numeric month and day", "-rw-r--r-- 1 root other 531 09-26 13:45 3 README", "3 README", false},
      {"no group", "-rw-r--r--   1 root        531 Jan 29 03:26 README 2", "README 2", false},
      {"no link count", "-rw-r--r-- root other 531 Jan 29 03:26 README", "README", false},
      {"numeric ids", "drwxr-xr-x   2 0        0            512 Jan 29 03:26 2",  "2", true},
      {"sizes in units", "-rw-r--r--   1 user group 1.5K Jan 29 03:26 small 1", "small 1", false},
      {"sizes in units", "-rw-r--r-- 1 root other  33.5k Oct 5 21:22 5 a", "5 a", false},
      {"year padded", "-rw-r--r--   1 user group 1234 Jan 29 2003  padded", "padded", false},
      {"blank first", " drwxr-xr-x   2 user group 4096 Jan 29 03:26 lead", "lead", true},
      {"trailing blank", "-rw-r--r--   1 user group 1234 Jan 29 03:26 trailing ", "trailing ", false},
      {"name like a date", "-rw-r--r--   1 jan  dec   1234 Jan 15 12:00 Jan 15 12:00", "Jan 15 12:00", false},
      {"arrow in a file", "-rw-r--r--   1 user group 1234 Jan 15 12:00 a -> b", "a -> b", false},
      {"NetWare", "d [R----F--] supervisor            512       Jan 16 18:53    login", "login", true},
      {"NetWare", "- [R----F--] rhesus             214059       Oct 20 15:27    cx 2.exe", "cx 2.exe", false},
      {"NetPresenz", "drwxrwxr-x               folder        2 May 10  1996 network", "network", true},
      {"NetPresenz", "-------r--         326  1391972  1392298 Nov 22  1995 MegaPhone.sit", "MegaPhone.sit", false},
  });
  // clang-format on
}

TEST(ListingNames, NtLayouts) {
  // clang-format off
  ExpectEntries({
      {"IIS", "03-01-04  12:00PM       <DIR>          pub", "pub", true},
      {"IIS", "04-08-14  03:09PM                  403 readme.txt", "readme.txt", false},
      {"IIS", "10-19-20  03:19PM       <DIR>          10 years and under", "10 years and under", true},
      {"IIS", "10-19-20  03:19PM                 1234 2 copies.txt", "2 copies.txt", false},
      {"IIS", "10-19-20  03:19PM                 1234  leading.txt", " leading.txt", false},
      {"IIS, four-digit years", "11-22-2013  10:11AM       <DIR>          dir", "dir", true},
      {"IIS, 24 hours", "2013-11-22  10:11       <DIR>          Program Files", "Program Files", true},
      {"IIS, 24 hours", "2013-11-22  22:11                 1234 a 1.txt", "a 1.txt", false},
      {"one blank", "04-08-14  03:09PM  <DIR> docs", "docs", true},
      {"one blank", "10-19-20  03:19PM <DIR> 10 years and under", "10 years and under", true},
      {"grouped size", "01-01-98  12:00AM            1,234,567 big file.iso", "big file.iso", false},
      {"short day half", "12-31-99  11:59p      <DIR>     name", "name", true},
      {"day half apart", "11-22-13  10:11 AM       <DIR>          dir 2", "dir 2", true},
      {"European date", "22.11.2013  10:11    <DIR>  Dokumente", "Dokumente", true},
      {"slashes, seconds", "2013/11/22  10:11:12          1234 file 3", "file 3", false},
      {"junction", "01-01-20  09:00AM    <JUNCTION>     Links", "Links", true},
  });
  // clang-format on
}

} // namespace
} // namespace qm
