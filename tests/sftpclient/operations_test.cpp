// The SFTP session's working directory, listings and file operations against OpenSSH's sshd.
#include "fixtures/shapeddates.h"
#include "fixtures/sshlogin.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "sftpclient/sftpsession.h"

#include <gtest/gtest.h>
#include <libssh/sftp.h>

#include <pwd.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace qm {
namespace {

class SFTPOperationsTest : public testing::Test {
protected:
  void SetUp() override {
    test::PrepareKeyLogin(session, server, knownHosts);
    session.SetTraceEnabled(true);
  }

  std::string Root() const { return std::filesystem::canonical(server.root()).string(); }

  std::map<std::string, TSFTPEntry> Listing(const std::string &path) {
    std::map<std::string, TSFTPEntry> entries;
    session.List(path, [&](TSFTPEntry &&entry) {
      EXPECT_EQ(entries.count(entry.Name), 0u) << entry.Name;
      entries[entry.Name] = std::move(entry);
    });
    return entries;
  }

  // The refusal's kind and status code, or -1 when the call did not fail.
  template <typename Call> int RefusalCode(Call call) {
    try {
      call();
    } catch (const EFTPReplyError &error) {
      EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::ServerRefused) << error.what();
      return error.Code();
    }
    return -1;
  }

  test::SshServer server;
  test::TempDir home{"qm-sftphome"};
  const std::string knownHosts = home.path() + "/known_hosts";
  TSFTPSession session;
};

TEST_F(SFTPOperationsTest, TheWorkingDirectoryIsResolvedOnTheServerAndOnlyADirectoryIsEntered) {
  server.MakeDir("pub/deep");
  server.WriteFile("pub/file.txt", "x");
  std::filesystem::create_directory_symlink("pub/deep", server.root() + "/deeplink");
  session.Connect();
  EXPECT_EQ(session.RetrieveCurrentDir(), Root());
  session.ChangeDir("pub");
  EXPECT_EQ(session.RetrieveCurrentDir(), Root() + "/pub");
  session.ChangeDir("deep");
  session.ChangeDirUp();
  EXPECT_EQ(session.RetrieveCurrentDir(), Root() + "/pub");
  // A linked directory is entered where it leads.
  session.ChangeDir(Root() + "/deeplink");
  EXPECT_EQ(session.RetrieveCurrentDir(), Root() + "/pub/deep");
  session.ChangeDir("..");
  EXPECT_EQ(RefusalCode([&] { session.ChangeDir("file.txt"); }), SSH_FX_FAILURE);
  EXPECT_EQ(RefusalCode([&] { session.ChangeDir("missing"); }), SSH_FX_NO_SUCH_FILE);
  EXPECT_EQ(session.RetrieveCurrentDir(), Root() + "/pub");
  const std::vector<std::string> trace = session.Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "> REALPATH " + Root() + "/pub/file.txt"),
            trace.end());
  EXPECT_TRUE(session.Connected());
}

TEST_F(SFTPOperationsTest, AListingGivesEachEntrysOwnNameAndAttributesAndWhereLinksLead) {
  const std::string blanks = "  two  blanks ";
  const std::string accented = "\xc3\x9c"
                               "ber \xc3\xa9t\xc3\xa9.txt";
  const std::string invalid = "bad\xff\xfe.bin";
  server.MakeDir("dir with blank");
  server.WriteFile(blanks, "12345");
  server.WriteFile(accented, "");
  server.WriteFile(invalid, std::string(70000, 'z'));
  std::filesystem::create_symlink(accented, server.root() + "/to file");
  std::filesystem::create_symlink("dir with blank", server.root() + "/to dir");
  std::filesystem::create_symlink("nowhere", server.root() + "/dangling");
  const std::vector<std::string> named = {blanks,   accented,   invalid,         "to file",
                                          "to dir", "dangling", "dir with blank"};
  server.GiveShapedDates(named);
  const std::vector<std::chrono::system_clock::time_point> dates = test::ShapedDates();
  session.Connect();
  const std::map<std::string, TSFTPEntry> entries = Listing("");
  ASSERT_EQ(entries.size(), named.size());

  struct Expected {
    std::string Name;
    TSFTPEntryType Type;
    std::int64_t Size;
    std::string Target;
    TSFTPEntryType TargetType;
  };
  const Expected expected[] = {
      {blanks, TSFTPEntryType::File, 5, "", TSFTPEntryType::Other},
      {accented, TSFTPEntryType::File, 0, "", TSFTPEntryType::Other},
      {invalid, TSFTPEntryType::File, 70000, "", TSFTPEntryType::Other},
      {"to file", TSFTPEntryType::Link, -2, accented, TSFTPEntryType::File},
      {"to dir", TSFTPEntryType::Link, -2, "dir with blank", TSFTPEntryType::Directory},
      {"dangling", TSFTPEntryType::Link, -2, "nowhere", TSFTPEntryType::Other},
      {"dir with blank", TSFTPEntryType::Directory, -2, "", TSFTPEntryType::Other},
  };
  const uid_t uid = ::getpwnam(server.user().c_str())->pw_uid;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected &e = expected[i];
    SCOPED_TRACE(e.Name);
    ASSERT_EQ(entries.count(e.Name), 1u);
    const TSFTPEntry &entry = entries.at(e.Name);
    EXPECT_EQ(entry.Type, e.Type);
    if (e.Size != -2) {
      EXPECT_EQ(entry.Size, e.Size);
    }
    EXPECT_EQ(entry.LinkTarget, e.Target);
    EXPECT_EQ(entry.LinkTargetType, e.TargetType);
    EXPECT_EQ(entry.ModificationTime, std::chrono::duration_cast<std::chrono::seconds>(
                                          dates[i % dates.size()].time_since_epoch())
                                          .count());
    if (e.Type != TSFTPEntryType::Link) { // the fixture's links stay root's
      EXPECT_EQ(entry.Uid, uid);
    }
    EXPECT_EQ(entry.Permissions & S_IFMT, e.Type == TSFTPEntryType::Link   ? S_IFLNK
                                          : e.Type == TSFTPEntryType::File ? S_IFREG
                                                                           : S_IFDIR);
  }
  const std::vector<std::string> trace = session.Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "> OPENDIR " + Root()), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "< 7 entries"), trace.end());
}

