#include "dirbox/netdirbox.h"
#include "ftpworker/listingparser.h"

namespace qm {

// Asked for outside a listing, the line is cut at the name column of the last Unix-style line
// any worker extracted; the worker's own listing cuts each line at its own column instead.
std::string TINetDirBx::ReconstructFileDetails(const std::string &name,
                                               const std::string &line) const {
  return ListingDetails(name, line, UnixDirStructure(), DirectorySeparator(),
                        UnixNameColumn.load());
}

} // namespace qm
