// The worker over SFTP against OpenSSH's sshd, seen through the directory box as a host sees
// it: the login and its host key, the walk, the listing with its links and names, the file
// operations and the queries. The scenarios are those the FTP servers run (walk_test.cpp,
// links_test.cpp, fileoperations_test.cpp, queries_test.cpp), with the SFTP requests asserted
// where those assert FTP commands.
#include "dirtree/dirrecobj.h"
#include "filebox/netfiledrag.h"
#include "platform/debug.h"
#include "platform/strings.h"
#include "support/boxlines.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::DoubleClickLine;
using test::Lines;
using test::PumpUntil;

// Matches whole lines only, so the direction mark counts: lines from Trace() are asked for with
// their "> ", "< " or "* ", those from Ops() without it.
bool Holds(const std::vector<std::string> &lines, const std::string &line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class SFTPWalkTest : public test::SFTPBoxFixture, public testing::Test {
protected:
  // Runs before the test body logs in, so the first listing already finds this tree.
  void SetUp() override {
    // Parents stand before their children, so each directory is made inside one that exists.
    for (const char *dir : {"pub", "pub/linux", "pub/linux/kernel", "pub/docs", "incoming"})
      server.MakeDir(dir);
    server.WriteFile("README.txt", "hello");
    server.WriteFile("pub/notes.txt", "notes");
  }
  // A copy of the whole trace from the first login on. Ops(mark) is the way to look at one action
  // alone.
  std::vector<std::string> Trace() const { return box->FTPThread()->Trace(); }
};

// Compares the complete list of requests from the start of the trace, so one request too many
// fails as surely as a missing one.
TEST_F(SFTPWalkTest, TheLoginChecksTheHostKeyResolvesTheStartAndListsIt) {
  ASSERT_TRUE(LoggedIn());
  const std::vector<std::string> trace = Trace();
  // The last word tells how the key passed: "known" means it was found on record. A key accepted
  // through the settings is traced as "accepted once" or "accepted always" instead.
  EXPECT_TRUE(Holds(trace, "* host key " + server.HostKeyType() + " " +
                               server.HostKeyFingerprint() + " known"));
  // The key login is preceded by "AUTH none", the request by which an SSH client learns which
  // methods the server takes. Its refusal is part of a normal login.
  EXPECT_TRUE(Holds(trace, "> AUTH publickey " + server.UserKeyFile()));
  // The start is where the server put the session, and the listing its entries'.
  EXPECT_EQ(Ops(0), (Commands{"AUTH none", "AUTH publickey " + server.UserKeyFile(), "SFTP start",
                              "REALPATH .", "OPENDIR /"}));
  EXPECT_EQ(box->Server().HomeDir, Home());
  EXPECT_EQ(CurrentPath(), Home());
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{RootLine(), "incoming", "pub"}));
  // The file box lists the directories too, marked by a leading '/' and ahead of the files, while
  // the directory box shows the same names bare.
  EXPECT_EQ(Lines(*files), (std::vector<std::string>{"/incoming", "/pub", "README.txt"}));
  EXPECT_EQ(box->FTPThread()->Settings().Protocol, TRemoteProtocol::SFTP);
  // No TLS setting is made in this test: over SFTP the encryption comes from SSH itself.
  EXPECT_TRUE(box->Security().Encrypted());
  // The same details again: a listing, no new login.
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_EQ(Ops(mark), (Commands{"OPENDIR /"}));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPWalkTest, EachWalkStepsOneDirectoryAtATimeAndListsWhereItEnds) {
  for (const char *dir : {"a", "a/b", "a/b/c", "a/c", "public"})
    server.MakeDir(dir);
  // One walk from a directory to a target. The ops are the exact requests of that walk, without
  // those that led to its starting point.
  struct Case {
    const char *from;
    const char *target;
    Commands ops;
    const char *endsIn;
  };
  // A step down or up costs one REALPATH to resolve the path and one STAT to check the result.
  // From "/" to "/a/b/" that is two steps, so four requests, and then a single OPENDIR where the
  // walk ends. Going up, the REALPATH names the current directory with "/.." added and the STAT
  // takes the answer: "/a/b/c/.." resolves to "/a/b".
  const Case cases[] = {
      {"/",
       "/a/b/",
       {"REALPATH /a", "STAT /a", "REALPATH /a/b", "STAT /a/b", "OPENDIR /a/b"},
       "/a/b"},
      // Without a trailing separator the walk ends in the directory that holds the target.
      {"/", "/a/b", {"REALPATH /a", "STAT /a", "OPENDIR /a"}, "/a"},
      {"/a/b/c/",
       "/a",
       {"REALPATH /a/b/c/..", "STAT /a/b", "REALPATH /a/b/..", "STAT /a", "OPENDIR /a"},
       "/a"},
      {"/a/b/", "/a/c", {"REALPATH /a/b/..", "STAT /a", "OPENDIR /a"}, "/a"},
      // '/pub' begins '/public' as text only: up, then down into 'public'.
      {"/pub/",
       "/public/",
       {"REALPATH /pub/..", "STAT /", "REALPATH /public", "STAT /public", "OPENDIR /public"},
       "/public"},
      {"/pub/", "/pub/", {"OPENDIR /pub"}, "/pub"},
  };
  ASSERT_TRUE(LoggedIn());
  // Kept as an address, to tell after each walk whether the tree is still the one the login built.
  const TDirRecObj *startNode = box->FTPThread()->RootDir();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to '" + c.target + "'");
    // The starting points end in '/', so this walk ends in the directory itself. The mark is taken
    // after it, which keeps its requests out of the comparison.
    ASSERT_TRUE(Published([&] { box->SetDirectory(At(c.from)); }));
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { box->SetDirectory(At(c.target)); }));
    EXPECT_EQ(Ops(mark), c.ops);
    EXPECT_EQ(CurrentPath(), At(c.endsIn));
    // The same node, not merely the same path: a walk that succeeds moves within the tree and does
    // not replace it.
    EXPECT_EQ(box->FTPThread()->RootDir(), startNode);
  }
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPWalkTest, WalkDownAndUpShowsThePathBelowTheStart) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/linux/kernel/")); }));
  EXPECT_EQ(CurrentPath(), At("/pub/linux/kernel"));
  // The box leaves out the part of the path above the start, which CurrentPath() on the line
  // before still has.
  EXPECT_EQ(box->GetDirectory(), "/pub/linux/kernel");
  // Below the start the first line is the host with "::", followed by one line for each level.
  // kernel has no subdirectories, so nothing comes after it.
  EXPECT_EQ(Lines(*box),
            (std::vector<std::string>{server.host() + "::", "pub", "linux", "kernel"}));
  // Two levels up and none down: without a trailing separator "/pub/docs" ends in /pub, where
  // notes.txt lies.
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/docs")); }));
  EXPECT_EQ(CurrentPath(), At("/pub"));
  EXPECT_NE(files->IndexOf("notes.txt"), -1);
  // The root line: one level up, by double click.
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, 0); }));
  EXPECT_EQ(CurrentPath(), Home());
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPWalkTest, ADragOfADirectoryOrAFileNamesTheServerBySftp) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/")); }));
  // The caller owns the drag object, so a unique_ptr takes it at once.
  std::unique_ptr<TNetFileDrag> dir(box->GetDragObject());
  ASSERT_TRUE(dir);
  const std::string prefix = "sftp://" + server.user() + "@" + server.host();
  // The URL carries the full path on the server, not the path below the start, and names the user
  // but no password. A directory ends in '/', the file further down does not.
  EXPECT_EQ(dir->Urls(), std::vector<std::string>{prefix + At("/pub") + "/"});
  // The file drag is made for the selected line, so the selection has to come first.
  files->SetItemIndex(files->IndexOf("notes.txt"));
  std::unique_ptr<TNetFileDrag> file(files->GetDragObject());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Urls(), std::vector<std::string>{prefix + At("/pub/notes.txt")});
}

