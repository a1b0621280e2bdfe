// Faults at every stage of the worker's requests, against the scripted server: a connection
// dropped or closed with 421 during a login, a walk, a listing or a removal, and a reply that
// never comes. Each ends in a readable failure, the box and the tree published in agreement
// with each other, and a next request that works. Names that are not UTF-8 travel unchanged.
#include "fixtures/scriptedserver.h"
#include "platform/cursor.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/scripteddirectories.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Session = test::ScriptedFtpServer::Session;

std::string FileLine(const std::string &name) {
  return "-rw-r--r--    1 ftp      ftp            10 Jan 01 12:00 " + name + "\r\n";
}

// The directory a listing command names ("-a /pub", "/pub", ""), as a path.
std::string ListedDirectory(const test::ScriptedDirectories &state, std::string argument) {
  if (argument.starts_with('-'))
    argument =
        argument.find(' ') == std::string::npos ? "" : argument.substr(argument.find(' ') + 1);
  return argument.empty() ? state.cwd : test::Joined(state.cwd, argument);
}

// LIST and NLST show each directory's subdirectories and one file, a.txt.
void ServeListings(test::ScriptedFtpServer &server,
                   const std::shared_ptr<test::ScriptedDirectories> &state) {
  for (const bool details : {true, false}) {
    server.On(details ? "LIST" : "NLST",
              [state, details](Session &session, const std::string &argument) {
                std::string listing;
                {
                  std::lock_guard guard(state->lock);
                  const std::string dir = ListedDirectory(*state, argument);
                  for (const std::string &path : state->dirs)
                    if (path != dir && test::ParentOf(path) == dir) {
                      const std::string name = path.substr(path.rfind('/') + 1);
                      listing += details ? test::DirectoryLine(name) : name + "\r\n";
                    }
                  listing += details ? FileLine("a.txt") : "a.txt\r\n";
                }
                session.Send("150 Here comes the listing.\r\n");
                if (!session.AcceptData())
                  return;
                session.SendData(listing);
                session.CloseData();
                session.Send("226 Listing sent.\r\n");
              });
  }
}

enum class Fault { Closing421, Drop, DropMidListing };
enum class Request { Login, Walk, Refresh, Removal };

struct FaultCase {
  const char *Name;
  Request During;
  const char *Verb;
  Fault What;
};

const FaultCase kCases[] = {
    {"LoginUSER421", Request::Login, "USER", Fault::Closing421},
    {"LoginPASS421", Request::Login, "PASS", Fault::Closing421},
    {"LoginTYPE421", Request::Login, "TYPE", Fault::Closing421},
    {"LoginPWD421", Request::Login, "PWD", Fault::Closing421},
    {"WalkCWD421", Request::Walk, "CWD", Fault::Closing421},
    {"WalkCWDDropped", Request::Walk, "CWD", Fault::Drop},
    {"WalkPWD421", Request::Walk, "PWD", Fault::Closing421},
    {"ListingEPSV421", Request::Refresh, "EPSV", Fault::Closing421},
    {"ListingLIST421", Request::Refresh, "LIST", Fault::Closing421},
    {"ListingDroppedMidway", Request::Refresh, "LIST", Fault::DropMidListing},
    {"RemovalNLST421", Request::Removal, "NLST", Fault::Closing421},
    {"RemovalDELE421", Request::Removal, "DELE", Fault::Closing421},
    {"RemovalDELEDropped", Request::Removal, "DELE", Fault::Drop},
    {"RemovalRMD421", Request::Removal, "RMD", Fault::Closing421},
    {"RemovalRMDDropped", Request::Removal, "RMD", Fault::Drop},
};

void Inflict(Fault fault, Session &session) {
  switch (fault) {
  case Fault::Closing421:
    session.Send("421 Service not available, closing control connection.\r\n");
    break;
  case Fault::DropMidListing:
    session.Send("150 Here comes the listing.\r\n");
    if (session.AcceptData())
      session.SendData(test::DirectoryLine("half") + "-rw-r--r--    1 ftp  ftp   10 Ja");
    break;
  case Fault::Drop:
    break;
  }
  session.Drop();
}

class WorkerFaultTest : public test::BoxFixture, public testing::TestWithParam<FaultCase> {
protected:
  WorkerFaultTest() {
    directories->cwd = "/";
    directories->dirs = {"/", "/pub", "/pub/sub"};
    test::ServeDirectories(server, directories);
    ServeListings(server, directories);
    box->OnLastFailure = [this](const std::string &text) { failures.push_back(text); };
    box->FTPThread()->SetReadTimeout(1s);
    box->SetHost(server.host());
    box->SetUser("user");
    box->SetPassword("secret");
  }

