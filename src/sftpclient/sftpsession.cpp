/*
 * Opens, checks, logs in and closes an SSH session with an SFTP channel on it, doing the socket
 * connect itself so that a deadline or an interruption can end it. Connect runs the steps in a
 * fixed order, socket, SSH handshake, host key, authentication, SFTP start, and each step relies
 * on what the one before left in FSocket, FSSH or FSFTP. FWatch bounds the blocking libssh calls
 * with the read time-out and carries interruptions. A broken session goes through FailSession,
 * which shuts the socket down and picks the exception, while the libssh objects stay until
 * Disconnect frees them.
 */
#include "sftpclient/sftpsession.h"

#include "ftpclient/address.h"
#include "ftpclient/sshsettings.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace qm {

namespace {

// A server that keeps asking keyboard-interactive questions gets this many rounds of answers.
constexpr int kKeyboardInteractiveRounds = 8;

using Clock = std::chrono::steady_clock;

struct KeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyFree>;

struct CharFree {
  void operator()(char *text) const { ssh_string_free_char(text); }
};
using SSHText = std::unique_ptr<char, CharFree>;

// "SHA256:..." as ssh-keygen -l writes it; empty when libssh cannot hash the key.
std::string FingerprintOf(ssh_key key) {
  // libssh allocates the hash, so it is released below once the text has been made from it; the
  // text is a separate allocation that SSHText frees.
  unsigned char *hash = nullptr;
  std::size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
    return {};
  const SSHText text(ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length));
  ssh_clean_pubkey_hash(&hash);
  return text ? std::string(text.get()) : std::string();
}

const char *StateText(TSSHHostKeyState state) {
  switch (state) {
  case TSSHHostKeyState::Known:
    return "known";
  case TSSHHostKeyState::Unknown:
    return "unknown";
  case TSSHHostKeyState::Changed:
    return "changed";
  case TSSHHostKeyState::Other:
    return "other";
  }
  // Reached only for a value outside the enumerators, since each of them returns above.
  return "unknown";
}

// The fingerprint of the first key of the key's type that the known_hosts file holds for the
// host (libssh names no such key when it reports a changed one); empty when there is none.
std::string KnownFingerprint(const std::string &file, const std::string &host, ssh_key key) {
  // A file that cannot be opened yields no lines, so it gives the same empty result as a file
  // without a matching key.
  std::ifstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    ssh_knownhosts_entry *entry = nullptr;
    // The host match is left to libssh, which also understands hashed names and "[host]:port"
    // patterns. The key type has to agree too: a host may have an RSA and an Ed25519 line, and
    // only the one of the offered type can be what the key changed from.
    const bool matches = ssh_known_hosts_parse_line(host.c_str(), line.c_str(), &entry) == SSH_OK &&
                         entry && entry->publickey &&
                         ssh_key_type(entry->publickey) == ssh_key_type(key);
    const std::string fingerprint = matches ? FingerprintOf(entry->publickey) : std::string();
    // Freed in every round, matching or not; the fingerprint is already a copy of its own.
    ssh_knownhosts_entry_free(entry);
    if (!fingerprint.empty())
      return fingerprint;
  }
  return {};
}

// A non-blocking connect bounded by the deadline and cut short by the interruption's
// descriptor; the connected socket, blocking again, for libssh. Throws EFTPSocketError.
int ConnectSocket(const Endpoint &endpoint, Clock::time_point deadline, const SocketWatch &watch) {
  // Non-blocking, so that connect returns at once and the wait happens in poll, where the deadline
  // and an interruption can end it. Close-on-exec keeps the descriptor out of programs the process
  // starts.
  const int fd = ::socket(endpoint.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw SocketErrorFromErrno(errno, endpoint.Text());
  // Takes the error as a value because close may overwrite errno before the exception is built.
  const auto fail = [&](int error) {
    ::close(fd);
    throw SocketErrorFromErrno(error, endpoint.Text());
  };
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&endpoint.Address), endpoint.Length) != 0) {
    // EINPROGRESS means the connect goes on in the background; any other error is final for this
    // endpoint.
    if (errno != EINPROGRESS)
      fail(errno);
    for (;;) {
      if (watch.Interrupted()) {
        ::close(fd);
        throw EFTPSocketError(wsa::kInterrupted, "Interrupted", endpoint.Text());
      }
      // Computed anew in each round, so that a signal waking poll does not lengthen the wait: with
      // 10 s allowed and a signal after 4 s, the next poll gets about 6 s.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Also keeps a negative number from poll, which would take it as a wait without end.
      if (left <= 0) {
        ::close(fd);
        throw SocketTimedOut(endpoint.Text());
      }
      // The second descriptor is there only to wake poll; the check at the top of the next round
      // then throws for the interruption.
      pollfd fds[2] = {{fd, POLLOUT, 0}, {watch.InterruptionFd(), POLLIN, 0}};
      if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
        fail(errno);
      // Any event ends the wait, POLLERR and POLLHUP included, as a failed connect reports itself
      // that way; success or failure is read from SO_ERROR next.
      if (fds[0].revents != 0)
        break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
      fail(errno);
    if (error != 0)
      fail(error);
  }
  // SFTP exchanges many small requests and answers; without this, Nagle's algorithm could hold a
  // small request back until earlier data is acknowledged.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

} // namespace

