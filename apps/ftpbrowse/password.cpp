/*
 * Finds the password for a login, trying the environment, then the fixed anonymous one, then a
 * dialog. The environment variable wins even for anonymous users and works once: ObtainPassword
 * wipes it, so a later call falls through to the other sources.
 */
#include "password.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QtGlobal>

#include <unistd.h>

#include <cstring>

namespace ftpbrowse {

namespace {
// Unsetting only drops the variable's pointer: its bytes stay in the process's environment
// block, which /proc/PID/environ shows to the user's other programs. They are wiped first.
void WipeVariable(const char *name) {
  const std::size_t length = std::strlen(name);
  // The '=' test keeps a longer variable name that begins the same from being wiped.
  for (char **entry = environ; *entry; ++entry)
    if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
      explicit_bzero(*entry + length + 1, std::strlen(*entry + length + 1));
  qunsetenv(name);
}
} // namespace

bool IsAnonymous(const std::string &user) {
  return user == "anonymous" || user == "ftp";
}

std::optional<std::string> AskPassword(const std::string &user, const std::string &host,
                                       QWidget *parent, bool again) {
  const std::string question = (again ? host + " refused the password.\n" : std::string()) +
                               "Password for " + user + " on " + host + ":";
  // given tells a cancelled dialog from an empty password that was confirmed.
  bool given = false;
  const QString password =
      QInputDialog::getText(parent, "ftpbrowse", QString::fromStdString(question),
                            QLineEdit::Password, QString(), &given);
  if (!given)
    return std::nullopt;
  return password.toStdString();
}

std::optional<std::string> ObtainPassword(const std::string &user, const std::string &host,
                                          bool mayAsk) {
  if (qEnvironmentVariableIsSet(kPasswordVariable)) {
    // qgetenv copies the value, so it must run before the wipe. A variable set to nothing yields
    // an empty password, not a prompt.
    const QByteArray value = qgetenv(kPasswordVariable);
    WipeVariable(kPasswordVariable);
    return value.toStdString();
  }
  if (IsAnonymous(user))
    return kAnonymousPassword;
  if (!mayAsk)
    return std::nullopt;
  return AskPassword(user, host, nullptr, false);
}

} // namespace ftpbrowse
