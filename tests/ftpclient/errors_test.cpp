#include "ftpclient/errors.h"

#include "window.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qm {
namespace {

TEST(SocketErrorMessage, PutsTheNumberRightAlignedIntoCharacters12To19) {
  const EFTPSocketError error(10061, "Connection refused", "127.0.0.1:2121");
  EXPECT_STREQ(error.what(), "Socket err    10061 Connection refused (127.0.0.1:2121)");
  EXPECT_EQ(test::SocketErrorWindow(error.what()), "   10061");
  EXPECT_EQ(error.ErrorNumber(), 10061);
  EXPECT_EQ(test::SocketErrorWindow(SocketErrorMessage(5, "x", "h:1")), "       5");
}

TEST(SocketErrorNumber, MapsErrnoToWindowsSocketsNumbers) {
  const std::pair<int, int> cases[] = {
      {ECONNREFUSED, 10061},
      {ETIMEDOUT, 10060},
      {ENETUNREACH, 10051},
      {EHOSTUNREACH, 10065},
      {ECONNRESET, 10054},
      {ECONNABORTED, 10053},
      {EACCES, 10013},
      {EADDRNOTAVAIL, 10049},
      {ENETDOWN, 10050},
      {EHOSTDOWN, 10064},
      {ENETRESET, 10052},
      {EDESTADDRREQ, 10039},
      {EADDRINUSE, 10048},
      {EPIPE, 10054},
      {ENOTCONN, 10057},
      {EAFNOSUPPORT, 10047},
      {ENOENT, wsa::kSystemCallFailure},
  };
  for (const auto &[errnoValue, number] : cases)
    EXPECT_EQ(SocketErrorNumber(errnoValue), number) << "errno " << errnoValue;
}

TEST(SocketErrorFromErrno, CarriesTheSystemReason) {
  const EFTPSocketError error = SocketErrorFromErrno(ECONNREFUSED, "[::1]:21");
  EXPECT_STREQ(error.what(), "Socket err    10061 Connection refused ([::1]:21)");
}

} // namespace
} // namespace qm