TSFTPSession::TSFTPSession() = default;

TSFTPSession::~TSFTPSession() {
  Disconnect();
}

// With HOME unset the result is "/.ssh/known_hosts", a path from the root.
std::string TSFTPSession::DefaultKnownHostsFile() {
  const char *home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.ssh/known_hosts";
}

void TSFTPSession::ThrowIfInterrupted() const {
  if (FWatch.Interrupted())
    throw EFTPSocketError(wsa::kInterrupted, "Interrupted", FPeer.empty() ? FHost : FPeer);
}

// Starts by dropping whatever an earlier session, finished or failed, left behind. The host key is
// checked before Authenticate so that no password or key signature goes to a server not yet
// accepted. FConnected is set last: until then RequireConnected turns file operations away.
void TSFTPSession::Connect() {
  Disconnect();
  ThrowIfInterrupted();
  OpenSocket();
  StartSSH();
  CheckHostKey();
  Authenticate();
  StartSFTP();
  FConnected = true;
  AddTrace("* logged in");
}

void TSFTPSession::OpenSocket() {
  const HostPort hostPort = ParseHostPort(FHost, kDefaultSSHPort);
  const std::vector<Endpoint> endpoints = Resolve(hostPort);
  // One deadline serves all addresses together. With 10 s allowed, a first address that is refused
  // after 7 s leaves 3 s for the second.
  const Clock::time_point deadline = Clock::now() + FConnectTimeout.load();
  for (std::size_t index = 0; index < endpoints.size(); ++index) {
    try {
      FSocket = ConnectSocket(endpoints[index], deadline, FWatch);
      FPeer = endpoints[index].Text();
      break;
    } catch (const EFTPSocketError &error) {
      // A failed address only leads to the next one; the caller sees the error of the last. An
      // interruption is meant for the whole connect, so it ends the loop at once.
      if (index + 1 == endpoints.size() || error.ErrorNumber() == wsa::kInterrupted)
        throw;
    }
  }
  FWatch.Attach(FSocket);
  AddTrace("* connected " + FPeer);

  FSSH = ssh_new();
  if (!FSSH) {
    Disconnect();
    throw EFTPError("libssh could not make a session");
  }
  const unsigned int port = hostPort.Port;
  const bool processConfig = false; // the session's settings are all its own
  const int verbosity = SSH_LOG_NOLOG;
  const char *user = FUsername.c_str();
  // The chain stops at the first option refused. An empty user name is not set, which leaves
  // libssh to its default, the local user's name. SSH_OPTIONS_FD makes libssh use the socket
  // connected above instead of opening one itself.
  if (ssh_options_set(FSSH, SSH_OPTIONS_HOST, hostPort.Host.c_str()) != SSH_OK ||
      ssh_options_set(FSSH, SSH_OPTIONS_PORT, &port) != SSH_OK ||
      (!FUsername.empty() && ssh_options_set(FSSH, SSH_OPTIONS_USER, user) != SSH_OK) ||
      ssh_options_set(FSSH, SSH_OPTIONS_KNOWNHOSTS, FKnownHostsFile.c_str()) != SSH_OK ||
      ssh_options_set(FSSH, SSH_OPTIONS_PROCESS_CONFIG, &processConfig) != SSH_OK ||
      ssh_options_set(FSSH, SSH_OPTIONS_LOG_VERBOSITY, &verbosity) != SSH_OK ||
      ssh_options_set(FSSH, SSH_OPTIONS_FD, &FSocket) != SSH_OK)
    FailSession("Settings refused");
}

void TSFTPSession::StartSSH() {
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  const int result = ssh_connect(FSSH);
  // Cleared before the result is looked at: FailSession throws, and a later Disconnect would
  // otherwise close a descriptor that libssh closes too.
  FSocket = -1; // libssh owns it from here on, and closes it with the session
  if (result != SSH_OK)
    FailSession("SSH handshake failed");
}

