/*
 * Computes lower-case hex digests, either of a short text or of a whole local file.
 * LocalFileDigest picks the algorithm first, then reads the file in blocks and feeds them to an
 * OpenSSL context or, for CRC32, to the table-driven class here. Both ways end in Hex, so the
 * results share one notation.
 */
#include "transfer/digests.h"

#include "transfer/localfiles.h"

#include <openssl/evp.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace qm {

namespace {

constexpr std::size_t kShortDigestDigits = 16;
constexpr std::size_t kReadBytes = 1 << 20;

// High half of each byte first, two digits for every byte: 0x0a gives "0a", so leading zeros stay.
std::string Hex(const unsigned char *bytes, std::size_t count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xf];
  }
  return text;
}

// CRC-32 of IEEE 802.3, as XCRC and HASH CRC32 give it.
class Crc32 {
public:
  void Add(const char *data, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> entries{};
      for (std::uint32_t n = 0; n < 256; ++n) {
        // Lowest bit first. For n = 128 seven shifts leave 1, and the eighth turns that into
        // 0xEDB88320, which is entry 128.
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
          c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        entries[n] = c;
      }
      return entries;
    }();
    for (std::size_t i = 0; i < size; ++i)
      FValue = table[(FValue ^ static_cast<unsigned char>(data[i])) & 0xff] ^ (FValue >> 8);
  }
  std::string HexValue() const {
    // Undoes the inverted start value, so an empty file gives "00000000". The shifts put the
    // highest byte first whatever the machine's byte order.
    const std::uint32_t value = FValue ^ 0xffffffffu;
    const unsigned char bytes[4] = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    return Hex(bytes, sizeof bytes);
  }

private:
  std::uint32_t FValue = 0xffffffffu;
};

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext StartDigest(const EVP_MD *kind) {
  DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), kind, nullptr) != 1)
    throw ETransferError("No digest could be computed");
  return context;
}

// count is the algorithm's real length, not the buffer's: 32 bytes for SHA-256, hence 64 digits.
std::string FinishDigest(EVP_MD_CTX *context) {
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned int count = 0;
  EVP_DigestFinal_ex(context, bytes, &count);
  return Hex(bytes, count);
}

// Names match exactly, case included. CRC32 also gives nullptr here, so the caller must tell it
// from an unknown name.
const EVP_MD *DigestKind(const std::string &algorithm) {
  if (algorithm == "SHA-256")
    return EVP_sha256();
  if (algorithm == "SHA-1")
    return EVP_sha1();
  if (algorithm == "MD5")
    return EVP_md5();
  return nullptr;
}

} // namespace

std::string ShortDigest(const std::string &text) {
  const DigestContext context = StartDigest(EVP_sha256());
  EVP_DigestUpdate(context.get(), text.data(), text.size());
  return FinishDigest(context.get()).substr(0, kShortDigestDigits);
}

std::string LocalFileDigest(const std::string &path, const std::string &algorithm) {
  // Settled before the file is opened, so an unknown algorithm fails without touching the disk.
  const EVP_MD *kind = DigestKind(algorithm);
  if (!kind && algorithm != "CRC32")
    throw ETransferError("Unknown digest " + algorithm);
  LocalFile file = LocalFile::ForReading(path, 0);
  std::vector<char> buffer(kReadBytes);
  if (!kind) {
    Crc32 crc;
    while (const std::size_t count = file.Read(buffer.data(), buffer.size()))
      crc.Add(buffer.data(), count);
    return crc.HexValue();
  }
  const DigestContext context = StartDigest(kind);
  while (const std::size_t count = file.Read(buffer.data(), buffer.size()))
    EVP_DigestUpdate(context.get(), buffer.data(), count);
  return FinishDigest(context.get());
}

} // namespace qm
