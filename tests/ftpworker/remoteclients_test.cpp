// The sessions of a worker or a queue are made on first use: a box that speaks FTP alone has no
// SFTP session and so none of its threads, and an interruption reaches a session whatever its
// order with the session's birth.
#include "dirbox/netdirbox.h"
#include "fixtures/holdups.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "ftpclient/errors.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/remoteclients.h"
#include "serverbox.h"
#include "support/pump.h"
#include "support/realservers.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <iterator>
#include <thread>

namespace qm {
namespace {

std::size_t ThreadsOfProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return std::size_t(std::distance(begin(tasks), end(tasks)));
}

bool LoggedInAndIdle(TINetDirBx &box) {
  box.Update();
  return test::PumpUntil([&] { return box.FTPThread()->Connected() && box.FTPThread()->Idle(); });
}

TEST(RemoteClientSetTest, ABoxOverFTPStartsItsWorkerAloneAndSFTPAddsItsSessionsThread) {
  TComponent form;
  auto *box = new TINetDirBx(&form);
  box->OnReportFTPErrors = [](const std::string &) {};
  const auto ftp = test::StartServerForBox(*box, test::ServerKind::Pyftpd);
  ASSERT_TRUE(ftp);
  test::SshServer sshd;
  test::TempDir home{"qm-sessions"};
  std::thread([] {}).join(); // a sanitizer starts a thread of its own at the first thread made
  const std::size_t before = ThreadsOfProcess();

  ASSERT_TRUE(LoggedInAndIdle(*box));
  EXPECT_EQ(ThreadsOfProcess(), before + 1); // the worker

  box->SetProtocol(TRemoteProtocol::SFTP);
  box->SetSSH(test::KnownServerSettings(sshd, home.path()));
  box->SetHost(sshd.host());
  box->SetUser(sshd.user());
  box->SetPassword(sshd.PasswordLogins() ? test::kWritePassword : "");
  ASSERT_TRUE(LoggedInAndIdle(*box));
  EXPECT_EQ(ThreadsOfProcess(), before + 2); // and the SFTP session's watch
}

// The owner makes the SFTP session and connects to a peer that never speaks; another thread
// interrupts before the session is made, or while the connect waits.
TEST(RemoteClientSetTest, AnInterruptionEndsTheFirstConnectOfASessionMadeBeforeOrAfterIt) {
  struct Case {
    const char *Name;
    bool BeforeTheSession;
  };
  for (const Case c :
       {Case{"before the session is made", true}, Case{"during its connect", false}}) {
    SCOPED_TRACE(c.Name);
    test::ScriptedFtpServer silent;
    const auto held = test::ScriptHoldup(silent, test::Holdup::NoGreeting);
    TRemoteClientSet clients;
    if (c.BeforeTheSession)
      clients.Interrupt();
    auto connect = std::async(std::launch::async, [&] {
      TRemoteClient &client = clients.For(TRemoteProtocol::SFTP);
      client.SetHost(silent.host());
      client.SetUsername("user");
      try {
        client.Connect();
      } catch (const EFTPSocketError &error) {
        return error.ErrorNumber();
      }
      return 0;
    });
    if (!c.BeforeTheSession) {
      ASSERT_TRUE(test::PumpUntil(held));
      clients.Interrupt();
    }
    ASSERT_EQ(connect.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(connect.get(), wsa::kInterrupted);
  }
}

} // namespace
} // namespace qm
