// Tree operations against a scripted server with the listing habits of a widely deployed one
// that no fixture server shows: it splits a listing's argument at blanks and takes each word
// as a name or an option, refuses "NLST -p" outside the root, hides dot-files from a LIST
// without "-a", and stops a listing at a count, saying so only in its final reply. Each case
// compares the served tree before and after and asserts the commands sent.
#include "fixtures/scriptedserver.h"
#include "support/boxfixture.h"
#include "support/scripteddirectories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace qm {
namespace {

using Session = test::ScriptedFtpServer::Session;
using Paths = std::set<std::string>;

// The served tree: ScriptedDirectories for the directories and the working directory, files
// beside them, and the count a listing stops at.
struct QuirkyTree : test::ScriptedDirectories {
  Paths files;
  std::size_t listingLimit = 1000;
  int listings = 0;

  Paths Everything() {
    std::lock_guard guard(lock);
    Paths all = files;
    all.insert(dirs.begin(), dirs.end());
    return all;
  }
};

std::string FileLine(const std::string &name) {
  return "-rw-r--r--    1 ftp      ftp            10 Jan 01 12:00 " + name + "\r\n";
}

std::string NameOf(const std::string &path) {
  return path.substr(path.rfind('/') + 1);
}

// What "LIST -a Photos 2019" means to this server: the options "-a", then the names "Photos"
// and "2019"; only the first name is listed.
struct ListingArgument {
  bool dotFiles = false;
  bool marks = false;
  std::string name;
};
ListingArgument ReadArgument(const std::string &argument) {
  ListingArgument read;
  std::istringstream words(argument);
  for (std::string word; words >> word;) {
    if (word.starts_with('-')) {
      read.dotFiles = read.dotFiles || word.find('a') != std::string::npos;
      read.marks = read.marks || word.find('p') != std::string::npos;
    } else if (read.name.empty()) {
      read.name = word;
    }
  }
  return read;
}

void ServeQuirkyTree(test::ScriptedFtpServer &server, const std::shared_ptr<QuirkyTree> &tree) {
  test::ServeDirectories(server, tree);
  for (const bool details : {true, false}) {
    server.On(details ? "LIST" : "NLST", [tree, details](Session &session,
                                                         const std::string &argument) {
      const ListingArgument read = ReadArgument(argument);
      std::vector<std::string> lines;
      bool refused = false;
      {
        std::lock_guard guard(tree->lock);
        ++tree->listings;
        refused = !details && read.marks && tree->cwd != "/";
        const std::string dir = read.name.empty() ? tree->cwd : test::Joined(tree->cwd, read.name);
        for (const Paths *kind : {&tree->dirs, &tree->files})
          for (const std::string &path : *kind) {
            const std::string name = NameOf(path);
            if (path == dir || test::ParentOf(path) != dir ||
                (name.starts_with('.') && !read.dotFiles))
              continue;
            lines.push_back(!details              ? name + "\r\n"
                            : kind == &tree->dirs ? test::DirectoryLine(name)
                                                  : FileLine(name));
          }
      }
      if (refused) {
        session.Send("550 Unknown option.\r\n");
        return;
      }
      const std::size_t limit = tree->listingLimit;
      const bool cut = lines.size() > limit;
      if (cut)
        lines.resize(limit);
      session.Send("150 Here comes the listing.\r\n");
      if (!session.AcceptData())
        return;
      std::string data;
      for (const std::string &line : lines)
        data += line;
      session.SendData(data);
      session.CloseData();
      session.Send(cut ? "226 Output truncated to " + std::to_string(limit) + " matches\r\n"
                       : "226 Listing sent.\r\n");
    });
  }
  server.On("DELE", [tree](Session &session, const std::string &name) {
    std::lock_guard guard(tree->lock);
    session.Send(tree->files.erase(test::Joined(tree->cwd, name)) ? "250 Deleted.\r\n"
                                                                  : "550 No such file.\r\n");
  });
  server.On("RMD", [tree](Session &session, const std::string &name) {
    std::lock_guard guard(tree->lock);
    const std::string path = test::Joined(tree->cwd, name);
    const bool holdsSomething =
        std::any_of(tree->files.begin(), tree->files.end(),
                    [&](const std::string &file) { return test::ParentOf(file) == path; }) ||
        std::any_of(tree->dirs.begin(), tree->dirs.end(), [&](const std::string &dir) {
          return dir != path && test::ParentOf(dir) == path;
        });
    if (!tree->dirs.contains(path) || holdsSomething) {
      session.Send("550 Directory not empty.\r\n");
      return;
    }
    tree->dirs.erase(path);
    session.Send("250 Removed.\r\n");
  });
}

class ListingQuirksTest : public test::BoxFixture, public testing::Test {
protected:
  void SetUp() override {
    tree->cwd = "/";
    tree->dirs = {"/"};
    ServeQuirkyTree(server, tree);
    box->SetHost(server.host());
  }
  void Add(const Paths &dirs, const Paths &files) {
    std::lock_guard guard(tree->lock);
    tree->dirs.insert(dirs.begin(), dirs.end());
    tree->files.insert(files.begin(), files.end());
  }
  // The box's tree holds the directory, and the box is back at the root.
  bool Known(const std::string &dir) {
    return Published([&] { box->SetDirectory(dir + "/"); }) &&
           Published([&] { box->SetDirectory("/"); });
  }
  // Listing commands with anything after them but an option.
  static Commands ListingsWithPaths(const Commands &sent) {
    Commands withPaths;
    for (const std::string &command : sent)
      if ((command.starts_with("LIST ") || command.starts_with("NLST ")) && command != "LIST -a" &&
          command != "NLST -p")
        withPaths.push_back(command);
    return withPaths;
  }

