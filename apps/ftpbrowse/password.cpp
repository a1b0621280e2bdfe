#include "password.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QtGlobal>

#include <unistd.h>

#include <cstring>

namespace ftpbrowse {

namespace {
bool IsAnonymous(const std::string &user) {
  return user == "anonymous" || user == "ftp";
}

// Unsetting only drops the variable's pointer: its bytes stay in the process's environment
// block, which /proc/PID/environ shows to the user's other programs. They are wiped first.
void WipeVariable(const char *name) {
  const std::size_t length = std::strlen(name);
  for (char **entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
      explicit_bzero(*entry + length + 1, std::strlen(*entry + length + 1));
  qunsetenv(name);
}
} // namespace

std::optional<std::string> ObtainPassword(const std::string &user, bool mayAsk) {
  if (qEnvironmentVariableIsSet(kPasswordVariable)) {
    const QByteArray value = qgetenv(kPasswordVariable);
    WipeVariable(kPasswordVariable);
    return value.toStdString();
  }
  if (IsAnonymous(user))
    return kAnonymousPassword;
  if (!mayAsk)
    return std::nullopt;
  bool given = false;
  const QString password = QInputDialog::getText(
      nullptr, "ftpbrowse", QString::fromStdString("Password for " + user + ":"),
      QLineEdit::Password, QString(), &given);
  if (!given)
    return std::nullopt;
  return password.toStdString();
}

} // namespace ftpbrowse
