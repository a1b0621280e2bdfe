#include "ftpclient/dataconnection.h"

#include "ftpclient/errors.h"
#include "ftpclient/socket.h"

namespace qm {

DataConnection::DataConnection(std::unique_ptr<Stream> stream)
    : FStream(std::move(stream)), FReader(*FStream) {}

std::unique_ptr<DataConnection> DataConnection::Open(const Endpoint &controlPeer,
                                                     std::uint16_t port, Milliseconds timeout) {
  return std::unique_ptr<DataConnection>(
      new DataConnection(Socket::Connect(controlPeer.WithPort(port), timeout)));
}

void DataConnection::ReadLines(std::vector<std::string> &lines, Milliseconds idleTimeout) {
  std::string line;
  for (;;) {
    switch (FReader.ReadLine(line, kMaxLineBytes, Clock::now() + idleTimeout)) {
    case LineReader::Result::End:
      return;
    case LineReader::Result::TooLong:
      throw EFTPError("Listing line longer than " + std::to_string(kMaxLineBytes) + " bytes (" +
                      FStream->PeerText() + ")");
    case LineReader::Result::Line:
      if (FReader.BytesRead() > kMaxTransferBytes)
        throw EFTPError("Listing longer than " + std::to_string(kMaxTransferBytes) + " bytes (" +
                        FStream->PeerText() + ")");
      lines.push_back(std::move(line));
      break;
    }
  }
}

} // namespace qm
