#pragma once

// The host key types (TSSHHostKey, TSSHHostKeyState, ESSHHostKeyError) live with the other
// failures in ftpclient/errors.h, so that a failure can carry the key whatever the protocol.
#include "ftpclient/errors.h"

#include <cstdint>

namespace qm {

// What the user answers for a host key that is not known.
enum class TSSHHostKeyAnswer : std::uint8_t { Refuse, AcceptOnce, AcceptAlways };

} // namespace qm
