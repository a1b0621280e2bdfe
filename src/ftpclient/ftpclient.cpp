#include "ftpclient/ftpclient.h"

#include "ftpclient/address.h"
#include "ftpclient/commandtext.h"
#include "ftpclient/dataconnection.h"
#include "ftpclient/linereader.h"
#include "ftpclient/listingbudget.h"
#include "ftpclient/reply.h"
#include "ftpclient/socket.h"
#include "ftpclient/tlsstream.h"

#include <exception>

namespace qm {

namespace {

// RFC 959 does not bound a reply line; 8 KiB holds any path a server will name.
constexpr std::size_t kMaxReplyLineBytes = 8 * 1024;
// A few preliminary replies ("120 ready in 1 minute") may precede the real one; an endless
// stream of them is a broken server.
constexpr int kMaxPreliminaryReplies = 8;
constexpr int kServiceClosing = 421;
constexpr int kSecurityExchangeDone = 234; // the reply to AUTH TLS that starts the handshake

const char *StateName(int state) {
  static const char *const kNames[] = {"disconnected", "connected", "logged in"};
  // The index is the numeric value of State, so the names must stay in the order of that enum.
  return kNames[state];
}

} // namespace

TFTPClient::TFTPClient() = default;

TFTPClient::~TFTPClient() {
  CloseConnection();
}

void TFTPClient::SetHost(const std::string &host) {
  // Another thread may be reading the host meanwhile. The getters return copies, so no caller
  // holds a reference into a guarded string after the lock is released.
  std::lock_guard lock(FSettingsLock);
  FHost = host;
}

std::string TFTPClient::Host() const {
  std::lock_guard lock(FSettingsLock);
  return FHost;
}

void TFTPClient::SetUsername(const std::string &username) {
  std::lock_guard lock(FSettingsLock);
  FUsername = username;
}

std::string TFTPClient::Username() const {
  std::lock_guard lock(FSettingsLock);
  return FUsername;
}

void TFTPClient::SetPassword(const std::string &password) {
  std::lock_guard lock(FSettingsLock);
  FPassword = password;
}

std::string TFTPClient::Password() const {
  std::lock_guard lock(FSettingsLock);
  return FPassword;
}

void TFTPClient::SetTLS(const TFTPTLSSettings &tls) {
  std::lock_guard lock(FSettingsLock);
  FTLSSettings = tls;
}

TFTPTLSSettings TFTPClient::TLS() const {
  std::lock_guard lock(FSettingsLock);
  return FTLSSettings;
}

void TFTPClient::SetTransferType(TFTPTransferType type) {
  // Stored before it is sent: if the server refuses the TYPE command, this throws but the new type
  // stays set for the next login.
  FTransferType = type;
  if (Connected())
    ApplyTransferType();
}

void TFTPClient::ChangeState(State next) {
  const State previous = FState.load();
  if (previous == next)
    return;
  AddTrace(std::string("* ") + StateName(static_cast<int>(previous)) + " -> " +
           StateName(static_cast<int>(next)));
  if (next == State::Disconnected) {
    FQuirks = Quirks();
    FCurrentDirReply.reset();
    SetSecurity([](TFTPSessionSecurity &security) { security = TFTPSessionSecurity(); });
  }
  FState = next;
}

TFTPSessionSecurity TFTPClient::Security() const {
  std::lock_guard lock(FSettingsLock);
  return FSecurity;
}

void TFTPClient::SetSecurity(const std::function<void(TFTPSessionSecurity &)> &change) {
  std::lock_guard lock(FSettingsLock);
  change(FSecurity);
}

void TFTPClient::LearnEpsvRefused() {
  FQuirks.EpsvRefused = true;
  AddTrace("* EPSV refused: PASV from now on");
}

void TFTPClient::LearnUtf8On() {
  FQuirks.Utf8On = true;
  AddTrace("* UTF8 on");
}

void TFTPClient::LearnRestStream() {
  FQuirks.RestStream = true;
  AddTrace("* REST STREAM offered");
}

void TFTPClient::CloseConnection() {
  // Taken down from the top: the reader uses the TLS stream or the socket, and the TLS stream uses
  // the socket. Resetting an empty pointer does nothing, so this may be called in any state.
  FControlReader.reset();
  FControlTLS.reset();
  FControl.reset();
  FTLS.reset();
  ChangeState(State::Disconnected);
}

void TFTPClient::RequireLoggedIn() const {
  // An open connection that has not finished its login fails this too. The login's own commands
  // therefore go through Exchange, which asks only for a control connection.
  if (!Connected())
    throw EFTPError("Not connected");
}

void TFTPClient::Connect() {
  ConnectAsking(false);
}

void TFTPClient::ConnectAndAskCurrentDir() {
  ConnectAsking(true);
}

void TFTPClient::ConnectAsking(bool askCurrentDir) {
  if (FState.load() != State::Disconnected)
    throw EFTPError("Already connected");
  const std::string username = Username();
  const std::string password = Password();
  RequireSafeArgument(username, "The user name");
  RequireSafeArgument(password, "The password");
  const TFTPTLSSettings tls = TLS();
  const bool implicit = tls.Mode == TFTPTLSMode::Implicit;
  const HostPort target =
      ParseHostPort(Host(), implicit ? kDefaultImplicitTLSPort : kDefaultFTPPort);
  try {
    if (tls.Enabled())
      FTLS = std::make_unique<TLSContext>(tls, target.Host);
    FControl = ConnectFirst(Resolve(target), FConnectTimeout.load(), &FInterruption);
    if (implicit)
      SecureControl();
    else
      FControlReader = std::make_unique<LineReader>(*FControl);
    ChangeState(State::Open);
    Expect(ReadFinalReply(), 2); // the greeting
    if (tls.Enabled() && !implicit && !StartTLS(tls.Mode))
      FTLS.reset();
    Login(username, password);
    if (FControlTLS) {
      // RFC 4217: no buffer size on a stream, and data connections as private as the control.
      Command("PBSZ 0", 2);
      Command("PROT P", 2);
      SetSecurity([](TFTPSessionSecurity &security) { security.DataProtected = true; });
    }
    NegotiateFeaturesAndType(askCurrentDir);
    ChangeState(State::LoggedIn);
  } catch (...) {
    CloseConnection();
    throw;
  }
}

bool TFTPClient::StartTLS(TFTPTLSMode mode) {
  const FTPReply reply = Exchange("AUTH TLS");
  if (reply.Code == kSecurityExchangeDone) {
    // Bytes sent before the handshake would be taken as if they had come secured.
    if (FControlReader->HasUnread())
      throw EFTPProtocolError("The server sent more after accepting TLS (" + FControl->PeerText() +
                              ")");
    SecureControl();
    return true;
  }
  if (mode == TFTPTLSMode::Required)
    throw EFTPTLSRefusedError("The server refused TLS, which is required: " + reply.Text() +
                              "; nothing more was sent");
  AddTrace("* TLS refused: plain FTP");
  SetSecurity([](TFTPSessionSecurity &security) { security.FellBackToPlain = true; });
  if (OnWarning)
    OnWarning("The server refused TLS (" + reply.Text() +
                  "); the session goes on unencrypted, the password included",
              TFTPFailureKind::TLSFellBack);
  return false;
}

void TFTPClient::SecureControl() {
  FControlReader.reset();
  FControlTLS = FTLS->SecureControl(*FControl, Clock::now() + FReadTimeout.load());
  FControlReader = std::make_unique<LineReader>(*FControlTLS);
  const std::string version = FControlTLS->Version();
  AddTrace("* TLS " + version);
  SetSecurity([&](TFTPSessionSecurity &security) { security.TLSVersion = version; });
}

Stream &TFTPClient::ControlStream() const {
  if (FControlTLS)
    return *FControlTLS;
  return *FControl;
}

void TFTPClient::Login(const std::string &username, const std::string &password) {
  FTPReply reply = Exchange(WithArgument("USER", username));
  if (reply.Class() == 3) {
    SendCommand(WithArgument("PASS", password), "PASS ****");
    reply = ReadFinalReply();
  }
  // 530 is the usual answer to a wrong password; 332 asks for an account, which no user given
  // here has; anything else is the server refusing the session, not these details.
  if (reply.Code == 530 || reply.Code == 332)
    throw EFTPLoginError(reply.Code, reply.Text());
  Expect(reply, 2);
}

void TFTPClient::NegotiateFeaturesAndType(bool askCurrentDir) {
  std::vector<std::string> commands;
  // Servers without FEAT refuse it; that only means no extras.
  const FTPReply features = Exchange("FEAT");
  if (features.Class() == 2) {
    FQuirks.Features = features;
    if (ListsFeature(features, "REST STREAM"))
      LearnRestStream();
    if (ListsFeature(features, "UTF8"))
      commands.push_back("OPTS UTF8 ON");
  }
  const bool askedUtf8 = !commands.empty();
  const std::size_t type = commands.size();
  commands.push_back(TransferTypeCommand());
  if (askCurrentDir)
    commands.push_back("PWD");
  // None of these waits for another's answer: one round trip for them all.
  const std::vector<FTPReply> replies = ExchangeInOrder(commands);
  if (askedUtf8 && replies.front().Class() == 2)
    LearnUtf8On();
  // A 421 that ended the session, before the type's reply or after it.
  if (!FControl)
    Expect(replies.back(), 2);
  Expect(replies[type], 2);
  if (askCurrentDir)
    FCurrentDirReply = replies.back();
}

std::string TFTPClient::TransferTypeCommand() const {
  return FTransferType == TFTPTransferType::Binary ? "TYPE I" : "TYPE A";
}

void TFTPClient::ApplyTransferType() {
  Command(TransferTypeCommand(), 2);
}

void TFTPClient::Quit() {
  if (FState.load() != State::Disconnected) {
    try {
      Exchange("QUIT");
    } catch (const EFTPError &) {
      // The connection closes below either way.
    }
  }
  CloseConnection();
}

void TFTPClient::Disconnect() {
  CloseConnection();
}

bool TFTPClient::SessionEndedByServer() {
  // At rest a server says nothing unasked: bytes or an end waiting mean it has closed the
  // session ("421 Timeout." from vsftpd's idle time-out, a reset after a restart), or under
  // TLS that a session ticket came late. The NOOP tells which.
  if (!Connected() || !FControl->Readable())
    return false;
  AddTrace("* the server spoke unasked");
  try {
    // A waiting "421 Timeout." is read as the answer to this NOOP, and ReadReply closes the
    // connection on it, as it does on an end of the stream. The state afterwards is therefore the
    // answer.
    Noop();
  } catch (const EFTPError &) {
    // A refused NOOP on a connection that stays is no end of the session.
  }
  return !Connected();
}

void TFTPClient::SendCommand(const std::string &line, const std::string &traced) {
  SendCommands({line}, {traced});
}

void TFTPClient::SendCommands(const std::vector<std::string> &lines,
                              const std::vector<std::string> &traced) {
  // Any command may move the working directory: a PWD answered ahead no longer holds.
  FCurrentDirReply.reset();
  // One write for them all: a command in pieces can wait out a delayed acknowledgement.
  std::string wire;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    AddTrace("> " + traced[index]);
    wire += lines[index] + "\r\n";
  }
  try {
    ControlStream().WriteAll(wire.data(), wire.size(), Clock::now() + FReadTimeout.load());
  } catch (const EFTPError &) {
    CloseConnection();
    throw;
  }
}

