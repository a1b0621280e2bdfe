#pragma once

#include "fixtures/process.h"
#include "fixtures/tempdir.h"

#include <memory>
#include <string>

namespace ftpbrowse::test {

// A real Secret Service for the test process: a private D-Bus session bus of its own
// (dbus-daemon) with gnome-keyring-daemon on it, its login keyring new and unlocked in a fresh
// home. The process's session bus address points at it from then on, before anything in the
// process has asked for the bus. Throws std::runtime_error when it cannot start.
class SecretService {
public:
  SecretService();
  ~SecretService();
  SecretService(const SecretService &) = delete;
  SecretService &operator=(const SecretService &) = delete;

  std::string Log() const;
  // Where the keyring keeps its items, encrypted.
  std::string KeyringFile() const;

private:
  qm::test::TempDir FHome{"ftpbrowse-keyring"};
  std::unique_ptr<qm::test::ServerProcess> FBus;
  std::unique_ptr<qm::test::ServerProcess> FKeyring;
};

// Points the process's session bus at an address where nothing listens, as on a machine whose
// secret store cannot start.
void WithoutSecretService();

} // namespace ftpbrowse::test
