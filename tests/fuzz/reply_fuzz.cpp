// The reply reader on any bytes, as the client reads a control connection: lines through the
// line reader, replies through the assembler, and
// each completed reply through the parsers of 257, 227, 229, 213 and FEAT replies. The size of
// the chunks the stream hands over follows from the input's length, so that every byte is reply.
#include "ftpclient/errors.h"
#include "ftpclient/linereader.h"
#include "ftpclient/reply.h"
#include "ftpclient/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The client's bound on one reply line.
constexpr std::size_t kMaxReplyLineBytes = 8 * 1024;

class MemoryStream final : public qm::Stream {
public:
  MemoryStream(const std::uint8_t *data, std::size_t size, std::size_t chunk)
      : FData(data), FSize(size), FChunk(chunk) {}

  std::size_t ReadSome(char *buffer, std::size_t size, qm::Deadline) override {
    const std::size_t count = std::min({size, FChunk, FSize - FOffset});
    std::memcpy(buffer, FData + FOffset, count);
    FOffset += count;
    return count;
  }
  void WriteAll(const char *, std::size_t, qm::Deadline) override {}
  const std::string &PeerText() const override { return FPeer; }

private:
  const std::uint8_t *FData;
  std::size_t FSize;
  std::size_t FChunk;
  std::size_t FOffset = 0;
  std::string FPeer = "fuzz";
};

template <typename Parse> void Try(Parse parse) {
  try {
    parse();
  } catch (const qm::EFTPError &) {
    // A clean refusal is the expected answer to most replies.
  }
}

void ParseEveryWay(const qm::FTPReply &reply) {
  Try([&] { qm::ParseQuotedPath(reply); });
  Try([&] { qm::ParseEpsvPort(reply); });
  Try([&] { qm::ParsePasvReply(reply); });
  Try([&] { qm::ParseSizeReply(reply); });
  qm::ListsFeature(reply, "UTF8");
  reply.Text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  MemoryStream stream(data, size, 1 + size % 61);
  qm::LineReader reader(stream);
  qm::ReplyAssembler assembler;
  std::string line;
  const qm::Deadline never = qm::Deadline::max();
  for (;;) {
    const qm::LineReader::Result result = reader.ReadLine(line, kMaxReplyLineBytes, never);
    if (result == qm::LineReader::Result::End)
      break;
    if (result == qm::LineReader::Result::TooLong)
      continue; // the client closes here; reading on tries the reader's state further
    try {
      if (assembler.Add(std::move(line)))
        ParseEveryWay(assembler.Take());
    } catch (const qm::EFTPProtocolError &) {
      assembler = qm::ReplyAssembler();
    }
  }
  return 0;
}
