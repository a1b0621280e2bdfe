// Downloads and uploads of the SFTP session, with several requests in flight: on loopback one
// request at a time would leave the link idle for most of every round trip.
#include "sftpclient/sftpsession.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>

#include <algorithm>
#include <deque>
#include <memory>

namespace qm {

namespace {

constexpr mode_t kNewFileMode = 0644;

struct FileClose {
  void operator()(sftp_file file) const { sftp_close(file); }
};
using File = std::unique_ptr<sftp_file_struct, FileClose>;

struct Read {
  int Id;
  std::uint64_t Offset;
};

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
  std::uint64_t next = static_cast<std::uint64_t>(offset);
  std::deque<Read> reads;
  std::vector<char> buffer(kPieceSize);
  // The answers to requests still out are taken and dropped: libssh keeps each until asked.
  // After an end of file libssh answers without taking the reply; a seek clears that.
  const auto dropReads = [&] {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    for (const Read &read : reads) {
      sftp_seek64(file.get(), read.Offset);
      sftp_async_read(file.get(), buffer.data(), kPieceSize, static_cast<std::uint32_t>(read.Id));
    }
    reads.clear();
  };
  bool atEnd = false;
  std::uint64_t received = 0;
  try {
    for (;;) {
      while (!atEnd && reads.size() < kRequestsInFlight) {
        if (sftp_seek64(file.get(), next) != SSH_OK)
          FailOperation("Cannot read", full);
        const int id = sftp_async_read_begin(file.get(), kPieceSize);
        // Only sent, never answered yet: no refusal of the server's, whatever libssh's last
        // status says ("Remote channel is closed" under a stale SSH_FX_FAILURE).
        if (id < 0)
          FailSending("Cannot read " + full);
        reads.push_back({id, next});
        next += kPieceSize;
      }
      if (reads.empty())
        break;
      if (!goOn()) {
        dropReads();
        AddTrace("* stopped after " + std::to_string(received) + " bytes");
        return TransferEnd::Stopped;
      }
      const Read read = reads.front();
      reads.pop_front();
      int got;
      {
        SocketWatch::Bound bound(FWatch, FReadTimeout.load());
        got = sftp_async_read(file.get(), buffer.data(), kPieceSize,
                              static_cast<std::uint32_t>(read.Id));
      }
      if (got < 0 || static_cast<std::size_t>(got) > kPieceSize)
        FailOperation("Cannot read", full);
      if (got == 0) { // the end of the file
        atEnd = true;
        dropReads();
        continue;
      }
      sink(buffer.data(), static_cast<std::size_t>(got));
      received += static_cast<std::uint64_t>(got);
      if (static_cast<std::size_t>(got) < kPieceSize) {
        // A short answer: the requests after it ask for the wrong offsets, so they go, and
        // reading goes on right after what came (at the end, the next answer is empty).
        dropReads();
        next = read.Offset + static_cast<std::uint64_t>(got);
      }
    }
  } catch (const EFTPReplyError &) {
    dropReads();
    throw;
  } catch (const EFTPError &) {
    throw; // the session has gone with its requests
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
    if (pipeline.InFlight() == kRequestsInFlight)
      refusal = pipeline.AwaitOne();
    if (refusal != SSH_FX_OK)
      break;
    pipeline.Send(next, buffer.data(), size);
    next += size;
  }
  {
    SocketWatch::Bound bound(FWatch, FReadTimeout.load());
    while (pipeline.InFlight() > 0) {
      const std::uint32_t status = pipeline.AwaitOne();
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
    : FSession(session), FFile(file), FPath(path) {}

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
  put32(1 + 4 + 4 + handleSize + 8 + 4 + dataSize);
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

void TSFTPSession::WritePipeline::ReadExactly(char *buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const int got = ssh_channel_read(FSession.FSFTP->channel, buffer + done,
                                     static_cast<std::uint32_t>(size - done), 0);
    if (got < 0)
      FSession.FailSession("Cannot write " + FPath + ": the answer to a write broke off");
    if (got == 0 && ssh_channel_is_eof(FSession.FSFTP->channel))
      FSession.FailSession("Cannot write " + FPath + ": the answer to a write broke off",
                           TSFTPSession::kOwnReading);
    done += static_cast<std::size_t>(got);
  }
}

std::uint32_t TSFTPSession::WritePipeline::AwaitOne() {
  // SSH_FXP_STATUS: length, type, id, code, then message and language tag, which go unread.
  constexpr std::uint32_t kStatusHead = 1 + 4 + 4;
  constexpr std::uint32_t kLongestStatus = 64 * 1024;
  unsigned char head[4 + kStatusHead];
  ReadExactly(reinterpret_cast<char *>(head), sizeof head);
  const auto get32 = [&](std::size_t at) {
    return std::uint32_t{head[at]} << 24 | std::uint32_t{head[at + 1]} << 16 |
           std::uint32_t{head[at + 2]} << 8 | std::uint32_t{head[at + 3]};
  };
  const std::uint32_t length = get32(0);
  const std::uint32_t id = get32(5);
  const auto waiting = std::find(FIds.begin(), FIds.end(), id);
  if (length < kStatusHead || length > kLongestStatus || head[4] != SSH_FXP_STATUS ||
      waiting == FIds.end())
    FSession.FailSession("Cannot write " + FPath + ": the server's answer broke the protocol",
                         TSFTPSession::kOwnReading);
  FIds.erase(waiting);
  std::vector<char> rest(length - kStatusHead);
  ReadExactly(rest.data(), rest.size());
  return get32(9);
}

} // namespace qm
