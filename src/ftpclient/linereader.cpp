#include "ftpclient/linereader.h"

#include <cstring>

namespace qm {

namespace {
constexpr std::size_t kReadChunk = 64 * 1024;
} // namespace

LineReader::LineReader(Stream &stream) : FStream(stream), FBuffer(kReadChunk) {}

bool LineReader::Fill(Deadline deadline) {
  if (FEnded)
    return false;
  if (FBegin > 0) {
    std::memmove(FBuffer.data(), FBuffer.data() + FBegin, FEnd - FBegin);
    FEnd -= FBegin;
    FBegin = 0;
  }
  if (FBuffer.size() - FEnd < kReadChunk)
    FBuffer.resize(FEnd + kReadChunk);
  const std::size_t count =
      FStream.ReadSome(FBuffer.data() + FEnd, FBuffer.size() - FEnd, deadline);
  if (count == 0) {
    FEnded = true;
    return false;
  }
  FEnd += count;
  FBytesRead += count;
  return true;
}

LineReader::Result LineReader::ReadLine(std::string &line, std::size_t maxBytes,
                                        Deadline deadline) {
  std::string_view view;
  const Result result = NextLine(view, maxBytes, [deadline] { return deadline; });
  if (result == Result::Line)
    line.assign(view);
  return result;
}

LineReader::Result LineReader::ReadLineInPlace(std::string_view &line, std::size_t maxBytes,
                                               Milliseconds idleTimeout) {
  return NextLine(line, maxBytes, [idleTimeout] { return Clock::now() + idleTimeout; });
}

template <typename DeadlineOf>
LineReader::Result LineReader::NextLine(std::string_view &line, std::size_t maxBytes,
                                        DeadlineOf deadline) {
  std::size_t scanned = FBegin; // bytes before this one hold no LF
  for (;;) {
    const char *start = FBuffer.data() + FBegin;
    const void *lf = std::memchr(FBuffer.data() + scanned, '\n', FEnd - scanned);
    if (lf) {
      const char *stop = static_cast<const char *>(lf);
      const std::size_t next = static_cast<std::size_t>(stop - FBuffer.data()) + 1;
      if (stop > start && stop[-1] == '\r')
        --stop;
      if (static_cast<std::size_t>(stop - start) > maxBytes)
        return Result::TooLong;
      line = std::string_view(start, std::size_t(stop - start));
      FBegin = next;
      return Result::Line;
    }
    if (FEnd - FBegin > maxBytes + 1) // room for the CR of a line end still to come
      return Result::TooLong;
    scanned = FEnd;
    const std::size_t offset = scanned - FBegin;
    if (!Fill(deadline())) {
      if (FBegin == FEnd)
        return Result::End;
      line = std::string_view(FBuffer.data() + FBegin, FEnd - FBegin);
      FBegin = FEnd;
      return line.size() > maxBytes ? Result::TooLong : Result::Line;
    }
    scanned = FBegin + offset; // Fill moved the unread bytes to the front
  }
}

} // namespace qm
