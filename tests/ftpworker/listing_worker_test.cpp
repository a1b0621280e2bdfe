// The worker's listing as the boxes see it: after a failed LIST, and against real servers.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "serverbox.h"
#include "support/pump.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace qm {
namespace {

using test::PumpUntil;

std::vector<std::string> Split(const std::string &line, char separator) {
  std::vector<std::string> fields(1);
  for (char c : line)
    if (c == separator)
      fields.emplace_back();
    else
      fields.back() += c;
  return fields;
}

// "Mar  5  2024" or "Mar 15 10:11": a month, a day padded to two, then a year or a time.
bool IsUnixDate(const std::string &text) {
  const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
  if (text.size() != 12 || text[0] < 'A' || text[0] > 'Z' || text[1] < 'a' || text[1] > 'z' ||
      text[2] < 'a' || text[2] > 'z' || text[3] != ' ' || !(text[4] == ' ' || digit(4)) ||
      !digit(5) || text[6] != ' ')
    return false;
  const bool year = text[7] == ' ' && digit(8) && digit(9) && digit(10) && digit(11);
  const bool time = digit(7) && digit(8) && text[9] == ':' && digit(10) && digit(11);
  return year || time;
}

std::string Trimmed(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? ""
                                    : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class ListingBoxTest : public ::testing::Test {
protected:
  ListingBoxTest() {
    box = new TINetDirBx(&form);
    files = new TINetFileBx(&form);
    box->SetNetFileList(files);
    box->OnReportFTPErrors = [this](const std::string &text) { reports.push_back(text); };
    box->OnChange = [this](TObject *) { ++changes; };
    worker = box->FTPThread();
  }
  // Runs an action and waits for the publication that ends the request it queues.
  bool Published(const std::function<void()> &action) {
    const int before = changes;
    action();
    return PumpUntil([&] { return changes > before && worker->PendingCount() == 0; });
  }

  TComponent form;
  TINetDirBx *box = nullptr;
  TINetFileBx *files = nullptr;
  TFTPDirThread *worker = nullptr;
  std::vector<std::string> reports;
  int changes = 0;
};

TEST_F(ListingBoxTest, FailedListingShowsItsErrorAsTheOnlyDirectory) {
  box->LaunchChangeServer(TFTPServerRecord{}); // no host: links the worker, queues nothing
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); })); // the client is not connected
  const TStringList &dirNames = *worker->DirNames();
  ASSERT_EQ(dirNames.Count(), 1);
  const std::string error = dirNames.Strings(0);
  EXPECT_EQ(error.rfind("FTP Error:: ", 0), 0u);
  EXPECT_GT(error.size(), std::string("FTP Error:: ").size());
  const TStringList &fileNames = *box->ListOfCurrentFilesInDir();
  ASSERT_EQ(fileNames.Count(), 1);
  EXPECT_EQ(fileNames.Strings(0), "/" + error);
  EXPECT_EQ(fileNames.Objects(0), box->ClosedFolderBMP.get());
  EXPECT_EQ(box->ExtendedFileList()->Count(), 0);
  EXPECT_TRUE(box->UnixDirStructure());
  EXPECT_EQ(UnixNameColumn.load(), 54);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(reports.empty()); // the error is shown, not reported
  EXPECT_NE(files->IndexOf("/" + error), -1);
}

TEST_F(ListingBoxTest, BoxDetailsFollowTheWorkersStyleAndTheSharedColumn) {
  // A worker that never ran has no client: listing does nothing.
  worker->ReadFtpDirectoryNames();
  EXPECT_EQ(worker->FileNames(), nullptr);
  EXPECT_EQ(changes, 0);

  const std::string unixLine = "-rw-r--r--   1 ftp      ftp           512 Jan 15  1998 a.txt";
  UnixNameColumn = 55;
  EXPECT_EQ(box->ReconstructFileDetails("a.txt", unixLine),
            "a.txt\t        512 \tJan 15  1998\t-rw-r--r-- \t ftp      ftp   ");
  UnixNameColumn = 56; // written by another box's listing: the cuts still split no column
  EXPECT_EQ(box->ReconstructFileDetails("a.txt", unixLine),
            "a.txt\t       512 \tJan 15  1998 \t-rw-r--r-- \t ftp      ftp    ");

  const std::string ntLine = "03-01-04  12:00PM       <DIR>          pub";
  EXPECT_EQ(worker->ExtractShortNetFileName(ntLine), "pub");
  EXPECT_FALSE(box->UnixDirStructure());
  EXPECT_EQ(box->ReconstructFileDetails("pub", ntLine),
            "/pub\t          \t03-01-04  12:00PM       <DIR> ");
}

using test::ServerKind;

class ListingServerTest : public ListingBoxTest, public ::testing::WithParamInterface<ServerKind> {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, GetParam());
    ASSERT_TRUE(server);
  }

  std::unique_ptr<test::RealFtpServer> server;
};

