#pragma once

#include <atomic>

namespace qm {

// Cuts short every socket wait of one client, from any thread: each poll of the client's
// sockets watches this descriptor beside its own, so a thread tearing the client down never
// has to wait for the server. Once raised it stays raised.
class Interruption {
public:
  // Throws EFTPSocketError when the system has no descriptor left.
  Interruption();
  ~Interruption();
  Interruption(const Interruption &) = delete;
  Interruption &operator=(const Interruption &) = delete;

  // Any thread.
  void Raise();
  bool Raised() const { return FRaised.load(); }
  // Readable from the first Raise on.
  int Fd() const { return FFd; }

private:
  int FFd;
  std::atomic<bool> FRaised{false};
};

} // namespace qm