TEST_F(SFTPWalkTest, CreatingMakesEachMissingDirectoryOnTheWay) {
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  // Of this path only "incoming" exists, so x and y both have to be made, x first. The trailing
  // separator makes the walk end in y.
  ASSERT_TRUE(Published([&] { box->LaunchSetMakeDirectory(At("/incoming/x/y/"), true); }));
  EXPECT_TRUE(server.Exists("incoming/x/y"));
  EXPECT_EQ(CurrentPath(), At("/incoming/x/y"));
  const Commands ops = Ops(mark);
  // Only the two MKDIR requests are looked for; the probes around them are left open. The list is
  // printed if one is missing.
  EXPECT_TRUE(Holds(ops, "MKDIR /incoming/x")) << testing::PrintToString(ops);
  EXPECT_TRUE(Holds(ops, "MKDIR /incoming/x/y"));
  // Without a trailing separator "new" is made but not entered: the walk stays in y, whose listing
  // must now show it.
  ASSERT_TRUE(Published([&] { box->LaunchSetMakeDirectory(At("/incoming/x/y/new"), true); }));
  EXPECT_TRUE(server.Exists("incoming/x/y/new"));
  EXPECT_EQ(CurrentPath(), At("/incoming/x/y"));
  EXPECT_NE(box->IndexOf("new"), -1);
}

