#pragma once

// TRemoteClient over an SFTP session, so that the worker and the transfer queue browse and
// transfer over SFTP as over FTP. What the worker learns from FTP's reply codes it learns here
// from codes mapped from SFTP's status: 550 for a file that is not there, not allowed or not
// fit (no such file, permission denied, failure), 502 for an operation the server lacks, 552
// for a full disk. The session's own code stays in the message.
//
// Host keys follow the settings (TSSHSettings): known_hosts decides, and an unknown key is
// taken only when its fingerprint is the pinned one, written to known_hosts when the settings
// say to remember it. Any other unknown key, and every changed one, ends the connect before
// any authentication with ESSHHostKeyError, whose failure carries the key.
//
// Thread contract: as TRemoteClient's. FLock guards the details (host, user, password,
// settings), which other threads may read; the session is the worker thread's but for its
// own thread-safe members (Connected, Interrupt, the trace).

#include "ftpclient/remoteclient.h"
#include "sftpclient/sftpsession.h"

#include <mutex>

namespace qm {

class TSFTPClient : public TRemoteClient {
public:
  TSFTPClient();

  TRemoteProtocol Protocol() const override { return TRemoteProtocol::SFTP; }

  // The host is "name", "name:port", an IPv4 or IPv6 address, or "[IPv6]:port"; the port is
  // 22 unless given.
  void SetHost(const std::string &host) override;
  std::string Host() const override;
  void SetUsername(const std::string &username) override;
  std::string Username() const override;
  void SetPassword(const std::string &password) override;
  std::string Password() const override;
  // The SSH part of the settings; the TLS part is no concern of SFTP's and is not kept.
  void SetSettings(const TConnectionSettings &settings) override;
  TConnectionSettings Settings() const override;
  void SetConnectTimeout(std::chrono::milliseconds timeout) override {
    FSession.SetConnectTimeout(timeout);
  }
  void SetReadTimeout(std::chrono::milliseconds timeout) override {
    FSession.SetReadTimeout(timeout);
  }

  bool Connected() const override { return FSession.Connected(); }
  // Every SFTP session is encrypted: the version is SSH's, and data always protected.
  TFTPSessionSecurity Security() const override;

  void Connect() override;
  // The login resolves the working directory already.
  void ConnectAndAskCurrentDir() override { Connect(); }
  // SFTP has no logout of its own: the session closes.
  void Quit() override { FSession.Disconnect(); }
  void Disconnect() override { FSession.Disconnect(); }
  // At rest the server says nothing unasked: what waits on the connection is read without
  // waiting, and an end there ends the session.
  bool SessionEndedByServer() override { return FSession.EndedByServer(); }
  void Interrupt() override { FSession.Interrupt(); }
  void ClearInterruption() override { FSession.ClearInterruption(); }

  std::string RetrieveCurrentDir() override;
  void ChangeDir(const std::string &path) override;
  void ChangeDirUp() override;
  void MakeDir(const std::string &name) override;
  void RemoveDir(const std::string &path) override;
  void Delete(const std::string &name) override;
  // Replaces a plain file of the new name, as FTP's rename does; refused for anything else
  // that has the name.
  void Rename(const std::string &from, const std::string &to) override;
  std::int64_t Size(const std::string &name) override;
  bool KnowsModificationTimes() const override { return true; }
  std::string ModificationTime(const std::string &name) override;
  // OpenSSH offers no digest of a file.
  std::optional<TFileDigest> FileDigest(const std::string &) override { return std::nullopt; }

  // The specifier is a directory (empty: the working one) or FTP's listing options ("-a",
  // "-p"), which SFTP needs no more: every entry comes, and "-p" marks directories with a "/".
  // With details, each entry's line is the one the server wrote for it (its long name).
  void List(const LineSink &sink, const std::string &specifier, bool details) override;
  void List(std::vector<std::string> &lines, const std::string &specifier, bool details) override;
  bool ListEntries(const EntrySink &sink) override;
  // SFTP never cuts a listing short with a word of its own.
  const std::string &LastListingReply() const override { return FNoListingReply; }

  // Every transfer may start at an offset; a silent server is cut short by the read time-out or
  // Interrupt, and goOn is asked before every piece and every kCancelSlice while the server is
  // silent. A stopped transfer keeps the session.
  bool ResumesTransfers() const override { return true; }
  TransferEnd Retrieve(const std::string &name, std::int64_t offset, std::int64_t announced,
                       const TransferSink &sink, const TransferGoOn &goOn) override;
  TransferEnd Store(const std::string &name, std::int64_t offset, const TransferSource &source,
                    const TransferGoOn &goOn) override;

  // The session's trace: "> OPENDIR /pub", "< 3 entries", "* logged in".
  void SetTraceEnabled(bool enabled) override { FSession.SetTraceEnabled(enabled); }
  std::vector<std::string> Trace() const override { return FSession.Trace(); }
  std::size_t TraceSince(std::size_t first, std::vector<std::string> &lines) const override {
    return FSession.TraceSince(first, lines);
  }
  void ClearTrace() override { FSession.ClearTrace(); }

private:
  // Runs a call of the session with its refusals given FTP's codes.
  template <typename Call> auto Refusing(Call &&call) -> decltype(call());
  TSSHHostKeyAnswer AnswerFor(const TSSHHostKey &key) const;
  // Whether the name is a plain file that a rename onto it may replace.
  bool ReplaceableFile(const std::string &name);
  // A name beside the file's for it to wait under while another takes its name.
  static std::string AsideName(const std::string &name);

  TSFTPSession FSession;
  mutable std::mutex FLock; // guards the four below
  std::string FHost;
  std::string FUsername;
  std::string FPassword;
  TSSHSettings FSSH;
  const std::string FNoListingReply;
};

// The FTP reply code that stands for an SFTP status code in a refusal.
int FTPCodeOfSFTPStatus(int status);

} // namespace qm
