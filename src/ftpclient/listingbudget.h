#pragma once

#include "ftpclient/linereader.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qm {

// The memory what is kept of a listing may take: at most kTimesListing times the bytes received
// (each line end counted as one), beyond an allowance. A listing of millions of one-letter lines
// ('a') would otherwise cost many times its size, as every kept line costs a string besides its
// bytes. The client's lines and the worker's lists each keep a budget of their own.
class TListingBudget {
public:
  static constexpr std::size_t kTimesListing = 5;

  explicit constexpr TListingBudget(std::size_t allowance) : FAllowance(allowance) {}
  void Received(std::size_t lineLength) { FListed += lineLength + 1; }
  std::size_t Listed() const { return FListed; }
  bool Allows(std::size_t held) const { return held <= kTimesListing * FListed + FAllowance; }

private:
  std::size_t FAllowance;
  std::size_t FListed = 0;
};

// The heap block a std::string of this length takes beyond the string itself. libstdc++ keeps
// up to 15 characters in the string's own small-string buffer; a longer text takes a block of
// its length and the terminating NUL, which the allocator rounds up to 16 bytes behind an
// 8-byte header.
constexpr std::size_t StringHeapBytes(std::size_t length) {
  constexpr std::size_t kSmallStringCapacity = 15, kBlock = 16, kBlockHeader = 8;
  return length <= kSmallStringCapacity
             ? 0
             : (length + 1 + kBlockHeader + kBlock - 1) / kBlock * kBlock;
}

// The longest listing a client reads, in the bytes the server sends, whatever the protocol: a
// listing without end stops here.
inline constexpr std::size_t kMaxListingBytes = std::size_t{512} * 1024 * 1024;

// The allowance of the lines a client keeps of one listing.
inline constexpr std::size_t kListedLinesAllowance = std::size_t{16} << 20;

// Runs list and keeps each line it gives in lines (cleared first), each costing a string
// besides its bytes: lines that would take more than their budget, beyond the allowance, end
// the listing with EFTPError. The lines received before a failure stay in lines.
void KeepListedLines(std::vector<std::string> &lines, std::size_t allowance,
                     const std::function<void(const LineSink &sink)> &list);

} // namespace qm
