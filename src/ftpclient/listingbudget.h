#pragma once

#include <cstddef>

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

} // namespace qm