TEST_F(SFTPOperationsTest, ALargeDirectoryIsListedWhole) {
  constexpr int kFiles = 3000;
  server.MakeDir("many");
  for (int i = 0; i < kFiles; ++i)
    server.WriteFile("many/f" + std::to_string(i), "");
  session.Connect();
  int count = 0;
  session.List("many", [&](TSFTPEntry &&) { ++count; });
  EXPECT_EQ(count, kFiles);
}

TEST_F(SFTPOperationsTest, EveryOperationActsOrIsRefusedWithTheServersStatus) {
  server.MakeDir("full");
  server.WriteFile("full/inside", "1");
  server.MakeDir("empty");
  server.WriteFile("file", "abc");
  server.WriteFile("other", "defg");
  std::filesystem::create_symlink("nowhere", server.root() + "/dangling");
  server.GiveShapedDates({"file"});
  session.Connect();

  EXPECT_EQ(session.Size("file"), 3);
  EXPECT_EQ(RefusalCode([&] { session.Size("empty"); }), SSH_FX_FAILURE);
  EXPECT_EQ(RefusalCode([&] { session.Size("missing"); }), SSH_FX_NO_SUCH_FILE);
  const std::time_t when = std::chrono::system_clock::to_time_t(test::ShapedDates()[0]);
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  EXPECT_EQ(session.ModificationTime("file"), text);
  EXPECT_TRUE(session.Exists("file"));
  EXPECT_TRUE(session.Exists("dangling"));
  EXPECT_FALSE(session.Exists("missing"));

  session.MakeDir("made");
  EXPECT_TRUE(server.Exists("made"));
  EXPECT_EQ(RefusalCode([&] { session.MakeDir("made"); }), SSH_FX_FILE_ALREADY_EXISTS);
  session.RemoveDir("empty");
  EXPECT_FALSE(server.Exists("empty"));
  EXPECT_EQ(RefusalCode([&] { session.RemoveDir("full"); }), SSH_FX_FAILURE);
  EXPECT_TRUE(server.Exists("full/inside"));
  session.Delete("full/inside");
  EXPECT_FALSE(server.Exists("full/inside"));
  EXPECT_EQ(RefusalCode([&] { session.Delete("missing"); }), SSH_FX_NO_SUCH_FILE);

  session.ClearTrace();
  EXPECT_EQ(RefusalCode([&] { session.Rename("file", "other"); }), SSH_FX_FAILURE);
  EXPECT_EQ(server.ReadFile("file"), "abc");
  EXPECT_EQ(server.ReadFile("other"), "defg");
  for (const std::string &line : session.Trace())
    EXPECT_NE(line.rfind("> RENAME", 0), 0u) << line;
  session.Rename("file", "full/moved");
  EXPECT_EQ(server.ReadFile("full/moved"), "abc");
  EXPECT_FALSE(server.Exists("file"));

  EXPECT_THROW(session.Delete(std::string("a\0b", 3)), EFTPError);
  EXPECT_TRUE(session.Connected());
}

TEST_F(SFTPOperationsTest, OperationsNeedALogin) {
  EXPECT_THROW(session.RetrieveCurrentDir(), EFTPSocketError);
  EXPECT_THROW(session.List("", [](TSFTPEntry &&) {}), EFTPSocketError);
  session.Connect();
  session.Disconnect();
  EXPECT_THROW(session.Size("x"), EFTPSocketError);
}

} // namespace
} // namespace qm
