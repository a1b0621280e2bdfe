#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// The general exception class: internal inconsistencies carry a fixed message text.
class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string &message) : std::runtime_error(message) {}
};

} // namespace qm
