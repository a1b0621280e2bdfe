#include "ftpclient/interruption.h"

#include "ftpclient/errors.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qm {

Interruption::Interruption() : FFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  if (FFd < 0)
    throw SocketErrorFromErrno(errno, "interruption");
}

Interruption::~Interruption() {
  ::close(FFd);
}

void Interruption::Raise() {
  std::lock_guard lock(FLock);
  FRaised = true;
  // The counter is never read back, so the descriptor stays readable for every later poll.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(FFd, &one, sizeof one);
}

void Interruption::Clear() {
  std::lock_guard lock(FLock);
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(FFd, &count, sizeof count);
  FRaised = false;
}

} // namespace qm
