#pragma once

// Building commands and judging replies, shared by the client's source files.

#include "ftpclient/errors.h"
#include "ftpclient/reply.h"

#include <string>

namespace qm {

// A CR or LF would end the command early and let the rest of a name run as a second command.
inline void RequireSafeArgument(const std::string &value, const char *what) {
  if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw EFTPError(std::string(what) +
                    " holds a carriage return, line feed or NUL byte; nothing was sent");
}

inline std::string WithArgument(const char *verb, const std::string &argument) {
  return std::string(verb) + ' ' + argument;
}

[[noreturn]] inline void Refused(const FTPReply &reply) {
  throw EFTPReplyError(reply.Code, reply.Text());
}

inline void Expect(const FTPReply &reply, int expectedClass) {
  if (reply.Class() != expectedClass)
    Refused(reply);
}

} // namespace qm