TEST_F(SFTPWalkTest, ARefusedStepKeepsTheLoginAndTheBoxStartsANewTreeWhereTheServerIs) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/linux/")); }));
  // Has to exist before the walk starts, or the error line would be written with nobody listening.
  DebugOutputCapture debug;
  const std::size_t mark = TraceMark();
  const int before = changes;
  box->SetDirectory(At("/pub/linux/missing/"));
  // Waits for two changes, not one: the refused walk publishes, and so does the new tree the box
  // then starts. Checking after the first would look at a box still on the move.
  ASSERT_TRUE(PumpUntil([&] { return changes >= before + 2 && Settled(); }));
  // OpenSSH resolves a path whose last name is missing; the STAT refuses it.
  EXPECT_EQ(Ops(mark), (Commands{"REALPATH /pub/linux/missing", "STAT /pub/linux/missing",
                                 "OPENDIR /pub/linux"}));
  // Only the beginning of the error line is compared, as the rest depends on the path and the
  // server's answer.
  const std::vector<std::string> lines = debug.Lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
    return line.starts_with("Set Directory Error::");
  }));
  EXPECT_EQ(CurrentPath(), At("/pub/linux"));
  // A refused STAT is an answer like any other, so the session stays usable. The trace above shows
  // the new listing without another login.
  EXPECT_TRUE(box->FTPThread()->Connected());
  EXPECT_TRUE(reports.empty()); // walk failures are not reported
}

TEST_F(SFTPWalkTest, ARefusedLoginIsALoginFailureAndListsNothing) {
  if (!server.PasswordLogins())
    GTEST_SKIP() << "sshd checks passwords only as root";
  // The settings are changed in a copy and count only once SetSSH hands them back.
  TSSHSettings ssh = box->GetSSH();
  // Without key files the login has to rely on the password. Otherwise the user's key would log in
  // and the wrong password would go unnoticed.
  ssh.KeyFiles.clear();
  box->SetSSH(ssh);
  box->SetPassword("wrong");
  // A failed login is published as well, so waiting for a publication works here too.
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_EQ(box->LastFailureDetails().Kind, TFTPFailureKind::LoginRefused);
  EXPECT_EQ(box->LastFailureDetails().Step, TFTPFailureStep::Connection);
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{"No FTP Connection", "No Connection"}));
  // The right password logs in.
  box->SetPassword(test::kWritePassword);
  ASSERT_TRUE(LoggedIn());
  // The trace shows a mask where the password was sent.
  EXPECT_TRUE(Holds(Trace(), "> AUTH password ****"));
}

TEST_F(SFTPWalkTest, AnUnknownHostKeyEndsTheLoginWithTheKeyUntilTheHostPinsIt) {
  TSSHSettings ssh = box->GetSSH();
  // With the known_hosts file gone there is no record of this server, so its key is unknown rather
  // than different from an earlier one.
  fs::remove(ssh.KnownHostsFile);
  box->SetSSH(ssh);
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_FALSE(box->FTPThread()->Connected());
  // A copy, since its fingerprint is used below for the next login.
  const TFTPFailure refused = box->LastFailureDetails();
  EXPECT_EQ(refused.Kind, TFTPFailureKind::CertificateRefused);
  // An ASSERT, because the next lines dereference HostKey.
  ASSERT_TRUE(refused.HostKey);
  EXPECT_EQ(refused.HostKey->State, TSSHHostKeyState::Unknown);
  EXPECT_EQ(refused.HostKey->Fingerprint, server.HostKeyFingerprint());
  EXPECT_EQ(refused.HostKey->Type, server.HostKeyType());
  // No authentication request of any kind may go out before the key is accepted, be it none,
  // publickey or password. The shared prefix covers them all.
  const std::vector<std::string> trace = Trace();
  EXPECT_FALSE(std::any_of(trace.begin(), trace.end(),
                           [](const std::string &line) { return line.starts_with("> AUTH"); }));
  // The user accepts it for this time: the next Update counts as a change of server, takes
  // exactly that key and writes nothing.
  ssh.PinnedHostKeyFingerprint = refused.HostKey->Fingerprint;
  box->SetSSH(ssh);
  ASSERT_TRUE(LoggedIn());
  EXPECT_TRUE(Holds(Trace(), "* host key accepted once"));
  // A missing file and an empty one both count as nothing written. exists() comes first because
  // file_size() throws for a missing file.
  EXPECT_FALSE(fs::exists(ssh.KnownHostsFile) && fs::file_size(ssh.KnownHostsFile) > 0);
  // Accepted always: written to known_hosts.
  ssh.RememberPinnedHostKey = true;
  // The fingerprint is still pinned from the step before; only the wish to remember it is new.
  // That alone leads to another login, as the trace shows.
  box->SetSSH(ssh);
  ASSERT_TRUE(LoggedIn());
  EXPECT_TRUE(Holds(Trace(), "* host key accepted always"));
  EXPECT_GT(fs::file_size(ssh.KnownHostsFile), 0u);
}