FTPReply TFTPClient::ReadReply() {
  try {
    // Set once per reply, so a server that trickles out a multi-line reply gets no extra time for
    // each line. ReadFinalReply calls this method anew after a preliminary reply, which starts a
    // fresh deadline.
    const Deadline deadline = Clock::now() + FReadTimeout.load();
    ReplyAssembler assembler;
    std::string line;
    for (;;) {
      switch (FControlReader->ReadLine(line, kMaxReplyLineBytes, deadline)) {
      case LineReader::Result::End:
        throw EFTPSocketError(wsa::kConnectionReset, "Connection closed by the server",
                              FControl->PeerText());
      case LineReader::Result::TooLong:
        throw EFTPProtocolError("Reply line longer than " + std::to_string(kMaxReplyLineBytes) +
                                " bytes (" + FControl->PeerText() + ")");
      case LineReader::Result::Line:
        break;
      }
      if (assembler.Add(std::move(line)))
        break;
    }
    FTPReply reply = assembler.Take();
    AddTrace("< " + std::to_string(reply.Code));
    // The reply is still returned, so that the caller can report the server's text, but FControl
    // is null from here on.
    if (reply.Code == kServiceClosing)
      CloseConnection();
    return reply;
  } catch (const EFTPError &) {
    CloseConnection();
    throw;
  }
}

