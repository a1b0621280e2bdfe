#pragma once

#include <string>
#include <string_view>

namespace qm {

// Separator of local file names: the platform's native one.
#ifdef _WIN32
inline constexpr char kLocalSeparator = '\\';
#else
inline constexpr char kLocalSeparator = '/';
#endif

// Joins a local directory and a name with exactly one local separator between them. An empty
// directory leaves the name as it is (a name relative to the current directory), an empty name
// leaves the directory as it is.
std::string ConcatToFullFileName(std::string_view directory, std::string_view name);

} // namespace qm
