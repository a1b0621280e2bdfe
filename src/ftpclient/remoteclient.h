#pragma once

// What the worker and the transfer queue ask of a session with a file server, whatever the
// protocol: TFTPClient speaks FTP behind it, TSFTPClient SFTP. Failures are the FTP client's
// exception types (errors.h), so that the worker's reports and the host's failure kinds stay the
// same.
//
// Thread contract, for every implementation: one thread makes every blocking call (Connect ...
// Store, the setters but the time-outs). Connected(), Host(), Username(), Password(),
// Settings(), Security() and the trace may be read from any other thread at any time, and
// Interrupt(), ClearInterruption() and the time-outs called from any thread.

#include "ftpclient/errors.h"
#include "ftpclient/linereader.h"
#include "ftpclient/remoteentry.h"
#include "ftpclient/sshsettings.h"
#include "ftpclient/tlssettings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// The protocol a directory box and its transfers speak.
enum class TRemoteProtocol : std::uint8_t { FTP, SFTP };
inline constexpr std::size_t kRemoteProtocolCount = 2; // the values of TRemoteProtocol

// How a session is made beyond host, user and password. A change of any of it is a change of
// server.
struct TConnectionSettings {
  TRemoteProtocol Protocol = TRemoteProtocol::FTP;
  TFTPTLSSettings TLS; // FTP: how the control and the data connections are secured
  TSSHSettings SSH;    // SFTP: host keys and the keys to log in with
  bool operator==(const TConnectionSettings &) const = default;

  // The settings of the protocol with its own part only, so that a change of the other
  // protocol's part is no change of server.
  static TConnectionSettings Of(TRemoteProtocol protocol, const TFTPTLSSettings &tls,
                                const TSSHSettings &ssh) {
    TConnectionSettings settings{protocol, {}, {}};
    if (protocol == TRemoteProtocol::FTP)
      settings.TLS = tls;
    else
      settings.SSH = ssh;
    return settings;
  }
};

// A digest of a file's bytes as the server computed it: Algorithm is "SHA-256", "SHA-1", "MD5"
// or "CRC32", Hex its value in lower-case hex.
struct TFileDigest {
  std::string Algorithm;
  std::string Hex;
};

class TRemoteClient {
public:
  virtual ~TRemoteClient() = default;

  // Fixed for the client's life: a session of another protocol is another client.
  virtual TRemoteProtocol Protocol() const = 0;

  // Used by the next Connect.
  virtual void SetHost(const std::string &host) = 0;
  virtual std::string Host() const = 0;
  virtual void SetUsername(const std::string &username) = 0;
  virtual std::string Username() const = 0;
  virtual void SetPassword(const std::string &password) = 0;
  virtual std::string Password() const = 0;
  // Used by the next Connect; the protocol of settings is the client's own.
  virtual void SetSettings(const TConnectionSettings &settings) = 0;
  virtual TConnectionSettings Settings() const = 0;
  // Bounds on making a connection, and on every reply and every read of a transfer.
  virtual void SetConnectTimeout(std::chrono::milliseconds timeout) = 0;
  virtual void SetReadTimeout(std::chrono::milliseconds timeout) = 0;

  // True exactly while connected and logged in; a connection that breaks answers false, and
  // the next Connect starts anew.
  virtual bool Connected() const = 0;
  // How the session in place is secured.
  virtual TFTPSessionSecurity Security() const = 0;
  // Called during Connect when a session goes on less safe than asked. Set before Connect.
  std::function<void(const std::string &warning, TFTPFailureKind kind)> OnWarning;

  // Connects and logs in with the stored details. Throws EFTPSocketError when the server cannot
  // be reached, EFTPReplyError when it refuses the login, EFTPError when the session cannot be
  // secured as asked; the client is then disconnected.
  virtual void Connect() = 0;
  // Connect, with the working directory asked for on the way where the protocol allows it, so
  // that the RetrieveCurrentDir that follows costs no round trip of its own.
  virtual void ConnectAndAskCurrentDir() = 0;
  // Logs out and closes the session; never throws.
  virtual void Quit() = 0;
  // Closes the session at once, without a word to the server.
  virtual void Disconnect() = 0;
  // Between requests: true when the server has ended the session since the last answer, and
  // the client is now disconnected.
  virtual bool SessionEndedByServer() = 0;
  // Ends every wait at once, the one under way and all later ones, with EFTPSocketError
  // wsa::kInterrupted, until ClearInterruption.
  virtual void Interrupt() = 0;
  virtual void ClearInterruption() = 0;

