#pragma once

#include "ftpclient/errors.h"

#include <cstdint>
#include <string>

namespace qm {

// How the server's host key stands against the known_hosts file.
enum class TSSHHostKeyState : std::uint8_t {
  Known,   // the file holds this key for the host
  Unknown, // the file holds no key for the host (or there is no file yet)
  Changed, // the file holds another key of the same type for the host: refused, always
  Other,   // the file holds keys of other types only for the host
};

// What the user answers for a host key that is not known.
enum class TSSHHostKeyAnswer : std::uint8_t { Refuse, AcceptOnce, AcceptAlways };

// The server's host key as the check saw it.
struct TSSHHostKey {
  std::string Host;        // as known_hosts names it: "example.org", "[127.0.0.1]:2222"
  std::string Type;        // "ssh-ed25519", "rsa-sha2-512", ...
  std::string Fingerprint; // SHA-256, as ssh-keygen -l writes it: "SHA256:..."
  TSSHHostKeyState State = TSSHHostKeyState::Unknown;
  std::string KnownFingerprint; // for a changed key: the one known_hosts holds
};

// The host key was refused; the connection ended before any authentication. A failure of the
// kind CertificateRefused, as a refused server certificate over FTP: the certificate's
// fingerprint is the key's, AgainstPin tells a changed key.
class ESSHHostKeyError : public EFTPCertificateError {
public:
  ESSHHostKeyError(const std::string &message, TSSHHostKey key);
  const TSSHHostKey &Key() const { return FKey; }

private:
  TSSHHostKey FKey;
};

} // namespace qm
