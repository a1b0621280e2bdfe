#include "libbits/host.h"
#include "libbits/host_lookup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace qm {
namespace {

using host_lookup::ConnectionWorthTrying;

TEST(SimpleIPConnection, MachineWithAnAddressOfItsOwnTriesEveryHost) {
  for (const char *host : {"", "ftp.example.org", "localhost", "10.1.2.3"}) {
    EXPECT_TRUE(ConnectionWorthTrying("10.0.0.5", host)) << host;
    EXPECT_TRUE(ConnectionWorthTrying("127.0.0.1", host)) << host;
  }
}

TEST(SimpleIPConnection, WithoutAnAddressOnlyThisMachineIsTried) {
  struct Case {
    std::string host;
    bool expected;
  };
  const Case cases[] = {
      {"127.1.1.1", true},
      {"localhost", true},
      {"LocalHost", true},
      {" LOCALHOST\t", true},
      {"\r\nlocalhost \x01", true},
      {" 127.1.1.1 ", true},
      {"127.0.0.1", false},
      {"ftp.example.org", false},
      {"", false},
      {"local host", false},
      {"localhost.", false},
      {"\xA0localhost", false},
      {"127.1.1.10", false},
      {"   ", false},
  };
  for (const char *local : {"", "127.1.1.1"})
    for (const Case &c : cases)
      EXPECT_EQ(ConnectionWorthTrying(local, c.host), c.expected)
          << "local '" << local << "' host '" << c.host << "'";
}

TEST(LocalMachineAddress, DottedForm) {
  EXPECT_EQ(host_lookup::DottedAddress({10, 0, 0, 5}), "10.0.0.5");
  EXPECT_EQ(host_lookup::DottedAddress({192, 168, 255, 128}), "192.168.255.128");
  EXPECT_EQ(host_lookup::DottedAddress({0, 0, 0, 0}), "0.0.0.0");
}

TEST(LocalMachineAddress, ThisMachine) {
  char name[256] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  EXPECT_EQ(host_lookup::LocalMachineName(), name);
  // The name may not resolve here; when it does, the address is a well-formed IPv4 address.
  const std::string address = host_lookup::LocalMachineAddress();
  if (!address.empty()) {
    in_addr parsed{};
    ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
    char back[INET_ADDRSTRLEN];
    EXPECT_EQ(std::string(inet_ntop(AF_INET, &parsed, back, sizeof back)), address);
  }
  EXPECT_EQ(SimpleIPConnection("ftp.example.org"), !address.empty() && address != "127.1.1.1");
}

} // namespace
} // namespace qm
