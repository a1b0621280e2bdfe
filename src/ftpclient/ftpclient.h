#pragma once

// An FTP client over POSIX sockets: RFC 959 commands and replies, RFC 2428 extended passive
// mode with a fall-back to PASV, RFC 2389 FEAT and the UTF8 option, IPv4 and IPv6, and RFC 4217
// TLS (explicit with AUTH TLS, or implicit) on the control and every data connection.
//
// Thread contract: one worker thread makes every blocking call (Connect ... List, the setters,
// Disconnect). Connected(), Host(), Username(), Password(), TLS() and the trace may be read from
// any other thread at any time, and Interrupt() called from any thread.

#include "ftpclient/errors.h"
#include "ftpclient/interruption.h"
#include "ftpclient/linereader.h"
#include "ftpclient/listingbudget.h"
#include "ftpclient/remoteclient.h"
#include "ftpclient/reply.h"
#include "ftpclient/sessiontrace.h"
#include "ftpclient/tlssettings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class DataConnection;
class Socket;
class Stream;
class TLSContext;
class TLSStream;

// Ordinal 0 is binary: servers refuse SIZE in ASCII mode.
enum class TFTPTransferType : std::uint8_t { Binary = 0, Ascii = 1 };

class TFTPClient : public TRemoteClient {
public:
  TFTPClient();
  ~TFTPClient() override;
  TFTPClient(const TFTPClient &) = delete;
  TFTPClient &operator=(const TFTPClient &) = delete;

  TRemoteProtocol Protocol() const override { return TRemoteProtocol::FTP; }

  // Used by the next Connect. The host is "name", "name:port", an IPv4 or IPv6 address,
  // or "[IPv6]:port"; the port is 21 unless given.
  void SetHost(const std::string &host) override;
  std::string Host() const override;
  void SetUsername(const std::string &username) override;
  std::string Username() const override;
  void SetPassword(const std::string &password) override;
  std::string Password() const override;
  // How the next Connect secures the connection and checks the server's certificate.
  void SetTLS(const TFTPTLSSettings &tls);
  TFTPTLSSettings TLS() const;
  // The TLS of the settings.
  void SetSettings(const TConnectionSettings &settings) override { SetTLS(settings.TLS); }
  TConnectionSettings Settings() const override { return {TRemoteProtocol::FTP, TLS(), {}}; }

  // Stored for the next login, and sent at once while logged in.
  void SetTransferType(TFTPTransferType type);
  TFTPTransferType TransferType() const { return FTransferType; }

