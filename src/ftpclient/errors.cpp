/*
 * Gives failures one numbering and sorts exceptions into kinds a caller can act on. System errno
 * values become Windows Sockets numbers, which EFTPSocketError carries along with its message.
 * FailureOf later reads the number back from the exception and maps it to a failure kind, so the
 * message text is never parsed. SSH host key errors are dressed as certificate errors and take the
 * same path.
 */
#include "ftpclient/errors.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iomanip>
#include <sstream>

namespace qm {

namespace {
constexpr char kSocketErrorPrefix[] = "Socket err "; // 11 characters: the number starts at 12
constexpr int kNumberWidth = 8;                      // characters 12 to 19

struct ErrnoMapping {
  int Errno;
  int Wsa;
};

// POSIX errno values and their Windows Sockets numbers.
constexpr ErrnoMapping kErrnoMappings[] = {
    {EINTR, 10004},       {EBADF, 10009},        {EACCES, 10013},      {EPERM, 10013},
    {EFAULT, 10014},      {EINVAL, 10022},       {EMFILE, 10024},      {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10036}, {EALREADY, 10037},     {ENOTSOCK, 10038},    {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042}, {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},  {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049},
    {ENETDOWN, 10050},    {ENETUNREACH, 10051},  {ENETRESET, 10052},   {ECONNABORTED, 10053},
    {ECONNRESET, 10054},  {EPIPE, 10054},        {ENOBUFS, 10055},     {EISCONN, 10056},
    {ENOTCONN, 10057},    {ESHUTDOWN, 10058},    {ETIMEDOUT, 10060},   {ECONNREFUSED, 10061},
    {ELOOP, 10062},       {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},   {EHOSTUNREACH, 10065},
};
// Expects a Windows Sockets number, not an errno value. The four name lookup failures have no
// errno in the table above, so they arrive only when an error is built with their number directly.
TFTPFailureKind SocketFailureKind(int number) {
  switch (number) {
  case wsa::kHostNotFound:
  case wsa::kTryAgain:
  case wsa::kNoRecovery:
  case wsa::kNoData:
    return TFTPFailureKind::HostNotFound;
  case 10061: // ECONNREFUSED
    return TFTPFailureKind::ConnectionRefused;
  case 10051: // ENETUNREACH
  case 10065: // EHOSTUNREACH
  case 10050: // ENETDOWN
  case 10064: // EHOSTDOWN
    return TFTPFailureKind::Unreachable;
  case wsa::kTimedOut:
    return TFTPFailureKind::TimedOut;
  case 10052: // ENETRESET
  case 10053: // ECONNABORTED
  case wsa::kConnectionReset:
  case 10057: // ENOTCONN
  case 10058: // ESHUTDOWN
    return TFTPFailureKind::ConnectionLost;
  case wsa::kInterrupted:
    return TFTPFailureKind::Interrupted;
  default:
    return TFTPFailureKind::Other;
  }
}

} // namespace

EFTPSocketError::EFTPSocketError(int number, const std::string &reason, const std::string &address)
    : EFTPError(SocketErrorMessage(number, reason, address)), FNumber(number) {}

// Several errno values may share a number: EPIPE and ECONNRESET both give 10054, so either is
// classified as a lost connection. A value outside the table gives the general system call
// failure.
int SocketErrorNumber(int errnoValue) {
  for (const ErrnoMapping &mapping : kErrnoMappings)
    if (mapping.Errno == errnoValue)
      return mapping.Wsa;
  return wsa::kSystemCallFailure;
}

// The number is padded on the left to its fixed columns: 10061 is written as three blanks and five
// digits. setw holds for the next output only, so it must stand directly before the number.
std::string SocketErrorMessage(int number, const std::string &reason, const std::string &address) {
  std::ostringstream text;
  text << kSocketErrorPrefix << std::setw(kNumberWidth) << number << ' ' << reason << " ("
       << address << ')';
  return text.str();
}

EFTPSocketError SocketTimedOut(const std::string &address) {
  return EFTPSocketError(wsa::kTimedOut, std::strerror(ETIMEDOUT), address);
}

// The number is the Windows one but the reason is the local system's text for the errno value.
// That text is copied into a string at once, as a later strerror call may overwrite it.
EFTPSocketError SocketErrorFromErrno(int errnoValue, const std::string &address) {
  return EFTPSocketError(SocketErrorNumber(errnoValue), std::strerror(errnoValue), address);
}

namespace {

// Fills the certificate fields from a host key, so that code handling EFTPCertificateError can
// show either. Only a changed key counts as being against a pin; one in another state does not.
TFTPCertificate CertificateOf(const TSSHHostKey &key, const std::string &message) {
  TFTPCertificate certificate;
  certificate.Subject = key.Type + " host key of " + key.Host;
  certificate.Issuer = certificate.Subject; // a host key signs for itself
  certificate.Fingerprint = key.Fingerprint;
  certificate.Refusal = message;
  certificate.AgainstPin = key.State == TSSHHostKeyState::Changed;
  return certificate;
}

} // namespace

// The base class is built before FKey, so CertificateOf reads the key before it is moved from.
ESSHHostKeyError::ESSHHostKeyError(const std::string &message, TSSHHostKey key)
    : EFTPCertificateError(message, CertificateOf(key, message)), FKey(std::move(key)) {}

TFTPFailure FailureOf(const std::exception &error) {
  // Follows nested exceptions down to the innermost standard one, whose result replaces the outer
  // one's entirely. The null check matters: rethrow_nested ends the program when nothing is
  // nested.
  if (const auto *outer = dynamic_cast<const std::nested_exception *>(&error);
      outer && outer->nested_ptr()) {
    try {
      outer->rethrow_nested();
    } catch (const std::exception &inner) {
      return FailureOf(inner);
    } catch (...) { // nothing inside that tells more than the outer one
    }
  }
  TFTPFailure failure;
  // The first match decides, so a special type must be tested before a more general one it derives
  // from. An error that fits no branch keeps the defaults of TFTPFailure.
  if (const auto *certificate = dynamic_cast<const EFTPCertificateError *>(&error)) {
    failure.Kind = TFTPFailureKind::CertificateRefused;
    failure.Certificate = certificate->Certificate();
    // A host key error is also a certificate error, so its key is added here, inside that branch.
    if (const auto *hostKey = dynamic_cast<const ESSHHostKeyError *>(&error))
      failure.HostKey = hostKey->Key();
  } else if (const auto *login = dynamic_cast<const EFTPLoginError *>(&error)) {
    failure.Kind = TFTPFailureKind::LoginRefused;
    failure.ReplyCode = login->Code();
  } else if (const auto *reply = dynamic_cast<const EFTPReplyError *>(&error)) {
    failure.Kind = TFTPFailureKind::ServerRefused;
    failure.ReplyCode = reply->Code();
  } else if (dynamic_cast<const EFTPTLSRefusedError *>(&error)) {
    failure.Kind = TFTPFailureKind::TLSRefused;
  } else if (dynamic_cast<const EFTPProtocolError *>(&error)) {
    failure.Kind = TFTPFailureKind::ProtocolError;
  } else if (const auto *socket = dynamic_cast<const EFTPSocketError *>(&error)) {
    failure.Kind = SocketFailureKind(socket->ErrorNumber());
    failure.SocketError = socket->ErrorNumber();
  }
  return failure;
}

} // namespace qm
