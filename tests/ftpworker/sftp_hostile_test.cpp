// The directory box over SFTP against a hostile peer behind sshd (sftp_peer.py breaks one reply
// of a walk or a listing): the box reports the failure, never crashes or hangs, and the next
// update, with the server sane again, logs in again and shows the directory.
#include "support/boxlines.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class SFTPHostileBoxTest : public test::SFTPBoxFixture, public testing::Test {
protected:
  SFTPHostileBoxTest() : SFTPBoxFixture(test::SshSubsystem::ScriptedPeer) {}
  void SetUp() override {
    server.MakeDir("pub");
    server.WriteFile("pub/inside.txt");
    server.WriteFile("top.txt");
    box->OnLastFailure = [this](const std::string &text) { failures.push_back(text); };
    ASSERT_TRUE(LoggedIn());
  }

  std::vector<std::string> failures;
};

TEST_F(SFTPHostileBoxTest, ABrokenReplyIsReportedAndTheNextUpdateShowsTheDirectoryAgain) {
  struct Case {
    const char *scenario; // as sftp_peer.py reads it, for the way into /pub
    const char *failure;  // a part of the failure the box reports
    bool listed;          // whether the walk got as far as the listing
  };
  const Case cases[] = {
      {"REALPATH huge-count", "the server resolved it to \"one\"", false},
      {"STAT wrong-type", "Cannot change to", false},
      {"OPENDIR wrong-id", "Cannot list", true},
      {"READDIR huge-count", "Cannot list", true},
      {"READDIR endless", "the server lists inside.txt twice", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    server.SetPeerScenario(c.scenario);
    failures.clear();
    ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/")); }));
    ASSERT_EQ(failures.size(), 1u) << testing::PrintToString(failures);
    EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    EXPECT_FALSE(box->FTPThread()->Connected());
    // A failed listing shows its failure in the file box, as over FTP; a failed walk leaves the
    // lines of where the box was.
    const std::vector<std::string> lines = test::Lines(*files);
    ASSERT_EQ(lines.size(), c.listed ? 1u : 2u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0].starts_with("/FTP Error:: Cannot list "), c.listed) << lines[0];

    server.SetPeerScenario("");
    ASSERT_TRUE(Published([&] { box->Update(); }));
    EXPECT_TRUE(box->FTPThread()->Connected());
    EXPECT_EQ(CurrentPath(), Home());
    EXPECT_EQ(test::Lines(*files), (std::vector<std::string>{"/pub", "top.txt"}));
  }
  EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

TEST_F(SFTPHostileBoxTest, NamesThatAreNotPlainNamesNeverReachTheBoxes) {
  // The peer lists "a/b", "x\0y", "..", ".", "", "../up" and "good.txt", each a directory.
  server.SetPeerScenario("READDIR odd-names");
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/")); }));
  // libssh ends a name at NUL: "x\0y" comes as "x".
  EXPECT_EQ(test::Lines(*files), (std::vector<std::string>{"/good.txt", "/x"}));
  EXPECT_TRUE(box->FTPThread()->Connected());
}

} // namespace
} // namespace qm
