#include "password.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QtGlobal>

namespace ftpbrowse {

namespace {
bool IsAnonymous(const std::string &user) {
  return user == "anonymous" || user == "ftp";
}
} // namespace

std::optional<std::string> ObtainPassword(const std::string &user, bool mayAsk) {
  if (qEnvironmentVariableIsSet(kPasswordVariable)) {
    const QByteArray value = qgetenv(kPasswordVariable);
    qunsetenv(kPasswordVariable);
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
