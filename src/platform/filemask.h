#pragma once

#include <string_view>

namespace qm {

// Whether a file name passes a mask: sub-masks separated by ";" (blanks around each are not
// part of it), each matched against the whole name, "*" standing for any run of characters and
// "?" for one, ASCII letters without regard to case. The sub-mask "*.*" passes every name, also
// one without a dot; a mask without any sub-mask (empty, or only ";") passes every name too.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// Whether a mask passes every name whatever it is: it has no sub-mask, or "*" or "*.*" is one.
bool FileMaskPassesAll(std::string_view mask);

} // namespace qm