// Returns only when the key is known or has been accepted; every other outcome throws. It needs
// the finished handshake, as the server's key comes from there.
void TSFTPSession::CheckHostKey() {
  ssh_key rawKey = nullptr;
  if (ssh_get_server_publickey(FSSH, &rawKey) != SSH_OK)
    FailSession("No host key");
  const KeyPtr key(rawKey);
  TSSHHostKey hostKey;
  hostKey.Type = ssh_key_type_to_char(ssh_key_type(key.get()));
  hostKey.Fingerprint = FingerprintOf(key.get());
  char *entryText = nullptr;
  // The exported line starts with the host as known_hosts writes it, so its first word is the name
  // to show and to look up: "[example]:2222 ssh-ed25519 ..." gives "[example]:2222". If the export
  // fails, Host stays empty.
  if (ssh_session_export_known_hosts_entry(FSSH, &entryText) == SSH_OK) {
    const SSHText entry(entryText);
    const std::string line(entry.get());
    hostKey.Host = line.substr(0, line.find(' '));
  }
  switch (ssh_session_is_known_server(FSSH)) {
  case SSH_KNOWN_HOSTS_OK:
    hostKey.State = TSSHHostKeyState::Known;
    break;
  case SSH_KNOWN_HOSTS_CHANGED: {
    hostKey.State = TSSHHostKeyState::Changed;
    hostKey.KnownFingerprint = KnownFingerprint(FKnownHostsFile, hostKey.Host, key.get());
    break;
  }
  // The host is in known_hosts, but with a key of another type. This is put to OnHostKey below,
  // just as an unknown key is.
  case SSH_KNOWN_HOSTS_OTHER:
    hostKey.State = TSSHHostKeyState::Other;
    break;
  case SSH_KNOWN_HOSTS_UNKNOWN:
  // The known_hosts file itself does not exist, which is treated as a host not listed in it.
  case SSH_KNOWN_HOSTS_NOT_FOUND:
    hostKey.State = TSSHHostKeyState::Unknown;
    break;
  case SSH_KNOWN_HOSTS_ERROR:
    FailSession("Cannot check the host key against " + FKnownHostsFile);
  }
  FKnownHostsName = hostKey.Host;
  AddTrace("* host key " + hostKey.Type + " " + hostKey.Fingerprint + " " +
           StateText(hostKey.State));
  if (hostKey.State == TSSHHostKeyState::Known)
    return;

  std::string refusal;
  // A changed key is never put to OnHostKey, so no answer can let it through.
  if (hostKey.State == TSSHHostKeyState::Changed) {
    refusal = "The host key of " + hostKey.Host + " has changed: it is " + hostKey.Fingerprint +
              ", known as " + hostKey.KnownFingerprint + " in " + FKnownHostsFile;
  } else {
    // Without a handler the key is refused.
    const TSSHHostKeyAnswer answer = OnHostKey ? OnHostKey(hostKey) : TSSHHostKeyAnswer::Refuse;
    if (answer == TSSHHostKeyAnswer::AcceptOnce) {
      AddTrace("* host key accepted once");
      return;
    }
    if (answer == TSSHHostKeyAnswer::AcceptAlways) {
      // A key that was to be remembered but cannot be written ends the connect, rather than
      // passing as accepted once.
      if (ssh_session_update_known_hosts(FSSH) != SSH_OK)
        FailSession("Cannot write the host key to " + FKnownHostsFile);
      AddTrace("* host key accepted always");
      return;
    }
    refusal = "The host key " + hostKey.Type + " " + hostKey.Fingerprint + " of " + hostKey.Host +
              " is not known, and was refused";
  }
  AddTrace("* host key refused");
  // The session is closed before the throw; hostKey is a local value, so the exception can still
  // carry it.
  Disconnect();
  throw ESSHHostKeyError(refusal, hostKey);
}

