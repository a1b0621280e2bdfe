#include "ftpclient/socket.h"

#include "ftpclient/errors.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qm {

namespace {

// Milliseconds left until the deadline, rounded up so that a wait never ends early; 0 when it
// has passed.
int MillisecondsUntil(Deadline deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero())
    return 0;
  const auto rounded = std::chrono::ceil<Milliseconds>(left).count();
  return rounded > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(rounded);
}

} // namespace

Socket::Socket(int fd, const Endpoint &peer, const Interruption *interruption)
    : FFd(fd), FInterruption(interruption), FPeer(peer), FPeerText(peer.Text()) {}

Socket::~Socket() {
  ::close(FFd);
}

void Socket::ShutdownWrite() noexcept {
  ::shutdown(FFd, SHUT_WR);
}

std::unique_ptr<Socket> Socket::Connect(const Endpoint &endpoint, Milliseconds timeout,
                                        const Interruption *interruption) {
  const Deadline deadline = Clock::now() + timeout;
  const int fd = ::socket(endpoint.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0)
    throw SocketErrorFromErrno(errno, endpoint.Text());
  std::unique_ptr<Socket> socket(new Socket(fd, endpoint, interruption));
  socket->ThrowIfInterrupted();
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (::connect(fd, reinterpret_cast<const sockaddr *>(&endpoint.Address), endpoint.Length) == 0)
    return socket;
  if (errno != EINPROGRESS && errno != EINTR)
    throw SocketErrorFromErrno(errno, socket->PeerText());
  if (!socket->WaitFor(POLLOUT, deadline))
    throw SocketTimedOut(socket->PeerText());
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
    error = errno;
  if (error != 0)
    throw SocketErrorFromErrno(error, socket->PeerText());
  return socket;
}

void Socket::ThrowIfInterrupted() const {
  if (Interrupted())
    throw EFTPSocketError(wsa::kInterrupted, "Interrupted", FPeerText);
}

bool Socket::WaitFor(short events, Deadline deadline) const {
  for (;;) {
    pollfd entries[2] = {{FFd, events, 0}, {FInterruption ? FInterruption->Fd() : -1, POLLIN, 0}};
    const int ready = ::poll(entries, 2, MillisecondsUntil(deadline));
    ThrowIfInterrupted();
    if (ready > 0)
      return true;
    if (ready == 0)
      return false;
    if (errno != EINTR)
      throw SocketErrorFromErrno(errno, FPeerText);
  }
}

bool Socket::Readable() const {
  pollfd entry{FFd, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

long Socket::ReceiveOnce(char *buffer, std::size_t size) noexcept {
  // Not ready, so that the caller's wait throws: a server that keeps sending never lets a
  // wait begin otherwise.
  if (Interrupted()) {
    errno = EAGAIN;
    return -1;
  }
  for (;;) {
    const ssize_t count = ::recv(FFd, buffer, size, 0);
    if (count >= 0 || errno != EINTR)
      return static_cast<long>(count);
  }
}

long Socket::SendOnce(const char *data, std::size_t size) noexcept {
  if (Interrupted()) {
    errno = EAGAIN;
    return -1;
  }
  for (;;) {
    // MSG_NOSIGNAL: a peer that has gone is an error here, not a signal ending the program.
    const ssize_t count = ::send(FFd, data, size, MSG_NOSIGNAL);
    if (count >= 0 || errno != EINTR)
      return static_cast<long>(count);
  }
}

std::size_t Socket::ReadSome(char *buffer, std::size_t size, Deadline deadline) {
  for (;;) {
    const long count = ReceiveOnce(buffer, size);
    if (count >= 0)
      return static_cast<std::size_t>(count);
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      throw SocketErrorFromErrno(errno, FPeerText);
    if (!WaitFor(POLLIN, deadline))
      throw SocketTimedOut(FPeerText);
  }
}

void Socket::WriteAll(const char *data, std::size_t size, Deadline deadline) {
  while (size > 0) {
    const long count = SendOnce(data, size);
    if (count > 0) {
      data += count;
      size -= static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      throw SocketErrorFromErrno(errno, FPeerText);
    if (!WaitFor(POLLOUT, deadline))
      throw SocketTimedOut(FPeerText);
  }
}

std::unique_ptr<Socket> ConnectFirst(const std::vector<Endpoint> &endpoints, Milliseconds timeout,
                                     const Interruption *interruption) {
  if (endpoints.empty())
    throw EFTPError("No address to connect to");
  for (std::size_t index = 0;; ++index) {
    try {
      return Socket::Connect(endpoints[index], timeout, interruption);
    } catch (const EFTPSocketError &error) {
      if (index + 1 == endpoints.size() || error.ErrorNumber() == wsa::kInterrupted)
        throw;
    }
  }
}

} // namespace qm
