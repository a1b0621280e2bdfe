#pragma once

#include "ftpclient/address.h"
#include "ftpclient/linereader.h"
#include "ftpclient/listingbudget.h"
#include "ftpclient/stream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qm {

class Interruption;
class Socket;
class TLSContext;
class TLSStream;

// The data side of one transfer. Every byte of a transfer passes through this class, so that a
// secured channel wraps the connection here and nowhere else.
class DataConnection {
public:
  // Connects to port on the control connection's peer. The address a passive reply names is
  // never used: a server must not be able to send the client to another host.
  static std::unique_ptr<DataConnection> Open(const Endpoint &controlPeer, std::uint16_t port,
                                              Milliseconds timeout,
                                              const Interruption *interruption = nullptr);
  // Ends TLS with its shutdown, then closes.
  ~DataConnection();

  // Starts TLS, resuming the control connection's newest session. Called after the transfer
  // command's preliminary reply: a handshake started earlier is reset by some servers.
  void Secure(TLSContext &tls, Deadline deadline);
  bool Secured() const { return FTLS != nullptr; }
  bool Resumed() const;
  // A secured connection whose peer closed it without close_notify (see TLSStream).
  bool EndedWithoutCloseNotify() const;

  // Hands the transfer's lines (line ends removed, other bytes unchanged) to sink as they
  // arrive, until the server ends the stream. Each read waits at most idleTimeout. Throws
  // EFTPSocketError, or EFTPError for a line beyond kMaxLineBytes or a transfer beyond
  // kMaxTransferBytes; what sink throws passes through. The lines read before a failure have
  // reached the sink.
  void ReadLines(const LineSink &sink, Milliseconds idleTimeout);
  std::size_t BytesRead() const { return FReader ? FReader->BytesRead() : 0; }

  // The raw bytes of a file transfer, as Stream reads and writes them.
  std::size_t ReadSome(char *buffer, std::size_t size, Deadline deadline);
  void WriteAll(const char *data, std::size_t size, Deadline deadline);
  // Ends what the client sends and waits, until the deadline, for the server to close. Closing
  // at once could reset the connection over bytes the server sent unasked (TLS session
  // tickets), and a reset makes the server drop what it had not yet read of the upload.
  void FinishSending(Deadline deadline);

  static constexpr std::size_t kMaxLineBytes = 64 * 1024;
  static constexpr std::size_t kMaxTransferBytes = kMaxListingBytes;

private:
  explicit DataConnection(std::unique_ptr<Socket> socket);
  // The reader over the stream in use, made at the first read.
  LineReader &Reader();
  Stream &InUse();

  std::unique_ptr<Socket> FSocket;
  std::unique_ptr<TLSStream> FTLS; // over FSocket
  std::optional<LineReader> FReader;
};

} // namespace qm
