#pragma once

// Explicit and implicit TLS for FTP (RFC 4217) with OpenSSL.

#include "ftpclient/errors.h"
#include "ftpclient/stream.h"
#include "ftpclient/tlssettings.h"

#include <openssl/types.h>

// OpenSSL declares it in ssl.h only, which this header does not need whole.
typedef struct ssl_session_st SSL_SESSION;

#include <memory>
#include <string>

namespace qm {

class Socket;
class TLSStream;

// The TLS side of one control connection and of the data connections it opens: what is
// trusted, whom the certificate must name, and the newest session the server has given over
// them. Every data connection resumes the control connection's session with it: servers demand
// it, so that no other client can take over a data connection.
//
// It must outlive the streams it makes. One thread uses it and its streams.
class TLSContext {
public:
  // host: the name or address the user gave (without the port), which the certificate must
  // name unless it is pinned. Throws EFTPError for a pin that is not a SHA-256 fingerprint or
  // a CA file that does not load, before any connection is made.
  TLSContext(const TFTPTLSSettings &settings, const std::string &host);
  ~TLSContext();
  TLSContext(const TLSContext &) = delete;
  TLSContext &operator=(const TLSContext &) = delete;

  // Handshakes over the connected socket. A refused certificate throws EFTPCertificateError
  // naming the server's SHA-256 fingerprint; nothing is written over the socket after that.
  std::unique_ptr<TLSStream> SecureControl(Socket &socket, Deadline deadline);
  // The same, resuming the newest session received: under TLS 1.3 sessions arrive after the
  // handshake, as the connections read, so the one to take is the newest at this moment.
  std::unique_ptr<TLSStream> SecureData(Socket &socket, Deadline deadline);

  // What the certificate check expects; used while a handshake verifies.
  const std::string &Pin() const { return FPin; }

private:
  static int KeepNewSession(SSL *ssl, SSL_SESSION *session);
  std::unique_ptr<TLSStream> Handshake(Socket &socket, SSL_SESSION *resume, Deadline deadline);

  SSL_CTX *FContext = nullptr;
  SSL_SESSION *FNewest = nullptr; // owned
  std::string FHost;
  std::string FPin; // lower-case hex without separators; empty when not pinned
};

// A TLS connection over a connected socket, which it does not own: shutting the socket down
// from another thread still ends every wait.
class TLSStream final : public Stream {
public:
  // Sends the TLS shutdown (close_notify) when the connection is sound, without waiting.
  ~TLSStream() override;
  TLSStream(const TLSStream &) = delete;
  TLSStream &operator=(const TLSStream &) = delete;

  std::size_t ReadSome(char *buffer, std::size_t size, Deadline deadline) override;
  void WriteAll(const char *data, std::size_t size, Deadline deadline) override;
  const std::string &PeerText() const override;

  bool Resumed() const;
  // "TLSv1.3"
  std::string Version() const;
  // Sends the TLS shutdown, waiting for room to write it no later than the deadline; a
  // connection already broken is left as it is. Never throws.
  void Shutdown(Deadline deadline) noexcept;
  // Whether the last read failed because the peer closed the connection without close_notify:
  // the bytes before may be all there was, or cut short by anyone on the way.
  bool EndedWithoutCloseNotify() const { return FEndedWithoutCloseNotify; }

private:
  friend class TLSContext;
  TLSStream(Socket &socket, SSL *ssl);
  // OpenSSL's certificate check callback: records the server's fingerprint and decides.
  static int VerifyCertificate(int chainTrusted, X509_STORE_CTX *store);
  void Handshake(Deadline deadline);
  // Waits as OpenSSL asks after a call that returned result, or throws its failure.
  void AwaitOrThrow(int result, Deadline deadline);

  Socket &FSocket;
  SSL *FSSL;
  bool FBroken = false; // after a failure OpenSSL must not be asked to shut down
  bool FEndedWithoutCloseNotify = false;
  TFTPCertificate FCertificate; // the server's, as the check saw it; Refusal empty unless refused
};

} // namespace qm
