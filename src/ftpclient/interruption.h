#pragma once

#include <atomic>
#include <mutex>

namespace qm {

// Cuts short every socket wait of one client, from any thread: each poll of the client's
// sockets watches this descriptor beside its own, so a thread tearing the client down never
// has to wait for the server. Once raised it stays raised until cleared.
class Interruption {
public:
  // Throws EFTPSocketError when the system has no descriptor left.
  Interruption();
  ~Interruption();
  Interruption(const Interruption &) = delete;
  Interruption &operator=(const Interruption &) = delete;

  // Any thread.
  void Raise();
  // Lets the waits wait again, for a thread that cut one transfer short and goes on.
  void Clear();
  bool Raised() const { return FRaised.load(); }
  // Readable from the first Raise on.
  int Fd() const { return FFd; }

private:
  int FFd;
  std::mutex FLock; // orders Raise and Clear: the flag and the descriptor agree after each
  std::atomic<bool> FRaised{false};
};

} // namespace qm