// What the servers list here: names with blanks and type texts, a hidden file, and a size wide
// enough to push the name column to the right.
TEST_P(ListingServerTest, EntriesGlyphsAndDetailColumnsOfARealListing) {
  server->MakeDir("sub dir");
  server->MakeDir("docs.txt");
  server->WriteFile("my file.txt", "hello");
  server->WriteFile("photo.JPG", "jpeg");
  server->WriteFile("run.cgi", "#!");
  server->WriteFile(".hidden", "x");
  server->WriteFile("huge.bin");
  std::filesystem::resize_file(server->root() + "/huge.bin", 12345678901); // sparse
  server->GiveShapedDates(
      {"my file.txt", "photo.JPG", "run.cgi", ".hidden", "huge.bin", "docs.txt", "sub dir"});
  const std::map<std::string, std::pair<std::string, TBitmap *>> expectedFiles = {
      {"my file.txt", {"5", box->TextBMP.get()}},
      {"photo.JPG", {"4", box->PictureBMP.get()}},
      {"run.cgi", {"2", box->ExeBMP.get()}},
      {"huge.bin", {"12345678901", box->UnknownBMP.get()}},
  };

  ASSERT_TRUE(Published([&] { box->Update(); }));
  ASSERT_TRUE(worker->Connected()) << (reports.empty() ? "" : reports.front());
  EXPECT_TRUE(box->UnixDirStructure());
  const TStringList &dirNames = *worker->DirNames();
  ASSERT_EQ(dirNames.Count(), 2);
  EXPECT_EQ(std::set<std::string>({dirNames.Strings(0), dirNames.Strings(1)}),
            (std::set<std::string>{"sub dir", "docs.txt"}));

  // Name mode: the two directories first, then the files with their glyphs.
  const TStringList &names = *box->ListOfCurrentFilesInDir();
  ASSERT_EQ(names.Count(), 6);
  EXPECT_EQ(names.Strings(0), "/" + dirNames.Strings(0));
  EXPECT_EQ(names.Strings(1), "/" + dirNames.Strings(1));
  for (int i = 2; i < names.Count(); ++i) {
    SCOPED_TRACE(names.Strings(i));
    const auto file = expectedFiles.find(names.Strings(i));
    ASSERT_NE(file, expectedFiles.end());
    EXPECT_EQ(names.Objects(i), file->second.second);
  }

  // Details mode: five columns cut at each line's own name column.
  const TStringList &details = *box->ExtendedFileList();
  ASSERT_EQ(details.Count(), 6);
  std::set<bool> timeShapes; // a time of day, or a year
  for (int i = 0; i < details.Count(); ++i) {
    SCOPED_TRACE(details.Strings(i));
    const std::vector<std::string> fields = Split(details.Strings(i), '\t');
    ASSERT_EQ(fields.size(), 5u);
    ASSERT_TRUE(IsUnixDate(fields[2]));
    timeShapes.insert(fields[2][9] == ':');
    ASSERT_EQ(fields[3].size(), 11u);
    const bool directory = fields[0].front() == '/';
    EXPECT_EQ(fields[3].front(), directory ? 'd' : '-');
    EXPECT_EQ(fields[3].back(), ' ');
    if (directory) {
      EXPECT_NE(dirNames.IndexOf(fields[0].substr(1)), -1);
      EXPECT_EQ(details.Objects(i), box->ClosedFolderBMP.get());
    } else {
      const auto file = expectedFiles.find(fields[0]);
      ASSERT_NE(file, expectedFiles.end());
      EXPECT_EQ(Trimmed(fields[1]), file->second.first);
      EXPECT_EQ(details.Objects(i), file->second.second);
    }
  }
  EXPECT_EQ(timeShapes, (std::set<bool>{false, true}));
  EXPECT_TRUE(reports.empty());
}

// Names with digits and blanks, a leading blank, and links: each comes back as the server
// spells it, so that what the box sends for it names the entry.
TEST_P(ListingServerTest, NamesComeBackAsTheServerSpellsThem) {
  server->MakeDir("2014 Invoices");
  server->MakeDir("real dir");
  server->WriteFile("release 2 notes.txt", "x");
  server->WriteFile("10 years and under", "x");
  server->WriteFile(" leading.txt", "x");
  std::filesystem::create_directory_symlink("real dir", server->root() + "/dirlink");
  std::filesystem::create_symlink("release 2 notes.txt", server->root() + "/filelink");

  ASSERT_TRUE(Published([&] { box->Update(); }));
  ASSERT_TRUE(worker->Connected()) << (reports.empty() ? "" : reports.front());
  const TStringList &dirNames = *worker->DirNames();
  EXPECT_EQ(std::set<std::string>({dirNames.Strings(0), dirNames.Strings(1)}),
            (std::set<std::string>{"2014 Invoices", "real dir"}));
  std::set<std::string> fileNames;
  for (int i = dirNames.Count(); i < box->ListOfCurrentFilesInDir()->Count(); ++i)
    fileNames.insert(box->ListOfCurrentFilesInDir()->Strings(i));
  // A link is listed as a link, whatever it points to: named before its arrow, shown as a file.
  EXPECT_EQ(fileNames, (std::set<std::string>{"release 2 notes.txt", "10 years and under",
                                              " leading.txt", "dirlink", "filelink"}));
  const TStringList &details = *box->ExtendedFileList();
  for (int i = 0; i < details.Count(); ++i) {
    SCOPED_TRACE(details.Strings(i));
    const std::vector<std::string> fields = Split(details.Strings(i), '\t');
    const bool link = fields[3].front() == 'l';
    ASSERT_EQ(fields.size(), link ? 6u : 5u);
    if (link) {
      EXPECT_TRUE(fields[5] == "-> real dir" || fields[5] == "-> release 2 notes.txt");
    }
    // The owner column holds the owner and the group, never the link count.
    std::istringstream owners(fields[4]);
    std::vector<std::string> words{std::istream_iterator<std::string>(owners), {}};
    EXPECT_EQ(words.size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothServers, ListingServerTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
