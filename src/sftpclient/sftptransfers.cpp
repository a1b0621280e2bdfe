// Downloads and uploads of the SFTP session, with several requests in flight: on loopback one
// request at a time would leave the link idle for most of every round trip.
#include "sftpclient/sftpsession.h"

#include "ftpclient/remoteclient.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

namespace qm {

namespace {

constexpr mode_t kNewFileMode = 0644;

struct FileClose {
  void operator()(sftp_file file) const { sftp_close(file); }
};
using File = std::unique_ptr<sftp_file_struct, FileClose>;

} // namespace

TSFTPSession::TransferEnd TSFTPSession::Retrieve(const std::string &name, std::int64_t offset,
                                                 const TransferSink &sink,
                                                 const TransferGoOn &goOn) {
  RequireConnected();
  const std::string full = FullPath(name);
  AddTrace("> OPEN " + full + " read");
  File file;
  {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    file.reset(sftp_open(FSFTP, full.c_str(), O_RDONLY, 0));
  }
  if (!file)
    FailOperation("Cannot open", full);
  AddTrace("> READ from " + std::to_string(offset));
  // The requests go out through libssh; their answers are read here, as an upload's are, so
  // that the wait for one asks goOn while the server is silent, even when the server stopped
  // halfway through an answer.
  ReadPipeline reads(*this, file.get());
  const auto dropReads = [&] {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    reads.DropAll();
  };
  std::uint64_t next = static_cast<std::uint64_t>(offset);
  bool atEnd = false;
  std::uint64_t received = 0;
  try {
    for (;;) {
      while (!atEnd && reads.InFlight() < kRequestsInFlight) {
        reads.Ask(next);
        next += kPieceSize;
      }
      if (reads.InFlight() == 0)
        break;
      const std::uint64_t at = reads.OldestOffset();
      std::optional<ReadPipeline::Answer> answer;
      if (goOn()) {
        SocketWatch::Bound bound(FWatch, FReadTimeout.load());
        answer = reads.AwaitOne(goOn);
      }
      if (!answer) {
        dropReads();
        AddTrace("* stopped after " + std::to_string(received) + " bytes");
        return TransferEnd::Stopped;
      }
      if (answer->Status == SSH_FX_EOF) {
        atEnd = true;
        dropReads();
        continue;
      }
      if (answer->Status != SSH_FX_OK) {
        dropReads();
        FailOperation("Cannot read", full, static_cast<int>(answer->Status));
      }
      sink(answer->Data, answer->Size);
      received += answer->Size;
      if (answer->Size < kPieceSize) {
        // A short answer: the requests after it ask for the wrong offsets, so they go, and
        // reading goes on right after what came (at the end, the next answer is the end).
        dropReads();
        next = at + answer->Size;
      }
    }
  } catch (const EFTPError &) {
    throw; // a refusal has dropped the requests; any other failure ended the session
  } catch (...) {
    dropReads(); // the sink's own failure: the session stays usable
    throw;
  }
  AddTrace("< " + std::to_string(received) + " bytes");
  return TransferEnd::Complete;
}

TSFTPSession::TransferEnd TSFTPSession::Store(const std::string &name, std::int64_t offset,
                                              const TransferSource &source,
                                              const TransferGoOn &goOn) {
  RequireConnected();
  const std::string full = FullPath(name);
  const int flags = O_WRONLY | O_CREAT | (offset == 0 ? O_TRUNC : 0);
  AddTrace("> OPEN " + full + (offset == 0 ? " write new" : " write"));
  File file;
  {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    file.reset(sftp_open(FSFTP, full.c_str(), flags, kNewFileMode));
  }
  if (!file)
    FailOperation("Cannot open", full);
  AddTrace("> WRITE from " + std::to_string(offset));
  // libssh 0.10 writes one request at a time and waits for its answer. These requests go out
  // on the SFTP channel as SSH_FXP_WRITE packets of our own, several at once, and their
  // SSH_FXP_STATUS answers are read here: libssh's own reading stands at a packet's boundary
  // between its calls, and none of its calls runs until all the answers are in.
  WritePipeline pipeline(*this, file.get(), full);
  std::vector<char> buffer(kPieceSize);
  std::uint64_t next = static_cast<std::uint64_t>(offset);
  std::uint32_t refusal = SSH_FX_OK;
  bool stopped = false;
  for (;;) {
    if (!goOn()) {
      stopped = true;
      break;
    }
    const std::size_t size = source(buffer.data(), buffer.size());
    if (size == 0)
      break;
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    while (refusal == SSH_FX_OK && pipeline.InFlight() > 0 && !pipeline.RoomFor(size)) {
      const std::optional<std::uint32_t> status = pipeline.AwaitOne(&goOn);
      if (!status) {
        stopped = true; // the piece just taken is not sent: the file ends before it
        break;
      }
      refusal = *status;
    }
    if (stopped || refusal != SSH_FX_OK)
      break;
    pipeline.Send(next, buffer.data(), size);
    next += size;
  }
  {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    while (pipeline.InFlight() > 0) {
      const std::uint32_t status = *pipeline.AwaitOne(nullptr);
      if (refusal == SSH_FX_OK)
        refusal = status;
    }
  }
  const std::uint64_t sent = next - static_cast<std::uint64_t>(offset);
  if (refusal != SSH_FX_OK)
    FailOperation("Cannot write", full, static_cast<int>(refusal));
  {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    if (sftp_close(file.release()) != SSH_OK)
      FailOperation("Cannot close", full);
  }
  if (stopped) {
    AddTrace("* stopped after " + std::to_string(sent) + " bytes");
    return TransferEnd::Stopped;
  }
  AddTrace("< " + std::to_string(sent) + " bytes");
  return TransferEnd::Complete;
}

TSFTPSession::WritePipeline::WritePipeline(TSFTPSession &session, sftp_file_struct *file,
                                           const std::string &path)
    : FSession(session), FFile(file), FPath(path), FAnswer(kLongestStatus) {}

namespace {

// SSH_FXP_WRITE: length, type, id, handle as a string, offset, data as a string.
std::size_t WritePacketBytes(std::size_t handleSize, std::size_t dataSize) {
  return 4 + 1 + 4 + 4 + handleSize + 8 + 4 + dataSize;
}

} // namespace

bool TSFTPSession::WritePipeline::RoomFor(std::size_t size) const {
  return InFlight() < kRequestsInFlight &&
         ssh_channel_window_size(FSession.FSFTP->channel) >=
             WritePacketBytes(ssh_string_len(FFile->handle), size);
}

void TSFTPSession::WritePipeline::Send(std::uint64_t offset, const char *data, std::size_t size) {
  sftp_session_struct *sftp = FSession.FSFTP;
  const std::uint32_t id = ++sftp->id_counter; // as libssh numbers its own requests
  const auto handleSize = static_cast<std::uint32_t>(ssh_string_len(FFile->handle));
  const auto dataSize = static_cast<std::uint32_t>(size);
  FHeader.clear();
  const auto put32 = [this](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      FHeader.push_back(static_cast<char>(value >> shift));
  };
  put32(static_cast<std::uint32_t>(WritePacketBytes(handleSize, dataSize) - 4));
  FHeader.push_back(static_cast<char>(SSH_FXP_WRITE));
  put32(id);
  put32(handleSize);
  const char *handle = static_cast<const char *>(ssh_string_data(FFile->handle));
  FHeader.insert(FHeader.end(), handle, handle + handleSize);
  put32(static_cast<std::uint32_t>(offset >> 32));
  put32(static_cast<std::uint32_t>(offset));
  put32(dataSize);
  if (ssh_channel_write(sftp->channel, FHeader.data(),
                        static_cast<std::uint32_t>(FHeader.size())) !=
          static_cast<int>(FHeader.size()) ||
      ssh_channel_write(sftp->channel, data, dataSize) != static_cast<int>(dataSize))
    FSession.FailSending("Cannot write " + FPath);
  FIds.push_back(id);
}

bool TSFTPSession::ReadChannel(char *buffer, std::size_t size, std::size_t &done,
                               const TransferGoOn *goOn) {
  while (done < size) {
    // In slices, so that goOn is asked while the server is silent; the read time-out and
    // Interrupt end the wait by shutting the socket down under it.
    const int got = ssh_channel_read_timeout(FSFTP->channel, buffer + done,
                                             static_cast<std::uint32_t>(size - done), 0,
                                             static_cast<int>(TRemoteClient::kCancelSlice.count()));
    if (got < 0)
      FailSession("The server's answer broke off");
    if (got == 0 && ssh_channel_is_eof(FSFTP->channel))
      FailSession("The server's answer broke off", kOwnReading, kConnectionGone);
    done += static_cast<std::size_t>(got);
    if (got == 0 && goOn && !(*goOn)())
      return false;
  }
  return true;
}

std::optional<std::uint32_t> TSFTPSession::WritePipeline::AwaitOne(const TransferGoOn *goOn) {
  // SSH_FXP_STATUS: length, type, id, code, then message and language tag, which go unread.
  constexpr std::uint32_t kStatusHead = 1 + 4 + 4;
  const auto get32 = [this](std::size_t at) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(FAnswer.data() + at);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
  };
  if (!FSession.ReadChannel(FAnswer.data(), 4 + kStatusHead, FHave, goOn))
    return std::nullopt;
  const std::uint32_t length = get32(0);
  const std::uint32_t id = get32(5);
  const auto waiting = std::find(FIds.begin(), FIds.end(), id);
  if (length < kStatusHead || length > kLongestStatus - 4 ||
      static_cast<unsigned char>(FAnswer[4]) != SSH_FXP_STATUS || waiting == FIds.end())
    FSession.FailSession("Cannot write " + FPath + ": the server's answer broke the protocol",
                         kOwnReading);
  if (!FSession.ReadChannel(FAnswer.data(), 4 + length, FHave, goOn))
    return std::nullopt;
  FIds.erase(waiting);
  FHave = 0;
  return get32(9);
}

