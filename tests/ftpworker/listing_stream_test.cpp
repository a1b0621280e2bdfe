// The worker splits a listing while it arrives: however the transfer is cut into pieces, and
// however long it is, the box gets the lists the whole listing gives.
#include "fixtures/scriptedserver.h"
#include "support/boxfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qm {
namespace {

using Session = test::ScriptedFtpServer::Session;

std::vector<std::string> Texts(const TStringList *list) {
  std::vector<std::string> texts;
  for (int i = 0; list && i < list->Count(); ++i)
    texts.push_back(list->Strings(i));
  return texts;
}

struct PublishedLists {
  std::vector<std::string> dirNames, fileNames, fileDetails;
  bool operator==(const PublishedLists &) const = default;
};

class ListingStreamTest : public test::BoxFixture, public testing::Test {
protected:
  // LIST sends the listing in pieces of `piece` bytes, each its own send, with a pause between
  // them so that the client's reads see them apart.
  void SendInPieces(const std::string &listing, std::size_t piece) {
    server.On("LIST", [listing, piece](Session &session, const std::string &) {
      session.Send("150 Here comes the listing.\r\n");
      if (!session.AcceptData()) {
        session.Send("425 No data connection.\r\n");
        return;
      }
      for (std::size_t at = 0; at < listing.size(); at += piece) {
        session.SendData(listing.substr(at, piece));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      session.CloseData();
      session.Send("226 Listing sent.\r\n");
    });
  }
  PublishedLists Relisted(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    const int before = changes;
    box->LaunchBuildList();
    EXPECT_TRUE(test::PumpUntil([&] { return changes > before && Settled(); }, bound));
    EXPECT_FALSE(box->FTPThread()->ListingFailed());
    const TFTPDirThread &worker = *box->FTPThread();
    return {Texts(worker.DirNames()), Texts(worker.FileNames()), Texts(worker.FileDetails())};
  }

  test::ScriptedFtpServer server;
};

TEST_F(ListingStreamTest, PiecesCutAnywhereGiveTheListsOfTheWholeListing) {
  // CRLF and bare LF line ends, lines that are no entries, a link, names with blanks, lines
  // whose name column only the other lines tell, and a last line without a line end.
  const std::string ls = "-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00 ";
  const std::string listing =
      "total 12\r\n"
      "drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 pub\r\n" +
      ls + "a.txt\r\n" + ls + " spaced name.jpg\n" + "\r\n\n" +
      "lrwxrwxrwx   1 ftp      ftp             7 Mar 01 09:15 bin -> usr/bin\r\n" + ls +
      "b.cgi\r\n" + ls + "  tripled.txt\r\n" +
      "-rw-r--r--   1 ftp      ftp           512 Jan 15 2003  c.htm\r\n" +
      "drwxr-xr-x   2 ftp      ftp          4096 Mar 01 12:00 .hidden\r\n" + ls + "last";
  server.SetListing(listing);
  box->SetHost(server.host());
  ASSERT_TRUE(LoggedIn());
  server.Reply("CWD", "550 No such directory.\r\n"); // the link leads to a file
  const PublishedLists whole = Relisted();
  ASSERT_EQ(whole.dirNames, std::vector<std::string>{"pub"});
  // Three blanks read alone as padding; the other lines show them as part of the name.
  ASSERT_EQ(whole.fileNames, (std::vector<std::string>{"/pub", "a.txt", " spaced name.jpg", "bin",
                                                       "b.cgi", "  tripled.txt", "c.htm", "last"}));
  for (const std::size_t piece : {1, 2, 3, 7, 61}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
    SendInPieces(listing, piece);
    EXPECT_EQ(Relisted(), whole);
  }
}

TEST_F(ListingStreamTest, AListingOfAMillionLinesArrivesWhole) {
  constexpr int kLines = 1'000'000;
  std::string listing;
  listing.reserve(std::size_t(kLines) * 48);
  char line[64];
  for (int i = 0; i < kLines; ++i) {
    std::snprintf(line, sizeof line, "-rw-r--r-- 1 ftp ftp 0 Jan 01 12:00 f%07d\r\n", i);
    listing += line;
  }
  server.SetListing("");
  box->SetHost(server.host());
  ASSERT_TRUE(LoggedIn());
  server.SetListing(listing);
  // A generous bound: the sanitizers slow the split tenfold.
  const PublishedLists lists = Relisted(std::chrono::minutes(3));
  ASSERT_EQ(lists.fileNames.size(), std::size_t(kLines));
  EXPECT_EQ(lists.fileNames.front(), "f0000000");
  EXPECT_EQ(lists.fileNames.back(), "f0999999");
  EXPECT_EQ(lists.fileDetails.size(), std::size_t(kLines));
  EXPECT_TRUE(reports.empty());
}

// Entries of a few bytes each would cost many times the listing in memory: the listing fails
// with that said, and the session stays usable for the next one.
TEST_F(ListingStreamTest, AListingOfTinyEntriesFailsBeforeItTakesFiveTimesItsSize) {
  server.SetListing("");
  box->SetHost(server.host());
  ASSERT_TRUE(LoggedIn());
  std::string tiny;
  for (int i = 0; i < 300'000; ++i)
    tiny += "a b\r\n";
  server.SetListing(tiny);
  const int before = changes;
  box->LaunchBuildList();
  ASSERT_TRUE(test::PumpUntil([&] { return changes > before; }));
  EXPECT_TRUE(box->FTPThread()->ListingFailed());
  const TStringList &dirNames = *box->FTPThread()->DirNames();
  ASSERT_EQ(dirNames.Count(), 1);
  EXPECT_TRUE(dirNames.Strings(0).starts_with("FTP Error:: The listing would take more than 5 "
                                              "times its"))
      << dirNames.Strings(0);
  server.SetListing("-rw-r--r--   1 ftp      ftp           512 Jan 15 12:00 a.txt\r\n");
  EXPECT_EQ(Relisted().fileNames, std::vector<std::string>{"a.txt"});
}

} // namespace
} // namespace qm