FTPReply TFTPClient::ReadFinalReply() {
  for (int preliminary = 0;; ++preliminary) {
    FTPReply reply = ReadReply();
    if (reply.Class() != 1)
      return reply;
    // The count starts at 0, so eight preliminary replies pass and the ninth, met with preliminary
    // at 8, throws. The close is explicit because this throw happens outside ReadReply's own
    // handler.
    if (preliminary == kMaxPreliminaryReplies) {
      CloseConnection();
      throw EFTPProtocolError("More than " + std::to_string(kMaxPreliminaryReplies) +
                              " preliminary replies");
    }
  }
}

FTPReply TFTPClient::Exchange(const std::string &line) {
  // The connection can vanish in the middle of Connect: a 421 to FEAT closes it, NegotiateFeatures
  // just returns, and the TYPE command that follows ends up here.
  if (!FControl)
    throw EFTPError("Not connected");
  SendCommand(line, line);
  return ReadFinalReply();
}

std::vector<FTPReply> TFTPClient::ExchangeInOrder(const std::vector<std::string> &lines) {
  if (!FControl)
    throw EFTPError("Not connected");
  // RFC 959 servers take commands in order and answer each in turn.
  SendCommands(lines, lines);
  std::vector<FTPReply> replies;
  // After a 421, which closed the connection, no answer comes to the commands behind it.
  while (replies.size() < lines.size() && FControl)
    replies.push_back(ReadFinalReply());
  return replies;
}