  // Each needs a login and throws EFTPReplyError with the server's text when the server
  // refuses; a name holding CR, LF or NUL is refused before anything is sent. Relative names
  // lie in the working directory.
  virtual std::string RetrieveCurrentDir() = 0;
  virtual void ChangeDir(const std::string &path) = 0;
  virtual void ChangeDirUp() = 0;
  // Makes a directory without entering it.
  virtual void MakeDir(const std::string &name) = 0;
  virtual void RemoveDir(const std::string &path) = 0;
  virtual void Delete(const std::string &name) = 0;
  virtual void Rename(const std::string &from, const std::string &to) = 0;
  virtual std::int64_t Size(const std::string &name) = 0;
  // Whether ModificationTime can answer on this session.
  virtual bool KnowsModificationTimes() const = 0;
  // The modification time in UTC as "20260102150405".
  virtual std::string ModificationTime(const std::string &name) = 0;
  // The server's digest of the file; nullopt when the session offers none.
  virtual std::optional<TFileDigest> FileDigest(const std::string &name) = 0;

  // The working directory's entries (specifier empty) or those the specifier names: with
  // details, each as one line of the server's long listing; without, each name alone. Each line to
  // sink while the transfer runs, bytes unchanged. The lines received before a failure have
  // reached the sink; a throw from the sink ends the listing and leaves the session usable.
  virtual void List(const LineSink &sink, const std::string &specifier, bool details) = 0;
  // The same into lines (cleared first), within the listing budget.
  virtual void List(std::vector<std::string> &lines, const std::string &specifier,
                    bool details) = 0;
  // The working directory's entries with their attributes, each to sink, for a protocol whose
  // listings come so; false, with nothing sent, where listings are text (List), as over FTP.
  // Failures as List's.
  using EntrySink = std::function<void(const TRemoteEntry &entry)>;
  virtual bool ListEntries(const EntrySink &sink) = 0;
  // The text with which the last listing ended, where a server may say that it cut the listing
  // short; empty where the protocol has no such text.
  virtual const std::string &LastListingReply() const = 0;

  // File transfers. The sink takes each piece received, the source fills a buffer and answers
  // 0 at the end; goOn is asked before every piece and at least every kCancelSlice while the
  // server is silent. A transfer that fails or is stopped may close the session (FTP's does);
  // the caller asks `Connected()` before going on.
  using TransferSink = std::function<void(const char *data, std::size_t size)>;
  using TransferSource = std::function<std::size_t(char *buffer, std::size_t size)>;
  using TransferGoOn = std::function<bool()>;
  enum class TransferEnd : std::uint8_t { Complete, Stopped };
  static constexpr std::chrono::milliseconds kCancelSlice{100};
  // Whether a transfer can start at an offset, so that a cut-off one is taken up where it ended.
  virtual bool ResumesTransfers() const = 0;
  // The file from offset on; announced: its size where known, else -1.
  virtual TransferEnd Retrieve(const std::string &name, std::int64_t offset, std::int64_t announced,
                               const TransferSink &sink, const TransferGoOn &goOn) = 0;
  // Writes the file; with an offset the server keeps what lies before it.
  virtual TransferEnd Store(const std::string &name, std::int64_t offset,
                            const TransferSource &source, const TransferGoOn &goOn) = 0;

  // The trace of what went to the server and came back, for tests and diagnostics; off by
  // default, secrets shown as "****".
  virtual void SetTraceEnabled(bool enabled) = 0;
  virtual std::vector<std::string> Trace() const = 0;
  // Appends the lines from line `first` on to lines and gives the trace's length.
  virtual std::size_t TraceSince(std::size_t first, std::vector<std::string> &lines) const = 0;
  virtual void ClearTrace() = 0;
};

} // namespace qm