TEST_F(SFTPWalkTest, AChangeOfProtocolIsAChangeOfServer) {
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  box->SetProtocol(TRemoteProtocol::FTP); // nothing speaks FTP there
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_FALSE(box->FTPThread()->Connected());
  box->SetProtocol(TRemoteProtocol::SFTP);
  ASSERT_TRUE(LoggedIn());
  const Commands ops = Ops(mark);
  // "REALPATH ." is sent once in an SFTP login. One since the mark means that the FTP attempt sent
  // none and the way back to SFTP logged in afresh.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "REALPATH ."), 1);
  // The TLS setting is FTP's: a change of it is no change of an SFTP server.
  TFTPTLSSettings tls;
  tls.Mode = TFTPTLSMode::Required;
  box->SetTLS(tls);
  const std::size_t again = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); }));
  // A new login would add AUTH and REALPATH requests before the OPENDIR.
  EXPECT_EQ(Ops(again), (Commands{"OPENDIR /"}));
}

// Makes no tree of its own. Each test puts its files on the server before it logs in.
class SFTPListingTest : public test::SFTPBoxFixture, public testing::Test {};

TEST_F(SFTPListingTest, LinksToDirectoriesShowAsDirectoriesAndEnterAndTheRestAsFiles) {
  for (const char *dir : {"pub", "pub/12.4", "pub/12.4/deep"})
    server.MakeDir(dir);
  server.WriteFile("pub/12.4/notes.txt", "notes");
  const std::string pub = server.root() + "/pub/";
  fs::create_directory_symlink("12.4", pub + "current");
  // Leads back up to the directory that holds pub, so the tree on disk has a loop. Listing pub
  // must show the link without following it further.
  fs::create_directory_symlink("..", pub + "parent");
  fs::create_symlink("12.4/notes.txt", pub + "readme");
  fs::create_symlink("missing", pub + "gone");
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/")); }));
  // Each link's target is read with the listing: no probe afterwards.
  const Commands ops = Ops(mark);
  // In name order readme is the last of the four links, so its STAT being the last request shows
  // that nothing is asked once the links are resolved.
  EXPECT_EQ(ops.back(), "STAT /pub/readme") << testing::PrintToString(ops);
  EXPECT_EQ(std::count_if(ops.begin(), ops.end(),
                          [](const std::string &op) { return op.starts_with("READLINK "); }),
            4);
  // The directory box holds what can be entered: the real directory and the two links that lead to
  // one. A link to a file and a broken link appear in the file box only.
  const std::vector<std::string> lines = Lines(*box);
  for (const char *name : {"12.4", "current", "parent"})
    EXPECT_TRUE(Holds(lines, name)) << name;
  for (const char *name : {"readme", "gone"})
    EXPECT_FALSE(Holds(lines, name)) << name;
  for (const char *name : {"/12.4", "/current", "/parent", "readme", "gone"})
    EXPECT_NE(files->IndexOf(name), -1) << name;
  // The glyphs are compared by address, which tells a linked folder from a plain one although both
  // names start with '/'.
  EXPECT_EQ(files->Objects(files->IndexOf("/current")), box->LinkedFolderBMP.get());
  EXPECT_EQ(files->Objects(files->IndexOf("gone")), box->BrokenLinkBMP.get());
  // A linked directory enters by its own name.
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, box->IndexOf("current")); }));
  // REALPATH follows the link, so the current directory carries the path of the target, not that
  // of the link.
  EXPECT_EQ(CurrentPath(), At("/pub/12.4"));
  EXPECT_NE(files->IndexOf("notes.txt"), -1);
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPListingTest, NamesShowAsTheServerSentThemBlanksOtherScriptsAndBytesThatAreNotUtf8) {
  // Names that a listing parsed as text could spoil: blanks inside, in front and at the end, and
  // an arrow like the one "ls -l" puts before a link's target. The byte \xe9 followed by a blank
  // is not valid UTF-8, so it must come through unconverted.
  const std::vector<std::string> names = {"two  blanks.txt", " leading.txt",       "trailing.txt ",
                                          "Grüße ☃.txt",     "caf\xe9 latin1.txt", "-> arrow"};
  // One byte in each file, which is the size looked for in the details below.
  for (const std::string &name : names)
    server.WriteFile(name, "x");
  server.MakeDir("dir with blanks");
  ASSERT_TRUE(LoggedIn());
  for (const std::string &name : names)
    EXPECT_NE(files->IndexOf(name), -1) << name;
  EXPECT_NE(files->IndexOf("/dir with blanks"), -1);
  // The details line starts with the name, whole, and gives the size from the attributes.
  const TStringList *details = box->ExtendedFileList();
  ASSERT_NE(details, nullptr);
  for (const std::string &name : names) {
    bool found = false;
    for (int i = 0; i < details->Count(); ++i) {
      const std::string &line = details->Strings(i);
      // Index of the field after the first tab, not a length. For "-> arrow" the tab is at 8, so
      // the field starts at 9 and runs to the next tab. In a line without a tab npos + 1 wraps to
      // 0, but starts_with() has then already failed and the field is not read.
      const std::size_t size = line.find('\t') + 1;
      found = found || (line.starts_with(name + "\t") &&
                        line.substr(size, line.find('\t', size) - size).ends_with(" 1 "));
    }
    EXPECT_TRUE(found) << name;
  }
  ASSERT_TRUE(Published([&] { DoubleClickLine(*box, box->IndexOf("dir with blanks")); }));
  EXPECT_EQ(CurrentPath(), At("/dir with blanks"));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPListingTest, TenThousandFilesAreListedWhole) {
  server.MakeDir("many");
  for (int i = 0; i < 10'000; ++i)
    server.WriteFile("many/file" + std::to_string(i) + ".txt");
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/many/")); }));
  // An SFTP server hands out a directory in batches, so the full count shows that reading goes on
  // to the end. "many" holds no subdirectories, so each line is a file.
  EXPECT_EQ(files->Count(), 10'000);
  EXPECT_NE(files->IndexOf("file9999.txt"), -1);
  EXPECT_TRUE(Holds(box->FTPThread()->Trace(), "< 10000 entries"));
  // Nothing follows the OPENDIR: plain files need no STAT or READLINK of their own.
  EXPECT_EQ(Ops(mark).back(), "OPENDIR /many");
}

class SFTPOperationsTest : public test::SFTPBoxFixture, public testing::Test {
protected:
  // Everything below the server's root as relative paths, read from the disk itself and not
  // through the box. As a set it compares whatever order the file system gives.
  std::set<std::string> Disk() const {
    std::set<std::string> paths;
    // The iterator does not follow links to directories by default, so a/b/link counts as one
    // entry and keep is not walked twice.
    for (const auto &entry : fs::recursive_directory_iterator(server.root()))
      paths.insert(fs::relative(entry.path(), server.root()).string());
    return paths;
  }
};

TEST_F(SFTPOperationsTest, RemovingATreeRemovesAllOfItDeepestFirstAndNothingElse) {
  for (const char *dir : {"a", "a/b", "a/b/sub", "a/b/sub/deeper", "a/sibling", "keep"})
    server.MakeDir(dir);
  for (const char *file : {"a/b/x", "a/b/.dot", "a/b/sub/y", "a/b/sub/deeper/z", "keep/precious"})
    server.WriteFile(file, "data");
  // A link out of the tree that is to be deleted. Following it would take keep/precious along.
  fs::create_directory_symlink(server.root() + "/keep", server.root() + "/a/b/link");
  std::set<std::string> expected = Disk();
  // The prefix takes out a/b and everything below it. What stays, a/sibling and keep among it,
  // must still be there afterwards.
  std::erase_if(expected, [](const std::string &path) { return path.starts_with("a/b"); });
  ASSERT_TRUE(LoggedIn());
  // Visits b and goes back up, so that b has been listed and the box stands in its parent when it
  // is deleted.
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/a/b/")); }));
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/a/")); }));
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord(At("/a/b")); }));
  EXPECT_EQ(Disk(), expected);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(reports.empty()) << reports.front();
  const Commands sent = Ops(mark);
  // Position of a request in the order sent; one that was not sent gets sent.size(), behind all
  // the others.
  auto at = [&](const std::string &op) {
    return std::find(sent.begin(), sent.end(), op) - sent.begin();
  };
  EXPECT_LT(at("RMDIR /a/b/sub/deeper"), at("RMDIR /a/b/sub"));
  EXPECT_LT(at("REMOVE /a/b/sub/y"), at("RMDIR /a/b/sub"));
  // The link needs a REMOVE like a file, although it leads to a directory.
  EXPECT_LT(at("REMOVE /a/b/link"), at("RMDIR /a/b"));
  // Shows that the request was sent at all, since a missing one would also compare as later than
  // the others.
  EXPECT_LT(at("RMDIR /a/b"), std::ptrdiff_t(sent.size()));
  // The link goes as a link: nothing behind it is touched.
  for (const std::string &op : sent)
    EXPECT_EQ(op.find("keep"), std::string::npos) << op;
  EXPECT_EQ(CurrentPath(), At("/a"));
  EXPECT_EQ(Lines(*box), (std::vector<std::string>{server.host() + "::", "a", "sibling"}));
}

