/*
 * Words a failure for the user from its kind and from the place where it happened. Summary() picks
 * one sentence per kind, and the kinds that say nothing more exact share the sentence at its end.
 * DescribeFailure() pairs that sentence with the library's text, which is passed through and never
 * examined.
 */
#include "failuretext.h"

namespace ftpbrowse {

namespace {

std::string Summary(const qm::TFTPFailure &failure, const FailurePlace &place) {
  const std::string &host = place.Host;
  // The action has to read on after "The server refused to", as the last sentence puts it there;
  // an empty one gives "The server refused to carry out the last command".
  const std::string action = place.Action.empty() ? "carry out the last command" : place.Action;
  const std::string protocol = place.Protocol == qm::TRemoteProtocol::SFTP ? "SFTP" : "FTP";
  using Kind = qm::TFTPFailureKind;
  switch (failure.Kind) {
  case Kind::HostNotFound:
    return "The host name of " + host + " is not known: check its spelling and the network";
  case Kind::ConnectionRefused:
    return "No " + protocol + " server answers at " + host +
           ": check the host and the port, and that the "
           "server runs";
  case Kind::Unreachable:
    return host + " cannot be reached from here: check the network connection";
  case Kind::TimedOut:
    return host + " did not answer in time: try again later, or check that no firewall is in "
                  "the way";
  case Kind::ConnectionLost:
    return "The connection to " + host + " broke off: the next command connects again";
  case Kind::Interrupted:
    return "The connection to " + host + " was stopped";
  case Kind::LoginRefused:
    return "Login refused: " + host + " did not accept the password of " + place.User;
  case Kind::TLSRefused:
    return host + " refused TLS, which this connection requires: nothing was sent; choose "
                  "another security only on a network you trust";
  // This kind covers both SSH host keys and TLS certificates; a HostKey in the failure marks the
  // SSH case. A changed key is shown with the known and the new fingerprint, so that they can be
  // compared, and any other state with the key's type and fingerprint.
  case Kind::CertificateRefused:
    if (failure.HostKey)
      return std::string(
          failure.HostKey->State == qm::TSSHHostKeyState::Changed
              ? "The host key of " + host + " has changed, so nothing was sent: known is " +
                    failure.HostKey->KnownFingerprint + ", the server showed " +
                    failure.HostKey->Fingerprint +
                    ". Ask the server's owner before trusting the new one."
              : "The host key of " + host + " is not known (" + failure.HostKey->Type + " " +
                    failure.HostKey->Fingerprint + "): nothing was sent");
    // The certificate may be missing from the failure; the reason in brackets is then left out.
    return "The certificate of " + host + " is not trusted" +
           (failure.Certificate ? " (" + failure.Certificate->Refusal + ")" : std::string()) +
           ": nothing was sent";
  case Kind::TLSFellBack:
    return host + " refused TLS: this session is plain FTP, passwords and files travel "
                  "unencrypted";
  case Kind::ProtocolError:
    return host + " answered in a way " + protocol + " does not allow: the connection was closed";
  // These leave the switch for the general sentence below, which also serves a value that no case
  // names.
  case Kind::ServerRefused:
  case Kind::Other:
    break;
  }
  return "The server refused to " + action + " (" + host +
         "): check the name and your "
         "permissions there";
}

} // namespace

FailureText DescribeFailure(const qm::TFTPFailure &failure, const std::string &text,
                            const FailurePlace &place) {
  return {Summary(failure, place), text};
}

} // namespace ftpbrowse
