#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace qm {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
using Milliseconds = std::chrono::milliseconds;

// A connected byte stream. The plain socket is the only one now; a secured channel stands in
// for it without the protocol code noticing.
class Stream {
public:
  virtual ~Stream() = default;
  // Up to size bytes, waiting no later than the deadline; 0 at the end of the stream.
  // Throws EFTPSocketError, with the time-out number when the deadline passes.
  virtual std::size_t ReadSome(char *buffer, std::size_t size, Deadline deadline) = 0;
  // All size bytes, or EFTPSocketError.
  virtual void WriteAll(const char *data, std::size_t size, Deadline deadline) = 0;
  // The peer's address as error messages name it ("127.0.0.1:21", "[::1]:21").
  virtual const std::string &PeerText() const = 0;
};

} // namespace qm
