// File transfers: RETR and STOR (RFC 959), resumed at an offset with REST in stream mode
// (RFC 3659 section 5).
#include "ftpclient/ftpclient.h"

#include "ftpclient/commandtext.h"
#include "ftpclient/dataconnection.h"

#include <algorithm>
#include <new>

namespace qm {

namespace {

// Large enough that a loopback transfer is bound by the disk, not by system calls.
constexpr std::size_t kPieceBytes = 256 * 1024;

// The buffer a transfer's pieces pass through, starting on a page boundary as the kernel's
// page cache does: an allocation that starts 16 bytes into a page makes every copy between
// the two stall on 4K aliasing (a third more CPU per byte uploaded).
class PieceBuffer {
public:
  PieceBuffer() : FData(static_cast<char *>(::operator new(kPieceBytes, kAlignment))) {}
  ~PieceBuffer() { ::operator delete(FData, kAlignment); }
  PieceBuffer(const PieceBuffer &) = delete;
  PieceBuffer &operator=(const PieceBuffer &) = delete;
  char *data() { return FData; }
  static constexpr std::size_t size() { return kPieceBytes; }

private:
  static constexpr std::align_val_t kAlignment{4096};
  char *FData;
};

// The ways of asking for a digest, strongest first; HASH names its algorithms as listed here.
struct DigestWay {
  const char *Algorithm;
  const char *Command; // the command of its own (proftpd's mod_digest and others)
  std::size_t HexDigits;
};
constexpr DigestWay kDigestWays[] = {
    {"SHA-256", "XSHA256", 64}, {"SHA-1", "XSHA1", 40}, {"MD5", "XMD5", 32}, {"CRC32", "XCRC", 8}};

// Whether a HASH feature's list ("SHA-1;SHA-256*;MD5") holds the algorithm; selected tells
// whether it is marked as the one in use.
bool HashListHolds(const std::string &list, const std::string &algorithm, bool &selected) {
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(';', start), list.size());
    std::string item = list.substr(start, end - start);
    const bool marked = !item.empty() && item.back() == '*';
    if (marked)
      item.pop_back();
    if (item == algorithm) {
      selected = marked;
      return true;
    }
    start = end + 1;
  }
  return false;
}

} // namespace

FTPReply TFTPClient::StartTransfer(std::unique_ptr<DataConnection> &data, const char *verb,
                                   const std::string &name, std::int64_t offset) {
  RequireSafeArgument(name, "The file name");
  RequireLoggedIn();
  if (offset < 0)
    throw EFTPError("A transfer cannot start before the file's first byte");
  data = OpenDataConnection();
  // REST comes last before the transfer command: RFC 3659 lets a server forget it otherwise.
  if (offset > 0)
    Command("REST " + std::to_string(offset), 3);
  const std::string command = WithArgument(verb, name);
  SendCommand(command, command);
  FTPReply reply = ReadReply();
  if (reply.Class() > 2)
    Refused(reply);
  if (FControlTLS) {
    try {
      data->Secure(*FTLS, Clock::now() + FReadTimeout.load());
    } catch (...) {
      CloseConnection();
      throw;
    }
    AddTrace(data->Resumed() ? "* data TLS resumed" : "* data TLS new session");
  }
  return reply;
}

void TFTPClient::FinishTransfer(FTPReply reply) {
  if (reply.Class() == 1)
    reply = ReadFinalReply();
  if (reply.Class() != 2) {
    // "426 Transfer aborted", "451 local error": the file is not whole.
    CloseConnection();
    Refused(reply);
  }
}

TFTPClient::TransferEnd TFTPClient::MoveData(std::unique_ptr<DataConnection> &data,
                                             const FTPReply &reply,
                                             const std::function<bool()> &movePiece,
                                             const TransferGoOn &goOn) {
  try {
    for (;;) {
      if (!goOn()) {
        CloseConnection();
        return TransferEnd::Stopped;
      }
      if (!movePiece())
        break;
    }
  } catch (...) {
    CloseConnection();
    throw;
  }
  data.reset();
  FinishTransfer(reply);
  return TransferEnd::Complete;
}

TFTPClient::TransferEnd TFTPClient::Retrieve(const std::string &name, std::int64_t offset,
                                             std::int64_t announced, const TransferSink &sink,
                                             const TransferGoOn &goOn) {
  std::unique_ptr<DataConnection> data;
  const FTPReply reply = StartTransfer(data, "RETR", name, offset);
  PieceBuffer buffer;
  Deadline idleEnd = Clock::now() + FReadTimeout.load();
  std::int64_t position = offset;
  return MoveData(
      data, reply,
      [&] {
        std::size_t count = 0;
        try {
          count = data->ReadSome(buffer.data(), buffer.size(),
                                 std::min(idleEnd, Clock::now() + kCancelSlice));
        } catch (const EFTPSocketError &error) {
          // Only the short slice ran out: look at goOn again and go on waiting.
          if (error.ErrorNumber() == wsa::kTimedOut && Clock::now() < idleEnd)
            return true;
          // Servers that close without close_notify: the count tells whether all came.
          if (data->EndedWithoutCloseNotify() && announced >= 0 && position == announced) {
            AddTrace("* data ended without close_notify after the whole file");
            return false;
          }
          throw;
        }
        if (count == 0)
          return false;
        position += static_cast<std::int64_t>(count);
        idleEnd = Clock::now() + FReadTimeout.load();
        sink(buffer.data(), count);
        return true;
      },
      goOn);
}

TFTPClient::TransferEnd TFTPClient::Store(const std::string &name, std::int64_t offset,
                                          const TransferSource &source, const TransferGoOn &goOn) {
  std::unique_ptr<DataConnection> data;
  const FTPReply reply = StartTransfer(data, "STOR", name, offset);
  PieceBuffer buffer;
  return MoveData(
      data, reply,
      [&] {
        const std::size_t count = source(buffer.data(), buffer.size());
        if (count == 0) {
          data->FinishSending(Clock::now() + FReadTimeout.load());
          return false;
        }
        data->WriteAll(buffer.data(), count, Clock::now() + FReadTimeout.load());
        return true;
      },
      goOn);
}

std::optional<TFileDigest> TFTPClient::FileDigest(const std::string &name) {
  RequireSafeArgument(name, "The file name");
  RequireLoggedIn();
  const std::string hashes = FeatureParameters(FQuirks.Features, "HASH");
  for (const DigestWay &way : kDigestWays) {
    bool selected = false;
    if (HashListHolds(hashes, way.Algorithm, selected)) {
      if (!selected)
        Command(std::string("OPTS HASH ") + way.Algorithm, 2);
      return TFileDigest{way.Algorithm,
                         ParseDigestReply(Command(WithArgument("HASH", name), 2), way.HexDigits)};
    }
  }
  for (const DigestWay &way : kDigestWays)
    if (Offers(way.Command))
      return TFileDigest{
          way.Algorithm,
          ParseDigestReply(Command(WithArgument(way.Command, name), 2), way.HexDigits)};
  return std::nullopt;
}

} // namespace qm
