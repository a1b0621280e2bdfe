/*
 * Stores a listing's lines while charging each to a budget that grows with the bytes received, and
 * throws before a line that exceeds it is stored.
 */
#include "ftpclient/listingbudget.h"

#include "ftpclient/errors.h"

namespace qm {

void KeepListedLines(std::vector<std::string> &lines, std::size_t allowance,
                     const std::function<void(const LineSink &sink)> &list) {
  lines.clear();
  TListingBudget budget(allowance);
  std::size_t held = 0;
  list([&](std::string_view line) {
    budget.Received(line.size());
    // A one-letter line lists 2 bytes but costs a whole std::string here.
    held += sizeof(std::string) + StringHeapBytes(line.size());
    if (!budget.Allows(held))
      throw EFTPError("The listing's lines would take more than " +
                      std::to_string(TListingBudget::kTimesListing) + " times its " +
                      std::to_string(budget.Listed()) + " bytes in memory");
    lines.emplace_back(line);
  });
}

} // namespace qm
