#pragma once

// An SFTP session (draft-ietf-secsh-filexfer-02, protocol version 3, as OpenSSH speaks it) over
// SSH (RFC 4253), on libssh in blocking mode. The server's host key is checked against an
// OpenSSH known_hosts file before any authentication; then public keys (the SSH agent, key
// files), the password and keyboard-interactive are tried in that order, as the server offers
// them. SFTP has no working directory: the session keeps one, resolved on the server
// (realpath), and names that do not begin with "/" are taken from there.
//
// Failures are those of the FTP client (ftpclient/errors.h), with the same kinds:
// EFTPSocketError for a connection that cannot be made, times out, breaks or is interrupted,
// ESSHHostKeyError (CertificateRefused) for a refused host key, EFTPLoginError for a refused
// login, EFTPReplyError with the SFTP status code (SSH_FX_*) for a refused operation, and
// EFTPProtocolError for a server that breaks the protocol. Any failure but a refused
// operation ends the session: Connected() answers false, and the next Connect starts anew.
//
// Thread contract: one worker thread makes every blocking call (Connect ... the operations,
// Disconnect) and the setters. Connected(), the trace and Interrupt() may be used from any
// other thread at any time.

#include "ftpclient/sessiontrace.h"
#include "sftpclient/hostkey.h"
#include "sftpclient/sftpentry.h"
#include "sftpclient/socketwatch.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ssh_session_struct;
struct sftp_session_struct;
struct sftp_attributes_struct;
struct sftp_file_struct;

namespace qm {

class TSFTPSession {
public:
  TSFTPSession();
  ~TSFTPSession();
  TSFTPSession(const TSFTPSession &) = delete;
  TSFTPSession &operator=(const TSFTPSession &) = delete;

  // Used by the next Connect (an empty user name stands for the local one). The host is "name",
  // "name:port", an IPv4 or IPv6 address, or
  // "[IPv6]:port"; the port is 22 unless given.
  void SetHost(const std::string &host) { FHost = host; }
  const std::string &Host() const { return FHost; }
  void SetUsername(const std::string &username) { FUsername = username; }
  const std::string &Username() const { return FUsername; }
  // For password and keyboard-interactive logins; never traced.
  void SetPassword(const std::string &password) { FPassword = password; }
  // The OpenSSH known_hosts file the host key is checked against and written to.
  void SetKnownHostsFile(const std::string &path) { FKnownHostsFile = path; }
  const std::string &KnownHostsFile() const { return FKnownHostsFile; }
  static std::string DefaultKnownHostsFile(); // ~/.ssh/known_hosts
  // Private key files tried, in order, after the agent (no passphrase: a key that needs one is
  // passed over).
  void SetKeyFiles(const std::vector<std::string> &files) { FKeyFiles = files; }
  // Whether the SSH agent of SSH_AUTH_SOCK is asked, where there is one.
  void SetUseAgent(bool use) { FUseAgent = use; }

  // Asked, on the worker thread during Connect, for a host key that is not known (Unknown or
  // Other); a changed key is refused without asking. Unset, every such key is refused.
  std::function<TSSHHostKeyAnswer(const TSSHHostKey &key)> OnHostKey;

