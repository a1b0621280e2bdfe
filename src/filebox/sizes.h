#pragma once

// How the size field of a details line is shown: a byte count in binary units, one decimal
// ("2.0 GiB", "118.7 MiB", "512 B"), and the exact count for a tooltip ("2,147,483,648 bytes").
// A field that is no plain count (a device's "8, 1", an NT directory's blanks) shows as listed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qm {

// The field without the blanks a listing's columns pad it with.
std::string_view TrimmedField(std::string_view field);
// The byte count a size field holds; nothing when it holds anything but digits.
std::optional<std::uint64_t> ByteCount(std::string_view field);
// What the size column shows for a size field.
std::string ReadableSize(std::string_view field);
// The exact count, with digit groups, for a size field that holds one; empty otherwise.
std::string ExactSize(std::string_view field);

} // namespace qm
