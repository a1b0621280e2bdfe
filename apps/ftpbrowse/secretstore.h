#pragma once

#include <optional>
#include <string>

namespace ftpbrowse {

// Site passwords in the system's secret store (the Secret Service on Linux) through QtKeychain,
// never in a file of the browser's. Each call waits for the store while the application's
// events run, so the window stays responsive; a store that cannot be reached is an error
// with the store's reason, never a fall-back to a file.
namespace secretstore {

bool Write(const std::string &site, const std::string &password, std::string &error);
// Nothing, and the reason in error, when the store holds none or cannot be reached.
std::optional<std::string> Read(const std::string &site, std::string &error);
void Remove(const std::string &site);

} // namespace secretstore

} // namespace ftpbrowse