  // Bounds on making a connection, and on every reply and every read of a transfer; any
  // thread may set them, and the next wait keeps to them.
  void SetConnectTimeout(std::chrono::milliseconds timeout) override { FConnectTimeout = timeout; }
  void SetReadTimeout(std::chrono::milliseconds timeout) override { FReadTimeout = timeout; }
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{30'000};
  static constexpr std::chrono::milliseconds kDefaultReadTimeout{30'000};

  // True exactly while connected and logged in. A time-out, a dropped connection or a broken
  // reply closes the connection, so this then answers false and the next Connect starts anew.
  bool Connected() const override { return FState.load() == State::LoggedIn; }
  // How the session is secured; any thread. With "when available" TLS a server that refuses
  // AUTH TLS gets a plain session, password included: not encrypted, and fallen back, then.
  TFTPSessionSecurity Security() const override;
  // OnWarning tells of "when available" TLS that the server refused (TFTPFailureKind says so).
  // What this connection's server has taught the client (worker thread).
  bool EpsvRefused() const { return FQuirks.EpsvRefused; }
  bool Utf8On() const { return FQuirks.Utf8On; }
  // Whether this connection's FEAT reply lists the feature ("MDTM", "REST STREAM").
  bool Offers(std::string_view feature) const { return ListsFeature(FQuirks.Features, feature); }

  // Connects to the host (trying each of its addresses in order), secures the connection as
  // the TLS setting asks (AUTH TLS right after the greeting) and logs in with the user name and
  // password; secured, it sends PBSZ 0 and PROT P so that data connections are secured too.
  // Then it asks FEAT and sends OPTS UTF8 ON when the server lists UTF8, and
  // sets the transfer type (in the same write as OPTS UTF8 ON, which it does not wait for). Throws
  // EFTPSocketError when the server cannot be reached, EFTPReplyError when it refuses the login,
  // EFTPError when it refuses required TLS or its certificate fails the check (then nothing is sent
  // after the handshake); the client is then disconnected.
  void Connect() override;
  // Connect, with the PWD of the RetrieveCurrentDir that follows sent in the same write as the
  // transfer type: that call then answers from its reply, one round trip sooner. A command
  // sent in between makes it ask the server again.
  void ConnectAndAskCurrentDir() override;
  // Logs out (QUIT) and closes the connection; never throws.
  void Quit() override;
  // Closes the connection at once, without a word to the server.
  void Disconnect() override;
  // Between requests: true when the server has ended the session since the last reply (an
  // idle time-out, a restart), and the client is now disconnected; Connect then logs in again
  // with the same details. Costs a NOOP only when the server has sent something unasked.
  bool SessionEndedByServer() override;
  // Ends every wait of the client at once, the one under way and all later ones, with
  // EFTPSocketError wsa::kInterrupted, until ClearInterruption: for a thread that tears down
  // the client's user or cancels its work and must not wait for the server. A name lookup
  // under way still runs to its end.
  void Interrupt() override { FInterruption.Raise(); }
  // Lets the client wait again after Interrupt: for a user that cut one transfer short and
  // goes on with the next (worker thread, or any thread that orders it with Interrupt).
  void ClearInterruption() override { FInterruption.Clear(); }

  // Each of these needs a login and throws EFTPReplyError with the server's text when the
  // server refuses. A name holding CR, LF or NUL is refused before anything is sent.
  std::string RetrieveCurrentDir() override;
  void ChangeDir(const std::string &path) override;
  void ChangeDirUp() override;
  void MakeDir(const std::string &name) override;
  void RemoveDir(const std::string &path) override;
  void Delete(const std::string &name) override;
  void Rename(const std::string &from, const std::string &to) override;
  std::int64_t Size(const std::string &name) override;
  // MDTM (RFC 3659): the modification time as the server writes it ("20260102150405").
  std::string ModificationTime(const std::string &name) override;
  bool KnowsModificationTimes() const override { return Offers("MDTM"); }
  // The server's digest of the file, by the strongest way its FEAT lists: HASH (with
  // SHA-256, SHA-1, MD5 or CRC32), XSHA256, XSHA1, XMD5, XCRC. nullopt when it lists none.
  std::optional<TFileDigest> FileDigest(const std::string &name) override;
  void Noop();
  // LIST (details) or NLST, with the specifier as argument when it is not empty: each raw line
  // to sink while the transfer runs, in the server's order, line ends removed, bytes unchanged.
  // The lines received before a failure have reached the sink. A throw from the sink ends the
  // transfer; the server's final reply is still read, so the connection stays usable.
  void List(const LineSink &sink, const std::string &specifier, bool details) override;
  // The same into lines (cleared first); the lines received before a failure stay in lines.
  // Each line costs a string besides its bytes: a listing whose lines would take more than its
  // budget (TListingBudget, beyond kLinesHeldAllowance) fails with EFTPError.
  void List(std::vector<std::string> &lines, const std::string &specifier, bool details) override;
  static constexpr std::size_t kLinesHeldAllowance = kListedLinesAllowance;
  // FTP listings are text.
  bool ListEntries(const EntrySink &) override { return false; }
  // Bytes the data connection of the last listing delivered, line ends included.
  std::size_t LastTransferBytes() const { return FLastTransferBytes; }
  // The text of the last listing's final reply, where a server may say that it cut the
  // listing short ("226 Output truncated to 10000 matches").
  const std::string &LastListingReply() const override { return FLastListingReply; }

  // File transfers in the current transfer type (transfercommands.cpp). The sink takes each
  // piece received, the source fills a buffer and answers 0 at the end; goOn is asked before
  // every piece and at least every kCancelSlice while the server is silent. A transfer that
  // fails or is stopped closes the connection, as what the server would still send for it is
  // unknown; the next Connect starts afresh.
  // Whether the server takes REST before RETR and STOR (FEAT lists "REST STREAM").
  bool RestartsStreams() const { return FQuirks.RestStream; }
  bool ResumesTransfers() const override { return RestartsStreams(); }
  // RETR name; with an offset, REST offset first, so the file comes from there on. announced:
  // the file's size where the server told it (SIZE), else -1. A secured data connection that
  // the server closes without close_notify is whole when it brought the file up to announced,
  // and cut short (EFTPSocketError) otherwise.
  TransferEnd Retrieve(const std::string &name, std::int64_t offset, std::int64_t announced,
                       const TransferSink &sink, const TransferGoOn &goOn) override;
  // STOR name; with an offset, REST offset first, so the server keeps what lies before it.
  TransferEnd Store(const std::string &name, std::int64_t offset, const TransferSource &source,
                    const TransferGoOn &goOn) override;

  // The trace of commands sent ("> CWD /pub"), reply codes received ("< 250") and changes of
  // state ("* connected -> logged in"), among them the TLS of the control connection
  // ("* TLS TLSv1.3") and of each data connection ("* data TLS resumed" or "* data TLS new
  // session"). Off by default; the password shows as "****".
  void SetTraceEnabled(bool enabled) override { FTrace.SetEnabled(enabled); }
  std::vector<std::string> Trace() const override { return FTrace.Lines(); }
  // Appends the lines from line `first` on to `lines` (all of them when the trace is shorter,
  // as after ClearTrace) and gives the trace's length: a reader that follows the trace copies
  // only what is new.
  std::size_t TraceSince(std::size_t first, std::vector<std::string> &lines) const override {
    return FTrace.LinesSince(first, lines);
  }
  void ClearTrace() override { FTrace.Clear(); }

private:
  enum class State : std::uint8_t { Disconnected, Open, LoggedIn };

  // The one place where the connection state changes; leaving a connection forgets what the
  // server taught the client.
  void ChangeState(State next);
  void LearnEpsvRefused();
  void LearnUtf8On();
  void LearnRestStream();
  void CloseConnection();
  void RequireLoggedIn() const;

  // AUTH TLS; false when the server refuses it and TLS is not required.
  bool StartTLS(TFTPTLSMode mode);
  void SecureControl();
  Stream &ControlStream() const;
  void Login(const std::string &username, const std::string &password);
  void ConnectAsking(bool askCurrentDir);
  // FEAT, then OPTS UTF8 ON where the server lists UTF8, the transfer type and, when asked,
  // PWD, those sent together.
  void NegotiateFeaturesAndType(bool askCurrentDir);
  std::string TransferTypeCommand() const;
  void ApplyTransferType();
  std::unique_ptr<DataConnection> OpenDataConnection();
  // Opens the data connection and sends the transfer command (after REST offset when the
  // offset is not 0); the preliminary or final reply to it.
  FTPReply StartTransfer(std::unique_ptr<DataConnection> &data, const char *verb,
                         const std::string &name, std::int64_t offset);
  // Reads the final reply of a transfer whose data side has ended.
  void FinishTransfer(FTPReply reply);
  // Moves pieces until movePiece answers false, asking goOn before each; then the final reply.
  TransferEnd MoveData(std::unique_ptr<DataConnection> &data, const FTPReply &reply,
                       const std::function<bool()> &movePiece, const TransferGoOn &goOn);

  // Control connection traffic. A failure of the connection or a broken reply closes it.
  void SendCommand(const std::string &line, const std::string &traced);
  // Several commands in one write; traced holds what the trace shows of each.
  void SendCommands(const std::vector<std::string> &lines, const std::vector<std::string> &traced);
  FTPReply ReadReply();
  FTPReply ReadFinalReply(); // past preliminary (1xx) replies
  FTPReply Exchange(const std::string &line);
  // Commands that need no answer from one another, sent at once; their final replies in order,
  // fewer when one of them was a 421 that closed the connection.
  std::vector<FTPReply> ExchangeInOrder(const std::vector<std::string> &lines);
  FTPReply Command(const std::string &line, int expectedClass);
  void AddTrace(std::string line);

  void SetSecurity(const std::function<void(TFTPSessionSecurity &)> &change);

  mutable std::mutex FSettingsLock; // guards FHost, FUsername, FPassword, FTLSSettings, FSecurity
  std::string FHost;
  std::string FUsername;
  std::string FPassword;
  TFTPTLSSettings FTLSSettings;
  TFTPSessionSecurity FSecurity; // of the connection in place; written by the worker thread

  Interruption FInterruption;
  std::atomic<State> FState{State::Disconnected};
  TFTPTransferType FTransferType = TFTPTransferType::Binary;
  std::atomic<std::chrono::milliseconds> FConnectTimeout{kDefaultConnectTimeout};
  std::atomic<std::chrono::milliseconds> FReadTimeout{kDefaultReadTimeout};
  // Destroyed in reverse order: the reader, the TLS stream over the socket, the socket; the
  // TLS context outlives them all.
  std::unique_ptr<TLSContext> FTLS; // while the connection is to be secured
  std::unique_ptr<Socket> FControl;
  std::unique_ptr<TLSStream> FControlTLS;     // over FControl once secured
  std::unique_ptr<LineReader> FControlReader; // reads ControlStream()
  // The reply to a PWD sent with the login, until RetrieveCurrentDir takes it or another
  // command goes out (worker thread).
  std::optional<FTPReply> FCurrentDirReply;
  std::size_t FLastTransferBytes = 0;
  std::string FLastListingReply;

  // What the server taught the client; lives as long as the connection.
  struct Quirks {
    bool EpsvRefused = false;
    bool Utf8On = false;
    bool RestStream = false;
    FTPReply Features; // the FEAT reply; empty when the server refused FEAT
  };
  Quirks FQuirks;

  TSessionTrace FTrace;
};

} // namespace qm
