#include "ftpclient/tlsstream.h"

#include "ftpclient/errors.h"
#include "ftpclient/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <ctime>

namespace qm {

namespace {

constexpr std::size_t kSHA256Bytes = 32;

// OpenSSL reads and writes through the client's own socket, so that every wait is the
// socket's poll() with the client's deadline, and a write to a vanished peer is an error
// rather than a SIGPIPE.
Socket &SocketOf(BIO *bio) {
  return *static_cast<Socket *>(BIO_get_data(bio));
}

int ClampedSize(int size) {
  return size < 0 ? 0 : size;
}

int BioRead(BIO *bio, char *buffer, int size) {
  BIO_clear_retry_flags(bio);
  const long count = SocketOf(bio).ReceiveOnce(buffer, static_cast<std::size_t>(ClampedSize(size)));
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    BIO_set_retry_read(bio);
  return static_cast<int>(count);
}

int BioWrite(BIO *bio, const char *data, int size) {
  BIO_clear_retry_flags(bio);
  const long count = SocketOf(bio).SendOnce(data, static_cast<std::size_t>(ClampedSize(size)));
  if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
    BIO_set_retry_write(bio);
  return static_cast<int>(count);
}

long BioControl(BIO *, int command, long, void *) {
  return command == BIO_CTRL_FLUSH ? 1 : 0; // every write goes straight to the socket
}

BIO_METHOD *SocketBioMethod() {
  static BIO_METHOD *const method = [] {
    BIO_METHOD *made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qm socket");
    if (!made)
      return made;
    BIO_meth_set_read(made, BioRead);
    BIO_meth_set_write(made, BioWrite);
    BIO_meth_set_ctrl(made, BioControl);
    return made;
  }();
  return method;
}

int ContextIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

int StreamIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

// The reason of OpenSSL's oldest queued error ("certificate verify failed").
std::string OpenSSLReason() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char *reason = code ? ERR_reason_error_string(code) : nullptr;
  return reason ? reason : "unknown TLS failure";
}

std::string FormatFingerprint(X509 *certificate) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!X509_digest(certificate, EVP_sha256(), digest, &length))
    return "(none)";
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int index = 0; index < length; ++index) {
    if (index > 0)
      text += ':';
    text += kHex[digest[index] >> 4];
    text += kHex[digest[index] & 0xf];
  }
  return text;
}

std::string NameText(const X509_NAME *name) {
  BIO *out = BIO_new(BIO_s_mem());
  if (!out)
    return {};
  X509_NAME_print_ex(out, name, 0, XN_FLAG_RFC2253);
  char *data = nullptr;
  const long size = BIO_get_mem_data(out, &data);
  std::string text(data, static_cast<std::size_t>(size > 0 ? size : 0));
  BIO_free(out);
  return text;
}

std::string TimeText(const ASN1_TIME *time) {
  std::tm moment{};
  if (!time || ASN1_TIME_to_tm(time, &moment) != 1)
    return "(unknown)";
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &moment);
  return text;
}

// What the user is shown of the certificate before choosing whether to trust it.
TFTPCertificate DescribeCertificate(X509 *certificate) {
  TFTPCertificate described;
  described.Subject = NameText(X509_get_subject_name(certificate));
  described.Issuer = NameText(X509_get_issuer_name(certificate));
  described.NotBefore = TimeText(X509_get0_notBefore(certificate));
  described.NotAfter = TimeText(X509_get0_notAfter(certificate));
  described.Fingerprint = FormatFingerprint(certificate);
  return described;
}

// "ab:CD ..." to "abcd...": how a pin and a fingerprint compare.
std::string HexDigitsOnly(const std::string &text) {
  std::string digits;
  for (const char c : text)
    if (c != ':' && c != ' ')
      digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return digits;
}

std::string NormalisedPin(const std::string &fingerprint) {
  const std::string digits = HexDigitsOnly(fingerprint);
  const bool hex = digits.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!fingerprint.empty() && (!hex || digits.size() != 2 * kSHA256Bytes))
    throw EFTPError("The certificate fingerprint \"" + fingerprint +
                    "\" is not a SHA-256 fingerprint (64 hex digits); nothing was sent");
  return digits;
}

