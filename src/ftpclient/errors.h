#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// Every failure of the FTP client.
class EFTPError : public std::runtime_error {
public:
  explicit EFTPError(const std::string &message) : std::runtime_error(message) {}
};

// The server refused a command; the message is the server's reply text.
class EFTPReplyError : public EFTPError {
public:
  EFTPReplyError(int code, const std::string &text) : EFTPError(text), FCode(code) {}
  int Code() const { return FCode; }

private:
  int FCode;
};

// The server broke the protocol (a malformed or over-long reply): the control connection can
// no longer be trusted and is closed.
class EFTPProtocolError : public EFTPError {
public:
  explicit EFTPProtocolError(const std::string &message) : EFTPError(message) {}
};

// A connection could not be made, timed out or broke off. The message is
//   "Socket err " + the Windows Sockets number right-aligned in 8 characters + " " + reason
//   + " (" + address + ")"
// so that the number sits in characters 12 to 19, where the directory box's filter reads it.
class EFTPSocketError : public EFTPError {
public:
  EFTPSocketError(int number, const std::string &reason, const std::string &address);
  int ErrorNumber() const { return FNumber; }

private:
  int FNumber;
};

// Windows Sockets numbers used beyond those mapped from errno.
namespace wsa {
constexpr int kInterrupted = 10004;
constexpr int kTimedOut = 10060;
constexpr int kConnectionReset = 10054;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;
constexpr int kNoRecovery = 11003;
constexpr int kNoData = 11004;
constexpr int kSystemCallFailure = 10107;
} // namespace wsa

// The Windows Sockets number for an errno value; wsa::kSystemCallFailure for one without a
// counterpart.
int SocketErrorNumber(int errnoValue);

// The message text of EFTPSocketError.
std::string SocketErrorMessage(int number, const std::string &reason, const std::string &address);

// The time-out EFTPSocketError of a wait on the address.
EFTPSocketError SocketTimedOut(const std::string &address);

// An EFTPSocketError for errno, with the system's text as the reason.
EFTPSocketError SocketErrorFromErrno(int errnoValue, const std::string &address);

} // namespace qm
