// The directory box's protocol setting on real servers: a form sets it, the worker's session and
// the box's transfers speak it, and an unchanged setting is no change of server.
#include "dirbox/netdirbox.h"
#include "ftpworker/dirthread.h"
#include "support/boxfixture.h"
#include "support/realservers.h"
#include "transfer/transferqueue.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <algorithm>

namespace qm {
namespace {

class ProtocolBoxTest : public test::BoxFixture, public testing::TestWithParam<test::ServerKind> {
protected:
  void SetUp() override { box->SetHost(test::SharedServer(GetParam()).host()); }
};

TEST_P(ProtocolBoxTest, TheSettingChoosesTheSessionOfTheWorkerAndOfTheTransfers) {
  EXPECT_EQ(box->GetProtocol(), TRemoteProtocol::FTP);
  // As generated form code sets it.
  box->setProperty("protocol", QVariant::fromValue(TINetDirBx::RemoteProtocol::FTP));
  EXPECT_EQ(box->property("protocol").value<TINetDirBx::RemoteProtocol>(),
            TINetDirBx::RemoteProtocol::FTP);
  ASSERT_TRUE(LoggedIn());
  const Commands login = CommandsSince(0);
  EXPECT_EQ(std::count(login.begin(), login.end(), "USER anonymous"), 1);
  EXPECT_EQ(box->FTPThread()->Settings(), (TConnectionSettings{TRemoteProtocol::FTP, {}, {}}));

  // The same protocol set again: the next Update lists, and logs in no more.
  box->SetProtocol(TRemoteProtocol::FTP);
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); }));
  const Commands commands = CommandsSince(mark);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER anonymous"), 0);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "LIST"), 1);

  const int id = box->Download("/nothing-here", testing::TempDir());
  const std::vector<TTransferInfo> transfers = box->Transfers().Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers.front().Id, id);
  EXPECT_EQ(transfers.front().Request.Protocol, TRemoteProtocol::FTP);
}

INSTANTIATE_TEST_SUITE_P(BothServers, ProtocolBoxTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
