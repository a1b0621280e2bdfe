#pragma once

#include <string>

namespace qm {

// Host name that always means this machine.
inline constexpr const char *kLoopbackHostName = "localhost";

// Whether a connection to `host` is worth trying: the machine has an address of its own, or
// `host` names this machine (the loopback host name in any case, or "127.1.1.1", surrounding
// blanks and control characters ignored).
bool SimpleIPConnection(const std::string &host);

} // namespace qm