bool IsAddress(const std::string &host) {
  in6_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

int OpenSSLVersion(TFTPTLSMaxVersion version) {
  switch (version) {
  case TFTPTLSMaxVersion::TLS12:
    return TLS1_2_VERSION;
  case TFTPTLSMaxVersion::TLS13:
    return TLS1_3_VERSION;
  case TFTPTLSMaxVersion::Newest:
    break;
  }
  return 0; // no bound
}

} // namespace

TLSContext::TLSContext(const TFTPTLSSettings &settings, const std::string &host)
    : FHost(host), FPin(NormalisedPin(settings.Fingerprint)) {
  FContext = SSL_CTX_new(TLS_client_method());
  if (!FContext || !SocketBioMethod()) {
    SSL_CTX_free(FContext);
    throw EFTPError("TLS is not available: " + OpenSSLReason());
  }
  SSL_CTX_set_ex_data(FContext, ContextIndex(), this);
  SSL_CTX_set_min_proto_version(FContext, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(FContext, OpenSSLVersion(settings.MaxVersion));
  // Sessions are kept here, for this server only, and never in OpenSSL's shared cache.
  SSL_CTX_set_session_cache_mode(FContext,
                                 SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
  SSL_CTX_sess_set_new_cb(FContext, KeepNewSession);
  SSL_CTX_set_verify(FContext, SSL_VERIFY_PEER, TLSStream::VerifyCertificate);
  const bool trustLoaded =
      settings.CAFile.empty()
          ? SSL_CTX_set_default_verify_paths(FContext) == 1
          : SSL_CTX_load_verify_locations(FContext, settings.CAFile.c_str(), nullptr) == 1;
  if (!trustLoaded) {
    const std::string reason = OpenSSLReason();
    SSL_CTX_free(FContext);
    throw EFTPError("The CA file \"" + settings.CAFile + "\" does not load (" + reason +
                    "); nothing was sent");
  }
}

TLSContext::~TLSContext() {
  SSL_SESSION_free(FNewest);
  SSL_CTX_free(FContext);
}

int TLSContext::KeepNewSession(SSL *ssl, SSL_SESSION *session) {
  auto *context =
      static_cast<TLSContext *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
  if (!context)
    return 0;
  // Also a data connection's: it resumed the control connection's session, and servers that
  // keep TLS 1.3 tickets on their side take each one once (vsftpd, pyftpdlib), so the next
  // data connection needs the ticket the last one received.
  SSL_SESSION_free(context->FNewest);
  context->FNewest = session;
  return 1; // the reference is kept
}

std::unique_ptr<TLSStream> TLSContext::SecureControl(Socket &socket, Deadline deadline) {
  return Handshake(socket, nullptr, deadline);
}

std::unique_ptr<TLSStream> TLSContext::SecureData(Socket &socket, Deadline deadline) {
  return Handshake(socket, FNewest, deadline);
}

std::unique_ptr<TLSStream> TLSContext::Handshake(Socket &socket, SSL_SESSION *resume,
                                                 Deadline deadline) {
  SSL *ssl = SSL_new(FContext);
  BIO *bio = ssl ? BIO_new(SocketBioMethod()) : nullptr;
  if (!bio) {
    SSL_free(ssl);
    throw EFTPError("TLS is not available: " + OpenSSLReason());
  }
  BIO_set_data(bio, &socket);
  BIO_set_init(bio, 1);
  SSL_set_bio(ssl, bio, bio);
  std::unique_ptr<TLSStream> stream(new TLSStream(socket, ssl));
  if (!IsAddress(FHost))
    SSL_set_tlsext_host_name(ssl, FHost.c_str());
  if (FPin.empty()) {
    X509_VERIFY_PARAM *check = SSL_get0_param(ssl);
    if (IsAddress(FHost))
      X509_VERIFY_PARAM_set1_ip_asc(check, FHost.c_str());
    else
      X509_VERIFY_PARAM_set1_host(check, FHost.c_str(), FHost.size());
  }
  if (resume)
    SSL_set_session(ssl, resume);
  stream->Handshake(deadline);
  return stream;
}

TLSStream::TLSStream(Socket &socket, SSL *ssl) : FSocket(socket), FSSL(ssl) {
  SSL_set_ex_data(FSSL, StreamIndex(), this);
}

TLSStream::~TLSStream() {
  Shutdown(Clock::now());
  SSL_free(FSSL);
}

int TLSStream::VerifyCertificate(int chainTrusted, X509_STORE_CTX *store) {
  SSL *ssl =
      static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto *stream = static_cast<TLSStream *>(SSL_get_ex_data(ssl, StreamIndex()));
  auto *context =
      static_cast<TLSContext *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), ContextIndex()));
  if (!stream || !context)
    return 0;
  stream->FCertificate = DescribeCertificate(X509_STORE_CTX_get0_cert(store));
  if (!context->Pin().empty()) {
    // A pinned certificate stands for itself: its issuer and names are not asked.
    if (HexDigitsOnly(stream->FCertificate.Fingerprint) == context->Pin())
      return 1;
    stream->FCertificate.Refusal = "it is not the pinned certificate";
    stream->FCertificate.AgainstPin = true;
    return 0;
  }
  if (chainTrusted)
    return 1;
  stream->FCertificate.Refusal = X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
  return 0;
}

