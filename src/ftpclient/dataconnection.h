#pragma once

#include "ftpclient/address.h"
#include "ftpclient/linereader.h"
#include "ftpclient/stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

// The data side of one transfer. Every byte of a transfer passes through this class, so that a
// secured channel wraps the connection here and nowhere else.
class DataConnection {
public:
  // Connects to port on the control connection's peer. The address a passive reply names is
  // never used: a server must not be able to send the client to another host.
  static std::unique_ptr<DataConnection> Open(const Endpoint &controlPeer, std::uint16_t port,
                                              Milliseconds timeout);

  // Appends the transfer's lines (line ends removed, other bytes unchanged) until the server
  // ends the stream. Each read waits at most idleTimeout. Throws EFTPSocketError, or EFTPError
  // for a line beyond kMaxLineBytes or a transfer beyond kMaxTransferBytes; the lines read
  // before a failure stay appended.
  void ReadLines(std::vector<std::string> &lines, Milliseconds idleTimeout);
  std::size_t BytesRead() const { return FReader.BytesRead(); }

  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  static constexpr std::size_t kMaxTransferBytes = std::size_t{512} * 1024 * 1024;

private:
  explicit DataConnection(std::unique_ptr<Stream> stream);

  std::unique_ptr<Stream> FStream;
  LineReader FReader;
};

} // namespace qm
