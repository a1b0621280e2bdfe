#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One server reply (RFC 959 section 4.2): a three-digit code and its lines as sent, line ends
// removed.
struct FTPReply {
  int Code = 0;
  std::vector<std::string> Lines;

  int Class() const { return Code / 100; } // 1 preliminary, 2 done, 3 more needed, 4/5 refused
  // The lines joined by "\n": what a refusal shows.
  std::string Text() const;
};

// Collects the lines of one reply. A multi-line reply starts with "123-" and ends with a line
// that starts with the same code and a blank:
//   211-Features:
//    UTF8
//   211 End
class ReplyAssembler {
public:
  // Takes the next line; true when it completes the reply. Throws EFTPProtocolError for a line
  // that cannot start a reply, or when the reply grows beyond kMaxReplyBytes.
  bool Add(std::string line);
  // The completed reply; the assembler is ready for the next one.
  FTPReply Take();

  static constexpr std::size_t kMaxReplyBytes = 128 * 1024;

private:
  FTPReply FReply;
  std::size_t FBytes = 0;
  bool FStarted = false;
};

// The directory in a 257 reply, with doubled quotes undone (RFC 959 appendix II):
//   257 "/a ""b""" is the current directory   gives   /a "b"
// Throws EFTPError when the reply holds no quoted, non-empty path.
std::string ParseQuotedPath(const FTPReply &reply);

// The port of a 229 reply: "229 Entering Extended Passive Mode (|||6446|)" (RFC 2428).
std::uint16_t ParseEpsvPort(const FTPReply &reply);

// Address and port of a 227 reply: "227 Entering Passive Mode (192,168,0,1,25,14)".
struct PasvTarget {
  std::string Host; // dotted quad, only to tell when it differs from the control peer
  std::uint16_t Port = 0;
};
PasvTarget ParsePasvReply(const FTPReply &reply);

// The number of a 213 reply to SIZE: "213 1024".
std::int64_t ParseSizeReply(const FTPReply &reply);

// True when a FEAT reply lists the feature (first word of an indented line, or the whole line
// for a feature given with its parameter, "REST STREAM"; letter case ignored).
bool ListsFeature(const FTPReply &reply, std::string_view feature);

// The parameter text a FEAT reply gives a feature: " HASH SHA-1;SHA-256*;MD5" gives
// "SHA-1;SHA-256*;MD5" for "HASH"; empty when the feature is not listed or has none.
std::string FeatureParameters(const FTPReply &reply, std::string_view feature);

// The text of a reply's first line after its code, blanks at the end removed: the time of an
// MDTM reply ("213 20260102150405").
std::string FirstLineValue(const FTPReply &reply);

// The digest of hexDigits hex digits in a reply's first line, lower case: HASH answers
// "213 SHA-256 0-1000 9f86d0... name", XSHA256 and its kin "250 9f86d0...". Throws EFTPError
// when the line holds no such word.
std::string ParseDigestReply(const FTPReply &reply, std::size_t hexDigits);

} // namespace qm
