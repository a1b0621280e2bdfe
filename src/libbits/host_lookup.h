#pragma once

// The pieces of SimpleIPConnection, apart so that tests can give the decision any local address.
// Not for other callers.

#include <array>
#include <string>

namespace qm::host_lookup {

// Address that counts as "no address of its own": some systems map their own name to it.
inline constexpr const char *kPlaceholderAddress = "127.1.1.1";

// The local machine's host name; empty when it cannot be had.
std::string LocalMachineName();

// The first IPv4 address of the local machine's name in dotted form; empty when the look-up
// fails.
std::string LocalMachineAddress();

// Four address bytes, first byte first, as unsigned decimals joined by dots.
std::string DottedAddress(const std::array<unsigned char, 4> &bytes);

// The decision of SimpleIPConnection for a given local address.
bool ConnectionWorthTrying(const std::string &localAddress, const std::string &host);

} // namespace qm::host_lookup
