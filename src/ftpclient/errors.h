#pragma once

#include <cstdint>
#include <optional>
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

// The server refused the user name or the password (a 530 to USER or PASS, or 332).
class EFTPLoginError : public EFTPReplyError {
public:
  using EFTPReplyError::EFTPReplyError;
};

// The server refused AUTH TLS where TLS is required; nothing more was sent.
class EFTPTLSRefusedError : public EFTPError {
public:
  using EFTPError::EFTPError;
};

// The server's certificate as the handshake showed it, for a host that lets its user decide.
struct TFTPCertificate {
  std::string Subject;     // "CN=ftp.example.org,O=Example" (RFC 2253)
  std::string Issuer;      // the same for the issuer; equal to Subject when self-signed
  std::string NotBefore;   // "2027-01-02 16:08:00 UTC"
  std::string NotAfter;    // the same
  std::string Fingerprint; // SHA-256, "AB:CD:..."
  std::string Refusal;     // why the check refused it ("self-signed certificate")
  bool AgainstPin = false; // a pinned fingerprint was set and this is another certificate
};

// The server's certificate failed the check; the handshake ended and nothing was sent over it.
class EFTPCertificateError : public EFTPError {
public:
  EFTPCertificateError(const std::string &message, TFTPCertificate certificate)
      : EFTPError(message), FCertificate(std::move(certificate)) {}
  const TFTPCertificate &Certificate() const { return FCertificate; }

private:
  TFTPCertificate FCertificate;
};

// How a server's SSH host key stands against the known_hosts file.
enum class TSSHHostKeyState : std::uint8_t {
  Known,   // the file holds this key for the host
  Unknown, // the file holds no key for the host (or there is no file yet)
  Changed, // the file holds another key of the same type for the host: refused, always
  Other,   // the file holds keys of other types only for the host
};

// The server's host key as the check saw it.
struct TSSHHostKey {
  std::string Host;        // as known_hosts names it: "example.org", "[127.0.0.1]:2222"
  std::string Type;        // "ssh-ed25519", "rsa-sha2-512", ...
  std::string Fingerprint; // SHA-256, as ssh-keygen -l writes it: "SHA256:..."
  TSSHHostKeyState State = TSSHHostKeyState::Unknown;
  std::string KnownFingerprint; // for a changed key: the one known_hosts holds
  bool operator==(const TSSHHostKey &) const = default;
};

// The host key was refused; the connection ended before any authentication. A failure of the
// kind CertificateRefused, as a refused server certificate over FTP: the certificate describes
// the key (its fingerprint is the key's, AgainstPin tells a changed key), and Key() is the key.
class ESSHHostKeyError : public EFTPCertificateError {
public:
  ESSHHostKeyError(const std::string &message, TSSHHostKey key);
  const TSSHHostKey &Key() const { return FKey; }

private:
  TSSHHostKey FKey;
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

// What kind of failure an exception of the client (or the worker) stands for, so that a host
// can tell its user what failed and what to try without reading the message text.
enum class TFTPFailureKind : std::uint8_t {
  Other,              // anything else; the message says what
  HostNotFound,       // the name did not resolve
  ConnectionRefused,  // nothing listens on that port
  Unreachable,        // no route to the host or its network
  TimedOut,           // no answer in time
  ConnectionLost,     // the connection broke or the server closed it
  Interrupted,        // the client's user stopped the wait
  LoginRefused,       // wrong user or password
  TLSRefused,         // the server refused TLS, which was required
  CertificateRefused, // the server's certificate failed the check
  ServerRefused,      // the server refused a command (a 4xx or 5xx reply)
  ProtocolError,      // the server's replies broke the protocol
  TLSFellBack, // a warning, not a failure: "when available" TLS refused, the session is plain
};

// What the directory box's worker was doing when a failure happened.
enum class TFTPFailureStep : std::uint8_t {
  Unknown,    // none of these: a failure of the client used on its own
  Connection, // connecting, logging in, securing the session, or logging in again
  Walk,       // going to a directory
  Listing,    // reading the listing of a directory
  Operation,  // a change on the server (delete, rename, remove a tree) or a query about files
  Transfer,   // a download or an upload of the transfer queue
};

// A failure as a host reads it: its kind, what the worker was doing, the server's reply code
// for a refusal, the socket error number (Windows Sockets numbering) of a connection failure,
// the certificate for a refused one, and for a refused SSH host key the key.
struct TFTPFailure {
  TFTPFailureKind Kind = TFTPFailureKind::Other;
  TFTPFailureStep Step = TFTPFailureStep::Unknown;
  int ReplyCode = 0;
  int SocketError = 0;
  std::optional<TFTPCertificate> Certificate;
  // Set with Kind CertificateRefused when an SFTP server's host key was refused: unknown or
  // other (the host may ask its user and pin it, TSSHSettings) or changed (never pinned; the
  // known fingerprint is given). Certificate then describes the same key, for a host that shows
  // certificates only; a host that knows host keys looks here first.
  std::optional<TSSHHostKey> HostKey;
};

// The failure an exception stands for; an exception that carries another inside
// (std::throw_with_nested) stands for the one inside.
TFTPFailure FailureOf(const std::exception &error);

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
