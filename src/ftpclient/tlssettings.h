#pragma once

#include <cstdint>
#include <string>

namespace qm {

// How the control connection is secured (RFC 4217 for the explicit modes).
enum class TFTPTLSMode : std::uint8_t {
  Off,           // plain FTP
  Required,      // AUTH TLS before the login; a server that refuses it is not logged in to
  WhenAvailable, // AUTH TLS, and plain FTP when the server refuses it
  Implicit,      // TLS from the first byte, port 990 unless the host names one
};

// The newest protocol version the client offers; servers are tested with each.
enum class TFTPTLSMaxVersion : std::uint8_t { Newest, TLS12, TLS13 };

constexpr std::uint16_t kDefaultImplicitTLSPort = 990;

// Everything the client needs to secure a connection, copied whole: a second connection to
// the same server takes the same value.
struct TFTPTLSSettings {
  TFTPTLSMode Mode = TFTPTLSMode::Off;
  // SHA-256 of the server's certificate (64 hex digits, colons and blanks ignored). When set,
  // the certificate must be exactly this one, and neither the trust store nor the host name
  // is asked: it pins a self-signed server.
  std::string Fingerprint;
  // PEM file of the certificate authorities to trust instead of the system's store.
  std::string CAFile;
  TFTPTLSMaxVersion MaxVersion = TFTPTLSMaxVersion::Newest;

  bool Enabled() const { return Mode != TFTPTLSMode::Off; }
  bool operator==(const TFTPTLSSettings &) const = default;
};

// How the session in place is secured, for a host that shows it; all empty or false while
// disconnected.
struct TFTPSessionSecurity {
  // Of the control connection ("TLSv1.3"; "SSH-2.0" over SFTP, always encrypted); empty:
  // plain FTP.
  std::string TLSVersion;
  bool DataProtected = false;   // the server took PROT P: every data connection is secured
  bool FellBackToPlain = false; // TLS when available, and the server refused it
  bool Encrypted() const { return !TLSVersion.empty(); }
  bool operator==(const TFTPSessionSecurity &) const = default;
};

} // namespace qm