void TLSStream::Handshake(Deadline deadline) {
  for (;;) {
    ERR_clear_error();
    const int result = SSL_connect(FSSL);
    if (result == 1)
      return;
    AwaitOrThrow(result, deadline);
  }
}

void TLSStream::AwaitOrThrow(int result, Deadline deadline) {
  const int error = SSL_get_error(FSSL, result);
  const int savedErrno = errno;
  if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
    if (FSocket.WaitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
      return;
    FBroken = true;
    throw SocketTimedOut(PeerText());
  }
  FBroken = true;
  // The peer closed the connection under the session, without close_notify: OpenSSL 3 says so
  // by its reason, older ones by a system call failure with no error at all.
#ifdef SSL_R_UNEXPECTED_EOF_WHILE_READING
  FEndedWithoutCloseNotify =
      (error == SSL_ERROR_SSL &&
       ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) ||
      (error == SSL_ERROR_SYSCALL && savedErrno == 0 && ERR_peek_error() == 0);
#else
  FEndedWithoutCloseNotify = error == SSL_ERROR_SYSCALL && savedErrno == 0 && ERR_peek_error() == 0;
#endif
  if (!FCertificate.Refusal.empty()) {
    ERR_clear_error();
    throw EFTPCertificateError("The certificate of " + PeerText() + " was refused (" +
                                   FCertificate.Refusal + "); its SHA-256 fingerprint is " +
                                   FCertificate.Fingerprint,
                               FCertificate);
  }
  if (error == SSL_ERROR_SYSCALL && savedErrno != 0 && ERR_peek_error() == 0)
    throw SocketErrorFromErrno(savedErrno, PeerText());
  const std::string reason = error == SSL_ERROR_SSL ? OpenSSLReason() : "connection closed";
  throw EFTPSocketError(wsa::kConnectionReset, "TLS: " + reason, PeerText());
}

std::size_t TLSStream::ReadSome(char *buffer, std::size_t size, Deadline deadline) {
  for (;;) {
    ERR_clear_error();
    std::size_t count = 0;
    const int result = SSL_read_ex(FSSL, buffer, size, &count);
    if (result == 1)
      return count;
    if (SSL_get_error(FSSL, result) == SSL_ERROR_ZERO_RETURN)
      return 0; // the peer's close_notify: a clean end
    AwaitOrThrow(result, deadline);
  }
}

void TLSStream::WriteAll(const char *data, std::size_t size, Deadline deadline) {
  while (size > 0) {
    ERR_clear_error();
    std::size_t count = 0;
    const int result = SSL_write_ex(FSSL, data, size, &count);
    if (result == 1) {
      data += count;
      size -= count;
      continue;
    }
    // A retried write must repeat the same bytes, which the loop does.
    AwaitOrThrow(result, deadline);
  }
}

const std::string &TLSStream::PeerText() const {
  return FSocket.PeerText();
}

bool TLSStream::Resumed() const {
  return SSL_session_reused(FSSL) == 1;
}

std::string TLSStream::Version() const {
  return SSL_get_version(FSSL);
}

void TLSStream::Shutdown(Deadline deadline) noexcept {
  while (!FBroken) {
    ERR_clear_error();
    const int result = SSL_shutdown(FSSL);
    // 0: ours is sent; the peer's is not awaited, the transfer's end is its reply.
    if (result >= 0 || SSL_get_error(FSSL, result) != SSL_ERROR_WANT_WRITE)
      break;
    try {
      if (!FSocket.WaitFor(POLLOUT, deadline))
        break;
    } catch (const EFTPError &) {
      break;
    }
  }
  FBroken = true; // shut down once
  ERR_clear_error();
}

} // namespace qm
