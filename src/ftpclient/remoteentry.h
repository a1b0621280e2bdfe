#pragma once

// One entry of a listing that the protocol gives as attributes, not as a line of text (SFTP's
// readdir): the worker shows it as it shows the Unix listing line that describes the same file.

#include <cstdint>
#include <string>

namespace qm {

struct TRemoteEntry {
  enum class Kind : std::uint8_t { File, Directory, Link, Other };
  // What a link leads to, where the session could tell: Unknown shows the link as a file, as a
  // server that tells nothing leaves it over FTP; Unreadable is dangling, or refused.
  enum class Target : std::uint8_t { Unknown, File, Directory, Unreadable };

  std::string Name; // the entry's own, bytes as the server sent them
  Kind Type = Kind::File;
  Target LinkTo = Target::Unknown;   // for a link
  std::int64_t Size = 0;             // below zero where the server gave none
  std::int64_t ModificationTime = 0; // seconds since 1970-01-01 UTC
  std::uint32_t Permissions = 0;     // the mode's low twelve bits (07777)
  std::string Owner;                 // names, or the numeric ids as digits
  std::string Group;
  std::string LinkText; // where a link points, as the server says; empty when unknown
};

} // namespace qm