void TSFTPSession::Authenticate() {
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> AUTH none");
  // Besides trying a login without credentials, this request makes the server name the methods it
  // takes; ssh_userauth_list has nothing to report before it.
  int result = ssh_userauth_none(FSSH, nullptr);
  if (result == SSH_AUTH_ERROR)
    FailSession("Authentication failed");
  if (result == SSH_AUTH_SUCCESS) {
    AddTrace("< accepted");
    return;
  }
  const auto offered = [this](int method) {
    // Asked again for each method, because the server may change its list after a refusal or a
    // partial success.
    return (ssh_userauth_list(FSSH, nullptr) & method) != 0;
  };
  // Agent first, then key files, then password, then keyboard-interactive: the first success ends
  // the search, and the password is sent only when no key was enough.
  if (offered(SSH_AUTH_METHOD_PUBLICKEY) && (AuthenticateWithAgent() || AuthenticateWithKeyFiles()))
    return;
  if (offered(SSH_AUTH_METHOD_PASSWORD) && AuthenticateWithPassword())
    return;
  if (offered(SSH_AUTH_METHOD_INTERACTIVE) && AuthenticateKeyboardInteractive())
    return;
  // FUsername and FPeer outlast Disconnect, so the message can still name them.
  Disconnect();
  throw EFTPLoginError(0, "Login refused for " + FUsername + " on " + FPeer);
}

namespace {
// The outcome of one authentication call: true for success; a refusal (or a partial success,
// after which another method must follow) false. Error throws through fail.
template <typename Fail> bool Accepted(int result, Fail fail) {
  if (result == SSH_AUTH_ERROR)
    fail();
  return result == SSH_AUTH_SUCCESS;
}
} // namespace

bool TSFTPSession::AuthenticateWithAgent() {
  if (!FUseAgent || !std::getenv("SSH_AUTH_SOCK"))
    return false;
  AddTrace("> AUTH agent");
  // An agent that cannot be reached, or holds no key the server takes, is only a refusal.
  const bool accepted = ssh_userauth_agent(FSSH, nullptr) == SSH_AUTH_SUCCESS;
  // Any agent result but success counts as a refusal, which would also swallow an interruption
  // during the call; this check lets it end the connect.
  ThrowIfInterrupted();
  AddTrace(accepted ? "< accepted" : "< refused");
  return accepted;
}

bool TSFTPSession::AuthenticateWithKeyFiles() {
  for (const std::string &file : FKeyFiles) {
    ssh_key rawKey = nullptr;
    // No passphrase and no callback to ask for one are given, so an encrypted key fails here and
    // the next file is tried.
    if (ssh_pki_import_privkey_file(file.c_str(), nullptr, nullptr, nullptr, &rawKey) != SSH_OK) {
      AddTrace("* key file " + file + " not readable (or needs a passphrase)");
      continue;
    }
    const KeyPtr key(rawKey);
    AddTrace("> AUTH publickey " + file);
    const bool accepted = Accepted(ssh_userauth_publickey(FSSH, nullptr, key.get()),
                                   [&] { FailSession("Public key authentication failed"); });
    AddTrace(accepted ? "< accepted" : "< refused");
    if (accepted)
      return true;
  }
  return false;
}

bool TSFTPSession::AuthenticateWithPassword() {
  AddTrace("> AUTH password ****");
  const bool accepted = Accepted(ssh_userauth_password(FSSH, nullptr, FPassword.c_str()),
                                 [&] { FailSession("Password authentication failed"); });
  AddTrace(accepted ? "< accepted" : "< refused");
  return accepted;
}

bool TSFTPSession::AuthenticateKeyboardInteractive() {
  AddTrace("> AUTH keyboard-interactive");
  // The first call opens the exchange. While the result is SSH_AUTH_INFO the server has questions
  // waiting, and calling again sends the answers set in between.
  int result = ssh_userauth_kbdint(FSSH, nullptr, nullptr);
  for (int round = 0; result == SSH_AUTH_INFO && round < kKeyboardInteractiveRounds; ++round) {
    // A round may hold no prompts at all; it still has to be answered, so the call after the inner
    // loop is made regardless.
    const int prompts = ssh_userauth_kbdint_getnprompts(FSSH);
    for (int index = 0; index < prompts; ++index) {
      char echo = 0;
      ssh_userauth_kbdint_getprompt(FSSH, static_cast<unsigned int>(index), &echo);
      // A hidden prompt asks for the password; one shown asks for something we do not know.
      const char *answer = echo ? "" : FPassword.c_str();
      AddTrace(echo ? "> answer (empty)" : "> answer ****");
      if (ssh_userauth_kbdint_setanswer(FSSH, static_cast<unsigned int>(index), answer) < 0)
        FailSession("Keyboard-interactive authentication failed");
    }
    result = ssh_userauth_kbdint(FSSH, nullptr, nullptr);
  }
  // If the server still asks after the last allowed round, the result is SSH_AUTH_INFO, which
  // Accepted turns into a plain refusal.
  const bool accepted =
      Accepted(result, [&] { FailSession("Keyboard-interactive authentication failed"); });
  AddTrace(accepted ? "< accepted" : "< refused");
  return accepted;
}

