#pragma once

#include <optional>
#include <string>

namespace ftpbrowse {

// The environment variable a password may come in; it is cleared once read, so that no
// program the browser starts inherits it.
inline constexpr char kPasswordVariable[] = "FTPBROWSE_PASSWORD";
// What an anonymous login sends when no password was given.
inline constexpr char kAnonymousPassword[] = "ftpbrowse@localhost";

// The password for user: from the environment variable, else the anonymous one for anonymous
// and ftp, else asked for in a dialog when asking is allowed. Nothing when none was given.
std::optional<std::string> ObtainPassword(const std::string &user, bool mayAsk);

} // namespace ftpbrowse