  // Bounds on making a connection, and on every wait for the server after it.
  void SetConnectTimeout(std::chrono::milliseconds timeout) { FConnectTimeout = timeout; }
  void SetReadTimeout(std::chrono::milliseconds timeout) { FReadTimeout = timeout; }
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{30'000};
  static constexpr std::chrono::milliseconds kDefaultReadTimeout{30'000};

  // Connects, checks the host key, logs in and starts SFTP. See the top of this file for what
  // it throws.
  void Connect();
  // Closes the session at once; never throws.
  void Disconnect();
  // True exactly while connected and logged in.
  bool Connected() const { return FConnected.load(); }
  // Between requests: true when the server has ended the session since the last answer (the
  // connection closed under it), and the session is now disconnected. Reads only what has
  // arrived, without waiting.
  bool EndedByServer();
  // Ends every wait of the session at once, the one under way and all later ones, with
  // EFTPSocketError wsa::kInterrupted, until ClearInterruption. A name lookup under way still
  // runs to its end.
  void Interrupt() { FWatch.Interrupt(); }
  void ClearInterruption() { FWatch.ClearInterruption(); }

  // Each of these needs a login; a name holding NUL is refused before anything is sent
  // (sftpoperations.cpp).
  // The working directory, as the server resolved it.
  std::string RetrieveCurrentDir();
  // Resolves the path on the server and goes there; refused when it is not a directory.
  void ChangeDir(const std::string &path);
  void ChangeDirUp();
  void MakeDir(const std::string &name);
  void RemoveDir(const std::string &path);
  void Delete(const std::string &name);
  // Refused when the target exists, as over FTP: nothing is replaced.
  void Rename(const std::string &from, const std::string &to);
  // Of a plain file; refused for anything else.
  std::int64_t Size(const std::string &name);
  // As MDTM writes it, in UTC: "20260102150405".
  std::string ModificationTime(const std::string &name);
  // Whether anything (a link that leads nowhere included) has the name.
  bool Exists(const std::string &name);
  // The entries of the directory (the working directory for an empty path), each to sink as
  // it comes, without "." and ".." and without names that hold a "/". Only one entry is held
  // at a time. A throw from the sink ends the listing; the session stays usable, as it does
  // for a listing longer than kMaxListingBytes (EFTPError). A name listed twice is a server
  // listing in circles, which ends the session.
  using EntrySink = std::function<void(TSFTPEntry &&entry)>;
  void List(const std::string &path, const EntrySink &sink);

  // File transfers (sftptransfers.cpp). The sink takes each piece received, the source fills a
  // buffer and answers 0 at the end; goOn is asked before every piece and every
  // TRemoteClient::kCancelSlice while the server is silent. Reads and writes are pipelined: up to
  // kRequestsInFlight requests of kPieceSize wait for the server at once. A stopped transfer ends
  // its requests and closes the file; the session stays usable.
  using TransferSink = std::function<void(const char *data, std::size_t size)>;
  using TransferSource = std::function<std::size_t(char *buffer, std::size_t size)>;
  using TransferGoOn = std::function<bool()>;
  enum class TransferEnd : std::uint8_t { Complete, Stopped };
  static constexpr std::size_t kPieceSize = 64 * 1024;
  static constexpr std::size_t kRequestsInFlight = 32;
  // The file from offset on.
  TransferEnd Retrieve(const std::string &name, std::int64_t offset, const TransferSink &sink,
                       const TransferGoOn &goOn);
  // Writes the source's bytes from offset on; at offset 0 the file is made anew, beyond it the
  // bytes before it stay.
  TransferEnd Store(const std::string &name, std::int64_t offset, const TransferSource &source,
                    const TransferGoOn &goOn);

  // The trace of what was sent ("> AUTH publickey", "> OPENDIR /pub"), what came back
  // ("< 3 entries", "< refused") and changes of state ("* logged in"). Off by default; the
  // password shows as "****".
  void SetTraceEnabled(bool enabled) { FTrace.SetEnabled(enabled); }
  std::vector<std::string> Trace() const { return FTrace.Lines(); }
  // Appends the lines from line `first` on to `lines` and gives the trace's length.
  std::size_t TraceSince(std::size_t first, std::vector<std::string> &lines) const {
    return FTrace.LinesSince(first, lines);
  }
  void ClearTrace() { FTrace.Clear(); }

private:
  void OpenSocket();
  void StartSSH();
  void CheckHostKey();
  void Authenticate();
  bool AuthenticateWithAgent();
  bool AuthenticateWithKeyFiles();
  bool AuthenticateWithPassword();
  bool AuthenticateKeyboardInteractive();
  void StartSFTP();
  // SSH_FXP_WRITE requests of one upload, several in flight, and their answers.
  class WritePipeline {
  public:
    WritePipeline(TSFTPSession &session, struct ::sftp_file_struct *file, const std::string &path);
    void Send(std::uint64_t offset, const char *data, std::size_t size);
    // The status code of the next answer to come; nothing when goOn (if given) stopped the
    // wait, which keeps what came of the answer for the next call.
    std::optional<std::uint32_t> AwaitOne(const TransferGoOn *goOn);
    std::size_t InFlight() const { return FIds.size(); }
    // Whether a piece of size bytes goes out now: fewer than kRequestsInFlight wait, and the
    // channel's window takes it, so that sending never blocks on a server that reads nothing.
    bool RoomFor(std::size_t size) const;

  private:
    static constexpr std::size_t kLongestStatus = 64 * 1024;
    TSFTPSession &FSession;
    struct ::sftp_file_struct *FFile;
    std::string FPath;              // as failures name it
    std::deque<std::uint32_t> FIds; // of the requests not yet answered
    std::vector<char> FHeader;
    std::vector<char> FAnswer;
    std::size_t FHave = 0; // bytes of the next answer read so far
  };

  // SSH_FXP_READ requests of one download, several in flight, and their answers.
  class ReadPipeline {
  public:
    ReadPipeline(TSFTPSession &session, struct ::sftp_file_struct *file);
    void Ask(std::uint64_t offset);
    // The answer to the oldest request out: its status, and with SSH_FX_OK its data (held
    // until the next call); nothing when goOn stopped the wait, which keeps what came of the
    // answer for the next call.
    struct Answer {
      std::uint32_t Status;
      const char *Data;
      std::size_t Size;
    };
    std::optional<Answer> AwaitOne(const TransferGoOn &goOn);
    // Reads the answers to the requests still out, and drops them.
    void DropAll();
    std::size_t InFlight() const { return FOut.size(); }
    std::uint64_t OldestOffset() const { return FOut.front().Offset; }

  private:
    static constexpr std::size_t kLongestAnswer = kPieceSize + 1024;
    struct Request {
      std::uint32_t Id;
      std::uint64_t Offset;
    };
    TSFTPSession &FSession;
    struct ::sftp_file_struct *FFile;
    std::deque<Request> FOut; // asked, not yet answered, oldest first
    std::vector<char> FAnswer;
    std::size_t FHave = 0; // bytes of the oldest request's answer read so far
  };
  // Reads the channel until buffer holds size bytes (done of them already there), asking goOn,
  // where given, at every slice in which nothing came; false when it said to stop.
  bool ReadChannel(char *buffer, std::size_t size, std::size_t &done, const TransferGoOn *goOn);

  void RequireConnected() const;
  // The full path of a name: as it is when it begins with "/", else below the working
  // directory. Refuses a name holding NUL.
  std::string FullPath(const std::string &name) const;
  // The refusal of the SFTP call just made (EFTPReplyError with the status code, or with the
  // status given), or the session's failure when the connection is gone.
  [[noreturn]] void FailOperation(const std::string &what, const std::string &path,
                                  int status = kStatusOfLastCall);
  static constexpr int kStatusOfLastCall = -1;
  // The status code of the server's refusal of the SFTP call just made, or kNoStatus when it
  // failed otherwise (an answer that could not be read, a broken connection).
  int RefusalStatus() const;
  static constexpr int kNoStatus = -2;
  // The path as the server resolves it (REALPATH); a refusal fails with what, an answer that is
  // not an absolute path ends the session.
  std::string ResolvedPath(const char *path, const std::string &what);
  // One request on one path, traced ("> VERB path", "< ok"); a refusal fails with what.
  void RunOnPath(const char *verb, const std::string &name, const std::string &what,
                 const std::function<int(const char *path)> &request);
  TSFTPEntry EntryOf(const std::string &directory, const ::sftp_attributes_struct &attributes);
  // The failure of the libssh call just made, as the session's exception, with libssh's word
  // on it; ends the session. For a failure found by a reading of our own, libssh has no word
  // (what it holds is older).
  enum LibsshDetail : bool { kOwnReading = false, kLibsshCall = true };
  // connectionGone: known lost, whatever libssh's state says.
  static constexpr bool kConnectionGone = true;
  [[noreturn]] void FailSession(const std::string &what, LibsshDetail detail = kLibsshCall,
                                bool connectionGone = false);
  // A request that could not even be sent: the connection is lost, whatever else libssh says.
  [[noreturn]] void FailSending(const std::string &what);
  void ThrowIfInterrupted() const;
  void AddTrace(std::string line);

  std::string FHost;
  std::string FUsername;
  std::string FPassword;
  std::string FKnownHostsFile = DefaultKnownHostsFile();
  std::vector<std::string> FKeyFiles;
  bool FUseAgent = true;
  std::atomic<std::chrono::milliseconds> FConnectTimeout{kDefaultConnectTimeout};
  std::atomic<std::chrono::milliseconds> FReadTimeout{kDefaultReadTimeout};

  SocketWatch FWatch;
  std::string FPeer;           // "127.0.0.1:22", as failures name it
  std::string FKnownHostsName; // the host as known_hosts writes it
  int FSocket = -1;            // owned by FSSH once handed over
  ssh_session_struct *FSSH = nullptr;
  sftp_session_struct *FSFTP = nullptr;
  std::atomic<bool> FConnected{false};
  std::string FCurrentDir; // resolved; worker thread

  TSessionTrace FTrace;
};

} // namespace qm
