#pragma once

#include "ftpworker/dirthread.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qm::test {

// The commands a worker's client sent after the first `mark` lines of its trace, without the
// set-up of data connections (EPSV, PASV), which is the client's affair, not the worker's.
inline std::vector<std::string> CommandsSince(const TFTPDirThread &worker, std::size_t mark = 0) {
  const std::vector<std::string> trace = worker.Trace();
  std::vector<std::string> commands;
  for (std::size_t i = mark; i < trace.size(); ++i)
    if (trace[i].starts_with("> ") && trace[i] != "> EPSV" && trace[i] != "> PASV")
      commands.push_back(trace[i].substr(2));
  return commands;
}

} // namespace qm::test
