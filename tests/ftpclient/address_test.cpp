#include "ftpclient/address.h"
#include "ftpclient/errors.h"
#include "ftpclient/socket.h"

#include "fixtures/ports.h"
#include "fixtures/scriptedserver.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ParseHostPort, SplitsHostAndPort) {
  const struct {
    const char *Text;
    const char *Host;
    std::uint16_t Port;
  } cases[] = {
      {"ftp.example.org", "ftp.example.org", 21},
      {"ftp.example.org:2121", "ftp.example.org", 2121},
      {"127.0.0.1", "127.0.0.1", 21},
      {"127.0.0.1:65535", "127.0.0.1", 65535},
      {"::1", "::1", 21},
      {"fe80::1:2121", "fe80::1:2121", 21}, // without brackets the last group is address
      {"[::1]", "::1", 21},
      {"[::1]:1", "::1", 1},
      {"[fe80::1%eth0]:990", "fe80::1%eth0", 990},
  };
  for (const auto &test : cases) {
    const HostPort parsed = ParseHostPort(test.Text);
    EXPECT_EQ(parsed.Host, test.Host) << test.Text;
    EXPECT_EQ(parsed.Port, test.Port) << test.Text;
  }
}

TEST(ParseHostPort, RefusesBrokenHostSettings) {
  using namespace std::string_literals;
  for (const std::string &text :
       {""s, ":21"s, "host:"s, "host:0"s, "host:65536"s, "host:21x"s, "host:-1"s, "[::1"s,
        "[::1]21"s, "[]:21"s, "[::1]:"s, "localhost\0.example.org"s, "[::1\0]:21"s, "host:21\0"s,
        "ftp.example.org\r\nUSER x"s, "\nhost"s})
    EXPECT_THROW(ParseHostPort(text), EFTPError) << '"' << text << '"';
}

TEST(Endpoint, TextBracketsIPv6) {
  const std::vector<Endpoint> v4 = Resolve({"127.0.0.1", 2121});
  ASSERT_EQ(v4.size(), 1u);
  EXPECT_EQ(v4.front().Text(), "127.0.0.1:2121");
  EXPECT_EQ(v4.front().WithPort(21).Text(), "127.0.0.1:21");
  const std::vector<Endpoint> v6 = Resolve({"::1", 21});
  ASSERT_EQ(v6.size(), 1u);
  EXPECT_EQ(v6.front().Text(), "[::1]:21");
}

TEST(Resolve, AnUnknownNameIsAHostNotFoundSocketError) {
  try {
    Resolve({"no-such-host.invalid", 21});
    FAIL() << "resolved";
  } catch (const EFTPSocketError &error) {
    EXPECT_GE(error.ErrorNumber(), wsa::kHostNotFound);
    EXPECT_LE(error.ErrorNumber(), wsa::kNoData);
    EXPECT_NE(std::string(error.what()).find("(no-such-host.invalid:21)"), std::string::npos);
  }
}

TEST(ConnectFirst, TriesTheAddressesInOrder) {
  test::ScriptedFtpServer server;
  const std::uint16_t closed = test::FreePortBlock(1);
  const std::vector<Endpoint> endpoints = {Resolve({"127.0.0.1", closed}).front(),
                                           Resolve({"127.0.0.1", server.port()}).front()};
  EXPECT_EQ(ConnectFirst(endpoints, std::chrono::seconds(5))->Peer().Port(), server.port());
  try {
    ConnectFirst({endpoints.front()}, std::chrono::seconds(5));
    FAIL() << "connected to a closed port";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(error.ErrorNumber(), 10061);
  }
}

} // namespace
} // namespace qm
