// A large directory's columns, measured beside the user-interface thread, come out exactly as
// wide as the widest field of each column as the box's canvas measures it there, from an FTP
// listing and over SFTP.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/sizes.h"
#include "fileboxfixture.h"
#include "ftpworker/dirthread.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace qm {
namespace {

constexpr int kEntries = 10000;

// Names that kern, form ligatures ("office", "fi"), are not ASCII, or are long; sizes of every
// width; the widest of each somewhere in the middle of the directory.
struct LargeEntry {
  std::string name;
  unsigned long long size;
};
std::vector<LargeEntry> LargeDirectory() {
  const char *stems[] = {"office_", "AVATAR", "fine", "caf\xc3\xa9_", "To Wa", "x"};
  std::vector<LargeEntry> entries;
  for (int i = 0; i < kEntries; ++i)
    entries.push_back({std::string(stems[i % 6]) + std::to_string(i * 7919 % kEntries) +
                           (i == 6007 ? std::string(40, 'W') : ""),
                       i == 4999 ? 987654321012ull : i * 37ull});
  return entries;
}

// The box logged in on the server of Fixture (a BoxFixture), its large directory in view.
template <typename Fixture> class WidestColumns : public Fixture, public testing::Test {
protected:
  using Fixture::box;
  using Fixture::files;

  // Logs in, the box in details mode and its worker handing the listing over in many slices.
  void ShowInDetails() {
    files->resize(800, 300);
    files->show();
    files->SetLongFormFiles(true);
    box->FTPThread()->SetSliceTime(std::chrono::microseconds(500));
    ASSERT_TRUE(this->LoggedIn());
    ASSERT_EQ(files->Count(), kEntries);
  }

  void ExpectEachColumnAsWideAsItsWidestField() {
    const TCanvas canvas(files->Font());
    std::vector<int> widest;
    for (int row = 0; row < files->Count(); ++row) {
      std::vector<std::string> fields = test::Fields(files->Strings(row));
      fields[1] = ReadableSize(fields[1]);
      widest.resize(std::max(widest.size(), fields.size()), 0);
      for (std::size_t k = 0; k < fields.size(); ++k)
        widest[k] = std::max(widest[k], canvas.TextWidth(fields[k]) + 10);
    }
    ASSERT_EQ(widest.size(), 5u);
    for (std::size_t k = 0; k < widest.size(); ++k)
      EXPECT_EQ(files->Tab(int(k) + 2), widest[k]) << "field " << k + 1;
    // A reread at once, measured here, lays them out the same.
    std::vector<int> staged;
    for (int entry = 1; entry <= 6; ++entry)
      staged.push_back(files->Tab(entry));
    files->ReadFileNames();
    for (int entry = 1; entry <= 6; ++entry)
      EXPECT_EQ(files->Tab(entry), staged[std::size_t(entry - 1)]) << entry;
  }
};

struct ScriptedBox : test::BoxFixture {
  test::ScriptedFtpServer server;
};
using WidestFTPColumnsTest = WidestColumns<ScriptedBox>;

TEST_F(WidestFTPColumnsTest, ALargeListingsColumnsTakeItsWidestFields) {
  // Owners of every width too.
  const char *owners[] = {"ftp      ftp", "root     wheel", "a        b", "Wolfgang Waffle"};
  const std::vector<LargeEntry> entries = LargeDirectory();
  std::string listing;
  char line[400];
  for (int i = 0; i < kEntries; ++i) {
    std::snprintf(line, sizeof line, "-rw-r--r--    1 %-17s %12llu Mar %02d  20%02d %s\r\n",
                  owners[i % 4], entries[std::size_t(i)].size, 1 + i % 28, 10 + i % 15,
                  entries[std::size_t(i)].name.c_str());
    listing += line;
  }
  server.SetListing(listing);
  box->SetHost(server.host());
  ShowInDetails();
  ExpectEachColumnAsWideAsItsWidestField();
}

using WidestSFTPColumnsTest = WidestColumns<test::SFTPBoxFixture>;

TEST_F(WidestSFTPColumnsTest, ALargeDirectorysColumnsTakeItsWidestFields) {
  const std::vector<LargeEntry> entries = LargeDirectory();
  std::vector<std::string> names;
  for (const LargeEntry &entry : entries) {
    server.WriteFile(entry.name);
    std::filesystem::resize_file(server.root() + "/" + entry.name, entry.size); // sparse
    names.push_back(entry.name);
  }
  server.GiveShapedDates(names);
  ShowInDetails();
  ExpectEachColumnAsWideAsItsWidestField();
}

} // namespace
} // namespace qm