void TSFTPSession::StartSFTP() {
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> SFTP start");
  FSFTP = sftp_new(FSSH);
  if (!FSFTP)
    FailSession("The server refused the SFTP subsystem");
  if (sftp_init(FSFTP) != SSH_OK)
    FailSession("SFTP start failed");
  AddTrace("< version " + std::to_string(FSFTP->version));
  AddTrace("> REALPATH .");
  try {
    // The server resolves "." to the directory the login starts in; FullPath later puts it before
    // every relative name.
    FCurrentDir = ResolvedPath(".", "Cannot find the start directory");
  } catch (const EFTPReplyError &refusal) {
    FailSession(refusal.what()); // without a start the session is of no use
  }
  AddTrace("< " + FCurrentDir);
}

void TSFTPSession::FailSending(const std::string &what) {
  FailSession(what, kLibsshCall, kConnectionGone);
}

// Always throws. An interruption takes precedence, then a time-out, then a closed connection, and
// what remains is a protocol error.
void TSFTPSession::FailSession(const std::string &what, LibsshDetail libsshDetail,
                               bool connectionGone) {
  // The detail, the closed state and the time-out are all read before ShutDown, since shutting the
  // socket down would itself make the session look closed.
  const std::string detail = FSSH && libsshDetail == kLibsshCall ? ssh_get_error(FSSH) : "";
  // The server may end the SFTP channel alone, mid-answer, with the SSH connection still up;
  // while answers it sent before wait unread, libssh reports that only to a request sent.
  const bool closed =
      connectionGone || (FSSH && ((ssh_get_status(FSSH) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0 ||
                                  (FSFTP && ssh_channel_is_eof(FSFTP->channel))));
  const bool timedOut = FWatch.TimedOut();
  // The socket goes at once, so that nothing waits on it any more and every later libssh call
  // fails at once; the libssh objects go with the next Connect or Disconnect, after the
  // callers' open files and directories have closed on them.
  FWatch.ShutDown();
  // During Connect the flag is still false, so a failed login leaves no "* disconnected" line; the
  // exchange also keeps a later Disconnect from tracing it again.
  if (FConnected.exchange(false))
    AddTrace("* disconnected");
  ThrowIfInterrupted();
  if (timedOut)
    throw SocketTimedOut(FPeer);
  const std::string reason = detail.empty() ? what : what + ": " + detail;
  if (closed)
    throw EFTPSocketError(wsa::kConnectionReset, reason, FPeer);
  throw EFTPProtocolError(reason);
}

bool TSFTPSession::EndedByServer() {
  if (!FConnected || !FSSH || !FSFTP)
    return false;
  pollfd waiting{ssh_get_fd(FSSH), POLLIN, 0};
  // With a time-out of 0 this only looks and never waits. The socket is readable both for data and
  // for the peer's close; the channel poll below tells them apart.
  if (::poll(&waiting, 1, 0) <= 0)
    return false; // at rest a server sends nothing unasked
  AddTrace("* the server spoke unasked");
  // A poll of no time reads what came: a close, or packets that libssh keeps for later.
  const int polled = ssh_channel_poll_timeout(FSFTP->channel, 0, 0);
  // Packets that leave the channel and connection open, such as a keep-alive request, do not count
  // as an end.
  if (polled != SSH_ERROR && polled != SSH_EOF && ssh_is_connected(FSSH) &&
      !ssh_channel_is_closed(FSFTP->channel))
    return false;
  Disconnect();
  return true;
}

// May be called in any state and repeatedly, as each part is checked and then reset. Connect, the
// destructor and several failure paths rely on that.
void TSFTPSession::Disconnect() {
  if (FConnected.exchange(false))
    AddTrace("* disconnected");
  // Comes before the socket is closed, so that the watch does not act on a descriptor number the
  // system may hand out again.
  FWatch.Detach();
  if (FSFTP) {
    // Freed before the SSH session, because the SFTP channel belongs to it.
    sftp_free(FSFTP);
    FSFTP = nullptr;
  }
  if (FSSH) {
    // Closes without sending a disconnect message, which a dead or shut-down connection could not
    // carry anyway.
    ssh_silent_disconnect(FSSH);
    ssh_free(FSSH);
    FSSH = nullptr;
  }
  // Still set only when the session ended before ssh_connect was called; after that libssh has
  // closed it.
  if (FSocket >= 0) {
    ::close(FSocket);
    FSocket = -1;
  }
  FCurrentDir.clear();
}

void TSFTPSession::AddTrace(std::string line) {
  FTrace.Add(std::move(line));
}

} // namespace qm
