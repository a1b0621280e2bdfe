#include "ftpclient/dataconnection.h"

#include "ftpclient/errors.h"
#include "ftpclient/socket.h"
#include "ftpclient/tlsstream.h"

namespace qm {

DataConnection::DataConnection(std::unique_ptr<Socket> socket) : FSocket(std::move(socket)) {}

DataConnection::~DataConnection() = default;

std::unique_ptr<DataConnection> DataConnection::Open(const Endpoint &controlPeer,
                                                     std::uint16_t port, Milliseconds timeout,
                                                     const Interruption *interruption) {
  return std::unique_ptr<DataConnection>(
      new DataConnection(Socket::Connect(controlPeer.WithPort(port), timeout, interruption)));
}

void DataConnection::Secure(TLSContext &tls, Deadline deadline) {
  FTLS = tls.SecureData(*FSocket, deadline);
}

bool DataConnection::Resumed() const {
  return FTLS && FTLS->Resumed();
}

bool DataConnection::EndedWithoutCloseNotify() const {
  return FTLS && FTLS->EndedWithoutCloseNotify();
}

Stream &DataConnection::InUse() {
  return FTLS ? static_cast<Stream &>(*FTLS) : *FSocket;
}

LineReader &DataConnection::Reader() {
  if (!FReader)
    FReader.emplace(InUse());
  return *FReader;
}

std::size_t DataConnection::ReadSome(char *buffer, std::size_t size, Deadline deadline) {
  return InUse().ReadSome(buffer, size, deadline);
}

void DataConnection::WriteAll(const char *data, std::size_t size, Deadline deadline) {
  InUse().WriteAll(data, size, deadline);
}

void DataConnection::FinishSending(Deadline deadline) {
  if (FTLS)
    FTLS->Shutdown(deadline);
  FSocket->ShutdownWrite();
  // Whatever still comes is no part of the transfer.
  char discarded[4096];
  if (!FTLS) {
    while (FSocket->ReadSome(discarded, sizeof discarded, deadline) > 0) {
    }
    return;
  }
  // Read secured: under TLS 1.3 it brings the ticket the server gave this connection, and the
  // next data connection cannot resume the one this one used (vsftpd and pyftpdlib take each
  // once; vsftpd then refuses it with "522 session reuse required").
  try {
    while (FTLS->ReadSome(discarded, sizeof discarded, deadline) > 0) {
    }
  } catch (const EFTPSocketError &error) {
    if (error.ErrorNumber() == wsa::kTimedOut)
      throw;
    // An end without close_notify: the server's reply tells whether the file came whole.
  }
}

void DataConnection::ReadLines(const LineSink &sink, Milliseconds idleTimeout) {
  LineReader &reader = Reader();
  std::string_view line;
  for (;;) {
    switch (reader.ReadLineInPlace(line, kMaxLineBytes, idleTimeout)) {
    case LineReader::Result::End:
      return;
    case LineReader::Result::TooLong:
      throw EFTPError("Listing line longer than " + std::to_string(kMaxLineBytes) + " bytes (" +
                      FSocket->PeerText() + ")");
    case LineReader::Result::Line:
      // Checked before the line is handed on, so the line at hand when the count passes the limit
      // does not reach the sink.
      if (reader.BytesRead() > kMaxTransferBytes)
        throw EFTPError("Listing longer than " + std::to_string(kMaxTransferBytes) + " bytes (" +
                        FSocket->PeerText() + ")");
      sink(line);
      break;
    }
  }
}

} // namespace qm
