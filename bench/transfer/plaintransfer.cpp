// The floor a transfer's CPU is held against: one file moved over FTP with nothing but the
// system calls and, secured, OpenSSL's calls it needs (no queue, no threads, no checks beyond
// the replies' codes), through a page-aligned buffer of the library's piece size.
//
//   plaintransfer get|put PORT USER REMOTE LOCAL [CAFILE]
//
// The server is 127.0.0.1:PORT; the password is read from standard input, so that none stands
// on a command line. With a CAFILE the session is secured with AUTH TLS, PBSZ 0 and PROT P, and
// the data connection resumes the control connection's newest session. Exit status 0 when the
// server confirmed the transfer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

namespace {

constexpr std::size_t kPieceBytes = 256 * 1024;

SSL_SESSION *gNewestSession = nullptr;

int KeepNewest(SSL *, SSL_SESSION *session) {
  if (gNewestSession)
    SSL_SESSION_free(gNewestSession);
  gNewestSession = session;
  return 1; // kept
}

[[noreturn]] void Die(const std::string &why) {
  std::fprintf(stderr, "plaintransfer: %s\n", why.c_str());
  std::exit(1);
}

int ConnectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
    Die("cannot connect");
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// A connection, plain or secured.
struct Link {
  int Fd = -1;
  SSL *Tls = nullptr;

  long Read(char *buffer, std::size_t size) {
    if (!Tls)
      return ::read(Fd, buffer, size);
    const int count = SSL_read(Tls, buffer, static_cast<int>(size));
    return count > 0 ? count : (SSL_get_error(Tls, count) == SSL_ERROR_ZERO_RETURN ? 0 : -1);
  }
  void Write(const char *data, std::size_t size) {
    while (size > 0) {
      const long count =
          Tls ? SSL_write(Tls, data, static_cast<int>(size)) : ::write(Fd, data, size);
      if (count <= 0)
        Die("cannot write");
      data += count;
      size -= static_cast<std::size_t>(count);
    }
  }
  void Secure(SSL_CTX *context, bool resume) {
    Tls = SSL_new(context);
    SSL_set_fd(Tls, Fd);
    SSL_set_tlsext_host_name(Tls, "127.0.0.1");
    SSL_set1_host(Tls, "127.0.0.1");
    if (resume && gNewestSession)
      SSL_set_session(Tls, gNewestSession);
    if (SSL_connect(Tls) != 1)
      Die("TLS handshake failed");
  }
  // The end of the stream, for the sender: close_notify, then the socket's end, then what the
  // server still sends (its own close_notify), so that no reset cuts the file short.
  void FinishSending() {
    if (Tls)
      SSL_shutdown(Tls);
    ::shutdown(Fd, SHUT_WR);
    char discarded[4096];
    while (::read(Fd, discarded, sizeof discarded) > 0) {
    }
  }
  void Close() {
    if (Tls) {
      SSL_shutdown(Tls);
      SSL_free(Tls);
    }
    ::close(Fd);
  }
};

// The code of the next reply (single- or multi-line), read a byte at a time: replies are few.
int Reply(Link &control) {
  std::string line;
  int code = 0;
  for (;;) {
    char byte = 0;
    if (control.Read(&byte, 1) != 1)
      Die("control connection closed");
    if (byte != '\n') {
      line += byte;
      continue;
    }
    if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]))) {
      const int lineCode = std::atoi(line.substr(0, 3).c_str());
      if (code == 0)
        code = lineCode;
      if (lineCode == code && line[3] == ' ')
        return code;
    }
    line.clear();
  }
}

int Command(Link &control, const std::string &command) {
  const std::string wire = command + "\r\n";
  control.Write(wire.data(), wire.size());
  return Reply(control);
}

void Expect(Link &control, const std::string &command, int lowest, int highest) {
  const int code = Command(control, command);
  if (code < lowest || code > highest)
    Die(command.substr(0, 4) + " answered " + std::to_string(code));
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 6 || argc > 7 || (std::strcmp(argv[1], "get") != 0 && std::strcmp(argv[1], "put")))
    Die("usage: plaintransfer get|put PORT USER REMOTE LOCAL [CAFILE]");
  const bool upload = std::strcmp(argv[1], "put") == 0;
  const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
  std::string password;
  std::getline(std::cin, password);
  SSL_CTX *context = nullptr;
  if (argc == 7) {
    context = SSL_CTX_new(TLS_client_method());
    if (SSL_CTX_load_verify_locations(context, argv[6], nullptr) != 1)
      Die("cannot read the authorities");
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL);
    SSL_CTX_sess_set_new_cb(context, KeepNewest);
  }

  Link control{ConnectTo(port)};
  if (Reply(control) != 220)
    Die("no greeting");
  if (context) {
    Expect(control, "AUTH TLS", 234, 234);
    control.Secure(context, false);
  }
  if (Command(control, std::string("USER ") + argv[3]) == 331)
    Expect(control, "PASS " + password, 230, 230);
  if (context) {
    Expect(control, "PBSZ 0", 200, 299);
    Expect(control, "PROT P", 200, 299);
  }
  Expect(control, "TYPE I", 200, 200);
  const std::string epsv = "EPSV\r\n";
  control.Write(epsv.data(), epsv.size());
  char reply[512] = {};
  long got = 0;
  while (got < 1 || reply[got - 1] != '\n')
    if (control.Read(reply + got, 1) != 1 || ++got == sizeof reply - 1)
      Die("no EPSV reply");
  const char *open = std::strstr(reply, "(|||");
  if (std::strncmp(reply, "229", 3) != 0 || !open)
    Die("EPSV refused");
  Link data{ConnectTo(static_cast<std::uint16_t>(std::atoi(open + 4)))};
  const int start = Command(control, std::string(upload ? "STOR " : "RETR ") + argv[4]);
  if (start != 150 && start != 125)
    Die("transfer refused");
  // After the preliminary reply: pyftpdlib resets a data handshake that comes before it.
  if (context)
    data.Secure(context, true);

  const int file =
      upload ? ::open(argv[5], O_RDONLY) : ::open(argv[5], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0)
    Die("cannot open the local file");
  constexpr std::align_val_t kPage{4096};
  char *const buffer = static_cast<char *>(::operator new(kPieceBytes, kPage));
  for (;;) {
    const long count = upload ? ::read(file, buffer, kPieceBytes) : data.Read(buffer, kPieceBytes);
    if (count < 0)
      Die("cannot read");
    if (count == 0)
      break;
    if (upload)
      data.Write(buffer, static_cast<std::size_t>(count));
    else if (::write(file, buffer, static_cast<std::size_t>(count)) != count)
      Die("cannot write the local file");
  }
  ::operator delete(buffer, kPage);
  ::close(file);
  if (upload)
    data.FinishSending();
  data.Close();
  if (Reply(control) != 226)
    Die("the server did not confirm the transfer");
  Command(control, "QUIT");
  control.Close();
  return 0;
}