FTPReply TFTPClient::Command(const std::string &line, int expectedClass) {
  FTPReply reply = Exchange(line);
  Expect(reply, expectedClass);
  return reply;
}

std::string TFTPClient::RetrieveCurrentDir() {
  RequireLoggedIn();
  if (FCurrentDirReply) {
    const FTPReply reply = std::move(*FCurrentDirReply);
    FCurrentDirReply.reset();
    Expect(reply, 2);
    return ParseQuotedPath(reply);
  }
  return ParseQuotedPath(Command("PWD", 2));
}

void TFTPClient::ChangeDir(const std::string &path) {
  RequireSafeArgument(path, "The directory name");
  RequireLoggedIn();
  Command(WithArgument("CWD", path), 2);
}

void TFTPClient::ChangeDirUp() {
  RequireLoggedIn();
  Command("CDUP", 2);
}

void TFTPClient::MakeDir(const std::string &name) {
  RequireSafeArgument(name, "The directory name");
  RequireLoggedIn();
  Command(WithArgument("MKD", name), 2);
}

void TFTPClient::RemoveDir(const std::string &path) {
  RequireSafeArgument(path, "The directory name");
  RequireLoggedIn();
  Command(WithArgument("RMD", path), 2);
}

void TFTPClient::Delete(const std::string &name) {
  RequireSafeArgument(name, "The file name");
  RequireLoggedIn();
  Command(WithArgument("DELE", name), 2);
}

