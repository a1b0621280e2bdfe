#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

// Everything an SFTP session needs beyond host, user and password, copied whole like the TLS
// settings: a second connection to the same server takes the same value.
//
// Host keys are trusted as server certificates are over FTP: a key that known_hosts does not
// hold ends the connect before any authentication, with a failure that carries the key
// (TFTPFailure::HostKey). The host shows it, and when its user accepts it sets
// PinnedHostKeyFingerprint (and RememberPinnedHostKey to accept it always) and connects again;
// that connect takes exactly that key. A changed key (known_hosts holds another of the same
// type) is refused whatever is pinned.
struct TSSHSettings {
  // The OpenSSH known_hosts file host keys are checked against and written to; empty:
  // ~/.ssh/known_hosts.
  std::string KnownHostsFile;
  // Private key files tried, in order, after the agent; a key that needs a passphrase is passed
  // over.
  std::vector<std::string> KeyFiles;
  // Whether the SSH agent of SSH_AUTH_SOCK is asked, where there is one.
  bool UseAgent = true;
  // SHA-256 fingerprint of a host key that known_hosts does not hold and the user accepted, as
  // ssh-keygen -l writes it ("SHA256:" and base64 without padding). An unknown key with exactly
  // this fingerprint is taken; any other is refused as without a pin.
  std::string PinnedHostKeyFingerprint;
  // The pinned key is written to known_hosts when it is taken, so that later connects know it.
  bool RememberPinnedHostKey = false;

  bool operator==(const TSSHSettings &) const = default;
};

// The port of an SFTP server whose host names none.
constexpr std::uint16_t kDefaultSSHPort = 22;

} // namespace qm