  std::shared_ptr<QuirkyTree> tree = std::make_shared<QuirkyTree>();
  test::ScriptedFtpServer server;
};

TEST_F(ListingQuirksTest, RemovingADirectoryWhoseNameTheServerWouldSplitOrExpandRemovesItAlone) {
  // Each beside "Photos", which the server would list for any of them given as an argument.
  for (const char *name : {"Photos 2019", " Photos", "Photos *", "Photos?", "Photos[1]"}) {
    SCOPED_TRACE(name);
    const std::string dir = std::string("/") + name;
    Add({"/Photos", dir, dir + "/inner"},
        {"/Photos/keep.jpg", dir + "/a.jpg", dir + "/.hidden", dir + "/inner/.deep"});
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(Known(dir));
    Paths expected = tree->Everything();
    std::erase_if(expected, [&](const std::string &path) { return path.starts_with(dir); });
    const std::size_t mark = TraceMark();
    ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord(dir); }));
    const Commands sent = CommandsSince(mark);
    EXPECT_EQ(tree->Everything(), expected);
    EXPECT_TRUE(ListingsWithPaths(sent).empty()) << ListingsWithPaths(sent).front();
    // Refused "NLST -p" teaches nothing about "LIST -a": the dot-files go too.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "DELE " + dir + "/.hidden"), sent.end());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "RMD " + dir), 1);
    EXPECT_TRUE(reports.empty()) << reports.front();
  }
}

TEST_F(ListingQuirksTest, ARecursiveListingSeesTheNamedDirectoryAndItsDotFiles) {
  Add({"/Photos", "/Photos 2019", "/Photos 2019/inner"},
      {"/Photos/keep.jpg", "/Photos 2019/a.jpg", "/Photos 2019/.hidden",
       "/Photos 2019/inner/.deep"});
  ASSERT_TRUE(LoggedIn());
  TStringList target;
  EXPECT_EQ(box->ReadAllFilesInNetDirectory("/Photos 2019", "", &target, 5, 100),
            TYesNoDontKnow::ynYes);
  Paths found;
  for (int i = 0; i < target.Count(); ++i)
    found.insert(target.Strings(i));
  EXPECT_EQ(found,
            (Paths{"/Photos 2019/a.jpg", "/Photos 2019/.hidden", "/Photos 2019/inner/.deep"}));
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ListingQuirksTest, AListingCutShortIsNeverTakenForTheWholeDirectory) {
  Add({"/big"}, {"/big/1", "/big/2", "/big/3", "/big/4", "/big/5", "/top"});
  tree->listingLimit = 3;
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Known("/big"));
  // The recursive listing answers no, and says why.
  TStringList target;
  EXPECT_EQ(box->ReadAllFilesInNetDirectory("/big", "", &target, 5, 100), TYesNoDontKnow::ynNo);
  EXPECT_EQ(target.Count(), 3);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cut the listing of /big/ short"), std::string::npos) << reports[0];
  reports.clear();
  // The box's own listing tells the host.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/big/"); }));
  EXPECT_NE(box->LastFailure().find("only part of the listing of /big"), std::string::npos)
      << box->LastFailure();
  // The removal lists again once what it saw is gone, and so reaches the rest.
  ASSERT_TRUE(Published([&] { box->SetDirectory("/"); }));
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/big"); }));
  EXPECT_EQ(tree->Everything(), (Paths{"/", "/top"}));
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ListingQuirksTest, ARemovalThatCanRemoveNothingOfACutListingStopsWithAReport) {
  Add({"/big"}, {"/big/1", "/big/2", "/big/3", "/big/4"});
  tree->listingLimit = 2;
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Known("/big"));
  server.Reply("DELE", "550 Permission denied.\r\n");
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/big"); }));
  EXPECT_EQ(tree->Everything().size(), 6u);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("Permission denied"), std::string::npos) << reports[0];
}

TEST_F(ListingQuirksTest, AnEndlessTreeThatFailsEverywhereEndsTheRequestWithOneClearReport) {
  // Every directory shows two more below it: one that cannot be entered, and one that leads on
  // without end. Each level reports its failure; the reports' bound stops the request.
  test::ServeDirectories(server, tree);
  server.On("CWD", [this](Session &session, const std::string &name) {
    if (name.ends_with("0locked")) {
      session.Send("550 Permission denied.\r\n");
      return;
    }
    tree->MoveTo(test::Joined(tree->cwd, name));
    session.Send("250 Directory changed.\r\n");
  });
  const test::ScriptedFtpServer::Handler quirky = server.HandlerOf("LIST");
  server.On("LIST", [this, quirky](Session &session, const std::string &argument) {
    {
      std::lock_guard guard(tree->lock);
      for (const char *name : {"/0locked", "/a"})
        tree->dirs.insert(tree->cwd == "/" ? name : tree->cwd + name);
    }
    quirky(session, argument);
  });
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Known("/a"));
  reports.clear();
  ASSERT_TRUE(Published([&] { box->DeleteDirectoryRecord("/a"); }));
  ASSERT_EQ(reports.size(), 21u);
  EXPECT_NE(reports[19].find("Permission denied"), std::string::npos) << reports[19];
  EXPECT_NE(reports[20].find("Request Stopped:: more than 20 failures"), std::string::npos)
      << reports[20];
  EXPECT_EQ(box->LastFailure(), reports[20]);
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(CommandsSince(mark), Commands{"LIST"});
}

} // namespace
} // namespace qm
