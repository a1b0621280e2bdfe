// A large directory's columns, measured beside the user-interface thread, come out exactly as
// wide as the widest field of each column as the box's canvas measures it there.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/sizes.h"
#include "fileboxfixture.h"
#include "ftpworker/dirthread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace qm {
namespace {

class WidestColumnsTest : public test::BoxFixture, public testing::Test {
protected:
  test::ScriptedFtpServer server;
};

TEST_F(WidestColumnsTest, ALargeListingsColumnsTakeItsWidestFields) {
  // Names that kern, form ligatures ("office", "fi"), are not ASCII, or are long; owners and
  // sizes of every width; the widest of each column somewhere in the middle of the listing.
  const char *stems[] = {"office_", "AVATAR", "fine", "caf\xc3\xa9_", "To Wa", "x"};
  const char *owners[] = {"ftp      ftp", "root     wheel", "a        b", "Wolfgang Waffle"};
  std::string listing;
  char line[400];
  constexpr int kLines = 10000;
  for (int i = 0; i < kLines; ++i) {
    const std::string name = std::string(stems[i % 6]) + std::to_string(i * 7919 % kLines) +
                             (i == 6007 ? std::string(40, 'W') : "");
    std::snprintf(line, sizeof line, "-rw-r--r--    1 %-17s %12llu Mar %02d  20%02d %s\r\n",
                  owners[i % 4], (unsigned long long)(i == 4999 ? 987654321012ull : i * 37ull),
                  1 + i % 28, 10 + i % 15, name.c_str());
    listing += line;
  }
  server.SetListing(listing);
  box->SetHost(server.host());
  files->resize(800, 300);
  files->show();
  files->SetLongFormFiles(true);
  box->FTPThread()->SetSliceTime(std::chrono::microseconds(500)); // many slices
  ASSERT_TRUE(LoggedIn());
  ASSERT_EQ(files->Count(), kLines);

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

} // namespace
} // namespace qm
