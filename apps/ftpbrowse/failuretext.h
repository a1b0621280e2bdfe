#pragma once

#include <string>

namespace ftpbrowse {

// The status line's sentence for a failure text of the directory box's worker: what went
// wrong in plain words, then the server's or the system's own text.
std::string DescribeFailure(const std::string &failure);

} // namespace ftpbrowse
