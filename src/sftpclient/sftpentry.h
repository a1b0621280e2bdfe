#pragma once

#include <cstdint>
#include <string>

namespace qm {

enum class TSFTPEntryType : std::uint8_t { File, Directory, Link, Other };

// One entry of a directory as the server's attributes give it. The name is the entry's own
// (SSH_FXP_NAME's filename), never cut from the ls-style longname.
struct TSFTPEntry {
  std::string Name;
  TSFTPEntryType Type = TSFTPEntryType::Other;
  std::int64_t Size = -1;             // -1 where the server gave none
  std::int64_t ModificationTime = -1; // seconds since 1970 (UTC); -1 where the server gave none
  std::uint32_t Permissions = 0;      // the mode bits, file type included
  std::uint32_t Uid = 0;
  std::uint32_t Gid = 0;
  std::string Owner; // names where the server gave them, else empty
  std::string Group;
  // For links: the target as the link holds it, and the type of what it leads to (Other for a
  // link that leads nowhere).
  std::string LinkTarget;
  TSFTPEntryType LinkTargetType = TSFTPEntryType::Other;
  // The line the server wrote for the entry, as ls -l would (SSH_FXP_NAME's longname); empty
  // where it gave none.
  std::string LongName;
};

} // namespace qm