TSFTPSession::ReadPipeline::ReadPipeline(TSFTPSession &session, sftp_file_struct *file)
    : FSession(session), FFile(file), FAnswer(kLongestAnswer) {}

void TSFTPSession::ReadPipeline::Ask(std::uint64_t offset) {
  // Only sent, never answered yet: no refusal of the server's, whatever libssh's last status
  // says ("Remote channel is closed" under a stale SSH_FX_FAILURE).
  if (sftp_seek64(FFile, offset) != SSH_OK)
    FSession.FailSending("Cannot ask for a read");
  const int id = sftp_async_read_begin(FFile, kPieceSize);
  if (id < 0)
    FSession.FailSending("Cannot ask for a read");
  FOut.push_back({static_cast<std::uint32_t>(id), offset});
}

std::optional<TSFTPSession::ReadPipeline::Answer>
TSFTPSession::ReadPipeline::AwaitOne(const TransferGoOn &goOn) {
  // SSH_FXP_DATA: length, type, id, then the data as a string; SSH_FXP_STATUS: length, type,
  // id, code, then message and language tag, which go unread.
  constexpr std::size_t kHead = 4 + 1 + 4;
  const auto get32 = [this](std::size_t at) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(FAnswer.data() + at);
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
  };
  if (!FSession.ReadChannel(FAnswer.data(), kHead, FHave, &goOn))
    return std::nullopt;
  const std::uint32_t length = get32(0);
  const auto type = static_cast<unsigned char>(FAnswer[4]);
  const std::uint32_t id = get32(5);
  if (length < kHead - 4 + 4 || length > kLongestAnswer - 4 || id != FOut.front().Id ||
      (type != SSH_FXP_DATA && type != SSH_FXP_STATUS))
    FSession.FailSession("The server's answer to a read broke the protocol", kOwnReading);
  if (!FSession.ReadChannel(FAnswer.data(), 4 + length, FHave, &goOn))
    return std::nullopt;
  FOut.pop_front();
  FHave = 0;
  if (type == SSH_FXP_STATUS)
    return Answer{get32(kHead), nullptr, 0};
  const std::uint32_t size = get32(kHead);
  if (size > kPieceSize || size != length - (kHead - 4) - 4)
    FSession.FailSession("The server's answer to a read broke the protocol", kOwnReading);
  return Answer{SSH_FX_OK, FAnswer.data() + kHead + 4, size};
}

void TSFTPSession::ReadPipeline::DropAll() {
  const TransferGoOn always = [] { return true; };
  while (!FOut.empty())
    AwaitOne(always);
}

} // namespace qm