  // The next command of the verb meets the fault; later ones are answered as before.
  void FailNext(const std::string &verb, Fault fault) {
    auto armed = std::make_shared<std::atomic<bool>>(true);
    server.On(verb, [armed, fault, original = server.HandlerOf(verb)](Session &session,
                                                                      const std::string &argument) {
      if (armed->exchange(false))
        Inflict(fault, session);
      else
        original(session, argument);
    });
  }

  // The box shows what the worker published: the same current node, inside the worker's tree,
  // and no hourglass left behind.
  void ExpectPublishedInAgreement(const char *when) {
    SCOPED_TRACE(when);
    TFTPDirThread &worker = *box->FTPThread();
    EXPECT_EQ(box->CurrentDir(), worker.CurrentDir());
    if (const TDirRecObj *node = box->CurrentDir()) {
      bool inTree = false;
      for (const TDirRecObj *above = node; above; above = above->Parent())
        inTree = inTree || above == worker.RootDir();
      EXPECT_TRUE(inTree) << node->Path();
    }
    EXPECT_NE(box->Cursor(), crHourGlass);
    EXPECT_NE(files->Cursor(), crHourGlass);
  }

  test::ScriptedFtpServer server;
  std::shared_ptr<test::ScriptedDirectories> directories =
      std::make_shared<test::ScriptedDirectories>();
  std::vector<std::string> failures;
};

TEST_P(WorkerFaultTest, EndsInAReadableFailureAndAConsistentBoxAndTheNextRequestWorks) {
  const FaultCase &fault = GetParam();
  if (fault.During != Request::Login) {
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
    ASSERT_EQ(CurrentPath(), "/pub");
  }
  FailNext(fault.Verb, fault.What);
  const std::size_t before = failures.size();
  ASSERT_TRUE(Published([&] {
    switch (fault.During) {
    case Request::Login:
    case Request::Refresh:
      box->Update();
      break;
    case Request::Walk:
      box->SetDirectory("/pub/sub/");
      break;
    case Request::Removal:
      box->DeleteDirectoryRecord("/pub/sub");
      break;
    }
  }));
  ASSERT_GT(failures.size(), before);
  const std::string &failure = failures[before];
  EXPECT_TRUE(failure.find("421 Service not available") != std::string::npos ||
              failure.find("Socket err    10054") != std::string::npos)
      << failure;
  ExpectPublishedInAgreement("after the fault");
  // The server is sound again: the next request logs in and shows a directory.
  ASSERT_TRUE(LoggedIn()) << failure;
  ExpectPublishedInAgreement("after the next request");
  EXPECT_NE(CurrentPath(), "-");
  EXPECT_EQ(test::Lines(*files).back(), "a.txt");
}

INSTANTIATE_TEST_SUITE_P(Points, WorkerFaultTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(WorkerFaultTest, AReplyThatNeverComesTimesOutIsReportedAndTheNextRequestWorks) {
  ASSERT_TRUE(LoggedIn());
  auto stalled = std::make_shared<std::atomic<bool>>(true);
  server.On("CWD", [stalled, original = server.HandlerOf("CWD")](Session &session,
                                                                 const std::string &argument) {
    if (stalled->exchange(false))
      session.Stall();
    else
      original(session, argument);
  });
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].starts_with("Set Directory Error::Socket err    10060 ")) << failures[0];
  EXPECT_FALSE(box->FTPThread()->Connected());
  ExpectPublishedInAgreement("after the time-out");
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/"); }));
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_EQ(failures.size(), 1u);
}

// Latin-1 and stray bytes in directory names: the walk sends them back byte for byte, the box
// holds them as listed and paints them (shown with replacement characters).
TEST_F(WorkerFaultTest, NamesThatAreNotUtf8TravelByteForByteAndShow) {
  directories->dirs = {"/", "/caf\xe9", "/caf\xe9/\xff\xfe"};
  ASSERT_TRUE(LoggedIn());
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/caf\xe9/\xff\xfe/"); }));
  EXPECT_EQ(CommandsSince(mark),
            (Commands{"PWD", "CWD caf\xe9", "PWD", "PWD", "CWD \xff\xfe", "PWD", "LIST"}));
  EXPECT_EQ(CurrentPath(), "/caf\xe9/\xff\xfe");
  EXPECT_EQ(test::Lines(*box),
            (std::vector<std::string>{server.host() + "::user", "caf\xe9", "\xff\xfe"}));
  EXPECT_FALSE(box->viewport()->grab().isNull());
  EXPECT_FALSE(files->viewport()->grab().isNull());
  EXPECT_TRUE(failures.empty());
  EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace qm
