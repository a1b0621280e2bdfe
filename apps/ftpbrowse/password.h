#pragma once

#include <optional>
#include <string>

class QWidget;

namespace ftpbrowse {

// The environment variable a password may come in; it is cleared once read, so that no
// program the browser starts inherits it.
inline constexpr char kPasswordVariable[] = "FTPBROWSE_PASSWORD";
// What an anonymous login sends when no password was given.
inline constexpr char kAnonymousPassword[] = "ftpbrowse@localhost";

// Whether user logs in without a password of its own (anonymous, ftp).
bool IsAnonymous(const std::string &user);

// The password for user on host: from the environment variable, else the anonymous one for
// anonymous and ftp, else asked for in a dialog when asking is allowed. Nothing when none was
// given.
std::optional<std::string> ObtainPassword(const std::string &user, const std::string &host,
                                          bool mayAsk);

// Asks for the password of user on host in a dialog naming both; again: the server refused the
// last one. Nothing when cancelled.
std::optional<std::string> AskPassword(const std::string &user, const std::string &host,
                                       QWidget *parent, bool again);

} // namespace ftpbrowse
