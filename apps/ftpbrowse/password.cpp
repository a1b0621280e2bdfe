#include "password.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QtGlobal>

namespace ftpbrowse {

bool IsAnonymous(const std::string &user) {
  return user == "anonymous" || user == "ftp";
}

std::optional<std::string> AskPassword(const std::string &user, const std::string &host,
                                       QWidget *parent, bool again) {
  const std::string question = (again ? host + " refused the password.\n" : std::string()) +
                               "Password for " + user + " on " + host + ":";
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
    const QByteArray value = qgetenv(kPasswordVariable);
    qunsetenv(kPasswordVariable);
    return value.toStdString();
  }
  if (IsAnonymous(user))
    return kAnonymousPassword;
  if (!mayAsk)
    return std::nullopt;
  return AskPassword(user, host, nullptr, false);
}

} // namespace ftpbrowse
