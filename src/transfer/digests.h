#pragma once

// Digests that tell files apart: of a partial file's origin, and of a file's bytes to compare
// with the server's own.

#include <string>

namespace qm {

// 16 hex digits of the SHA-256 of text: short enough for a file name, long enough that two
// origins never meet.
std::string ShortDigest(const std::string &text);

// The digest of the local file's bytes by one of the algorithms a server names ("SHA-256",
// "SHA-1", "MD5", "CRC32"), in lower-case hex. Throws ETransferError when the file cannot be
// read or the algorithm is unknown.
std::string LocalFileDigest(const std::string &path, const std::string &algorithm);

} // namespace qm
