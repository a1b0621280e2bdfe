#pragma once

#include "ftpclient/stream.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// Takes the lines of a transfer one by one, while it runs; the view lives until the call returns.
using LineSink = std::function<void(std::string_view line)>;

// Splits what a stream delivers into lines. A line ends with LF; a CR right before the LF is
// part of the line end. Every other byte is kept as sent.
class LineReader {
public:
  enum class Result { Line, End, TooLong };

  explicit LineReader(Stream &stream);

  // The next line into line. End: the stream ended with nothing left over (a last line without
  // a line end is still delivered first). TooLong: no line end within maxBytes bytes.
  Result ReadLine(std::string &line, std::size_t maxBytes, Deadline deadline);
  // The same without a copy (line views the reader's buffer until the next call), each read of
  // the stream waiting at most idleTimeout.
  Result ReadLineInPlace(std::string_view &line, std::size_t maxBytes, Milliseconds idleTimeout);
  // Bytes taken from the stream so far.
  std::size_t BytesRead() const { return FBytesRead; }
  // Whether bytes were read that no line has taken yet.
  bool HasUnread() const { return FBegin != FEnd; }

private:
  // deadline() gives the bound of the next read; asked only when the buffer holds no line.
  template <typename DeadlineOf>
  Result NextLine(std::string_view &line, std::size_t maxBytes, DeadlineOf deadline);
  // Reads more bytes behind the unread ones; false at the end of the stream.
  bool Fill(Deadline deadline);

  Stream &FStream;
  std::vector<char> FBuffer;
  std::size_t FBegin = 0; // first unread byte
  std::size_t FEnd = 0;   // one past the last byte read
  std::size_t FBytesRead = 0;
  bool FEnded = false;
};

} // namespace qm