void TFTPClient::Rename(const std::string &from, const std::string &to) {
  RequireSafeArgument(from, "The old name");
  RequireSafeArgument(to, "The new name");
  RequireLoggedIn();
  // RNFR succeeds with a class 3 reply, such as 350, that asks for the new name. RNTO must follow
  // directly, with no other command between the two.
  Command(WithArgument("RNFR", from), 3);
  Command(WithArgument("RNTO", to), 2);
}

std::int64_t TFTPClient::Size(const std::string &name) {
  RequireSafeArgument(name, "The file name");
  RequireLoggedIn();
  return ParseSizeReply(Command(WithArgument("SIZE", name), 2));
}

std::string TFTPClient::ModificationTime(const std::string &name) {
  RequireSafeArgument(name, "The file name");
  RequireLoggedIn();
  return FirstLineValue(Command(WithArgument("MDTM", name), 2));
}

void TFTPClient::Noop() {
  RequireLoggedIn();
  Command("NOOP", 2);
}

std::unique_ptr<DataConnection> TFTPClient::OpenDataConnection() {
  std::uint16_t port = 0;
  if (!FQuirks.EpsvRefused) {
    const FTPReply reply = Exchange("EPSV");
    // A class 5 reply is taken to mean that the server lacks EPSV, and is remembered for this
    // connection. Other failures, such as a class 4 reply, fail this transfer only, and the next
    // one tries EPSV again.
    if (reply.Class() == 2)
      port = ParseEpsvPort(reply);
    else if (reply.Class() == 5)
      LearnEpsvRefused();
    else
      Refused(reply);
  }
  // Tested afresh instead of with an else, because the block above may just have set the flag;
  // PASV then follows within the same call.
  if (FQuirks.EpsvRefused) {
    const PasvTarget target = ParsePasvReply(Command("PASV", 2));
    if (target.Host != FControl->Peer().HostText())
      AddTrace("* PASV named " + target.Host + "; connecting to the control peer instead");
    port = target.Port;
  }
  return DataConnection::Open(FControl->Peer(), port, FConnectTimeout.load(), &FInterruption);
}

void TFTPClient::List(std::vector<std::string> &lines, const std::string &specifier, bool details) {
  KeepListedLines(lines, kLinesHeldAllowance,
                  [&](const LineSink &sink) { List(sink, specifier, details); });
}

void TFTPClient::List(const LineSink &sink, const std::string &specifier, bool details) {
  RequireSafeArgument(specifier, "The listing specifier");
  RequireLoggedIn();
  FLastListingReply.clear();
  std::unique_ptr<DataConnection> data = OpenDataConnection();
  const char *verb = details ? "LIST" : "NLST";
  const std::string command = specifier.empty() ? verb : WithArgument(verb, specifier);
  SendCommand(command, command);
  FTPReply reply = ReadReply();
  if (reply.Class() > 2)
    Refused(reply);
  std::exception_ptr dataFailure;
  try {
    if (FControlTLS) {
      data->Secure(*FTLS, Clock::now() + FReadTimeout.load());
      AddTrace(data->Resumed() ? "* data TLS resumed" : "* data TLS new session");
    }
    data->ReadLines(sink, FReadTimeout.load());
  } catch (const EFTPSocketError &error) {
    if (error.ErrorNumber() == wsa::kTimedOut) {
      // What the server would still send is unknown: the next login starts afresh.
      CloseConnection();
      throw;
    }
    dataFailure = std::current_exception();
  } catch (...) { // the transfer's own limits, or the sink's
    dataFailure = std::current_exception();
  }
  FLastTransferBytes = data->BytesRead();
  data.reset(); // a server still sending learns here that the transfer was abandoned
  if (reply.Class() == 1)
    reply = ReadFinalReply();
  // The server's own account of a broken transfer ("426 Transfer aborted") says more than
  // the socket's.
  Expect(reply, 2);
  FLastListingReply = reply.Text();
  if (dataFailure)
    std::rethrow_exception(dataFailure);
}

void TFTPClient::AddTrace(std::string line) {
  FTrace.Add(std::move(line));
}

} // namespace qm