TEST_F(SFTPOperationsTest, DeleteRenameAndTheRenameThatWouldReplace) {
  server.WriteFile("old.txt", "old");
  server.WriteFile("taken.txt", "taken");
  server.WriteFile("gone.txt", "gone");
  ASSERT_TRUE(LoggedIn());
  std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->DeleteFile("gone.txt"); }));
  EXPECT_FALSE(server.Exists("gone.txt"));
  EXPECT_TRUE(Holds(Ops(mark), "REMOVE /gone.txt"));
  EXPECT_EQ(files->IndexOf("gone.txt"), -1);

  mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchRename("old.txt", "new.txt"); }));
  EXPECT_TRUE(Holds(Ops(mark), "RENAME /old.txt /new.txt"));
  EXPECT_EQ(server.ReadFile("new.txt"), "old");
  EXPECT_NE(files->IndexOf("new.txt"), -1);

  // Nothing is replaced: the rename is refused and reported, both files stay.
  reports.clear();
  mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchRename("new.txt", "taken.txt"); }));
  // The refusal comes before the request: no RENAME goes to the server.
  EXPECT_FALSE(Holds(Ops(mark), "RENAME /new.txt /taken.txt"));
  EXPECT_EQ(server.ReadFile("taken.txt"), "taken");
  EXPECT_EQ(server.ReadFile("new.txt"), "old");
  EXPECT_EQ(reports.size(), 1u);
  // Asked to replace, it does.
  ASSERT_TRUE(Published([&] { box->LaunchRename("new.txt", "taken.txt", true); }));
  EXPECT_EQ(server.ReadFile("taken.txt"), "old");
  EXPECT_FALSE(server.Exists("new.txt"));
  // Still the one report from the refused rename; the replacing one adds none.
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(SFTPOperationsTest, QueriesAnswerFromTheServer) {
  server.MakeDir("d");
  server.MakeDir("d/e");
  server.WriteFile("d/one.txt", "1");
  server.WriteFile("d/e/two.txt", "22");
  // Empty on purpose: a file of no length must still be found.
  server.WriteFile("empty.txt");
  ASSERT_TRUE(LoggedIn());
  using Answer = TYesNoDontKnow;
  EXPECT_EQ(box->FileExists("empty.txt"), Answer::ynYes);
  // A missing file is a definite no, not a "don't know".
  EXPECT_EQ(box->FileExists("missing.txt"), Answer::ynNo);
  // A full path is answered without walking there; the box stays at the start.
  EXPECT_EQ(box->FileExists(At("/d/one.txt")), Answer::ynYes);
  TStringList found;
  EXPECT_EQ(box->ReadAllFilesInNetDirectory(At("/d"), "unread", &found, 3, 100), Answer::ynYes);
  std::set<std::string> paths;
  // Collected into a set, as the order in which the directories are read is not part of the
  // promise.
  for (int i = 0; i < found.Count(); ++i)
    paths.insert(FromHome(found.Strings(i)));
  // Files from both levels and no entry for the directory d/e itself. empty.txt lies outside d and
  // must not appear.
  EXPECT_EQ(paths, (std::set<std::string>{"/d/one.txt", "/d/e/two.txt"}));
  EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace qm
