#include "ftpworker/directoryentries.h"

#include "ftpclient/remoteclient.h"
#include "ftpworker/listingline.h"
#include "ftpworker/listingparser.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace qm {

namespace {

constexpr char kDirectoryMark = '/';

// The name of a detailed line, or empty. Where more than one start is possible the name list
// decides; the line's own guess stands when it names none of them.
std::string NameOfLine(const std::string &line, const ListingLine &layout,
                       const std::set<std::string> &listed) {
  if (layout.shape == LineShape::Other) {
    std::atomic<bool> unixStructure{layout.unixPermissions};
    return ExtractListingName(line, unixStructure).Name;
  }
  if (layout.Ambiguous()) {
    for (std::size_t begin = layout.earliestName; begin <= layout.latestName; ++begin) {
      const std::string candidate = line.substr(begin, layout.nameEnd - begin);
      if (listed.contains(candidate))
        return candidate;
    }
  }
  return line.substr(layout.nameBegin, layout.nameEnd - layout.nameBegin);
}

} // namespace

std::string LastComponent(const std::string &name, char separator) {
  const std::size_t last = name.find_last_of(std::string{'/', separator});
  return last == std::string::npos ? name : name.substr(last + 1);
}

bool IsEntryName(const std::string &name, char separator) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string{'/', separator}) == std::string::npos;
}

bool HasDirectoryMarks(const std::vector<std::string> &names) {
  return std::any_of(names.begin(), names.end(), [](const std::string &name) {
    return name.size() > 1 && name.back() == kDirectoryMark;
  });
}

std::vector<DirectoryEntry> EntriesFromMarkedNames(const std::vector<std::string> &names,
                                                   char separator) {
  std::vector<DirectoryEntry> entries;
  for (std::string name : names) {
    const bool directory = !name.empty() && name.back() == kDirectoryMark;
    if (directory)
      name.pop_back();
    name = LastComponent(name, separator);
    if (IsEntryName(name, separator))
      entries.push_back({name, directory, false});
  }
  return entries;
}

std::vector<DirectoryEntry> EntriesFromDetailedListing(const std::vector<std::string> &lines,
                                                       const std::vector<std::string> &names,
                                                       char separator) {
  std::set<std::string> listed;
  for (const std::string &name : names)
    listed.insert(LastComponent(name, separator));
  std::vector<DirectoryEntry> entries;
  std::set<std::string> seen;
  for (const std::string &line : lines) {
    const ListingLine layout = ReadListingLine(line);
    if (layout.shape == LineShape::NoEntry)
      continue;
    const std::string name = NameOfLine(line, layout, listed);
    if (IsEntryName(name, separator) && seen.insert(name).second)
      entries.push_back({name, layout.directory, layout.link});
  }
  for (const std::string &name : names) {
    const std::string last = LastComponent(name, separator);
    if (IsEntryName(last, separator) && seen.insert(last).second)
      entries.push_back({last, false, false});
  }
  return entries;
}

std::string JoinServerPath(const std::string &dir, const std::string &name, char separator) {
  if (!dir.empty() && dir.back() == separator)
    return dir + name;
  return dir + separator + name;
}

std::string WithoutTrailingSeparators(const std::string &path, char separator) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == separator)
    trimmed.pop_back();
  return trimmed;
}

bool ListingCutShort(const std::string &finalReply) {
  std::string lower = finalReply;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c);
  });
  return lower.find("truncated") != std::string::npos;
}

DirectoryListing ReadDirectoryEntries(TRemoteClient &client, const std::string &dir,
                                      char separator) {
  DirectoryListing listing;
  try {
    client.ChangeDir(dir);
  } catch (const std::exception &error) {
    // vsftpd answers a listing of a missing directory with an empty one; the refused CWD is
    // the truth.
    listing.Error = error.what();
    return listing;
  }
  try {
    // Entries with their attributes tell directories and links themselves.
    const bool listed = client.ListEntries([&](const TRemoteEntry &entry) {
      if (IsEntryName(entry.Name, separator))
        listing.Entries.push_back({entry.Name, entry.Type == TRemoteEntry::Kind::Directory,
                                   entry.Type == TRemoteEntry::Kind::Link});
    });
    if (listed)
      return listing;
  } catch (const std::exception &error) {
    listing.Entries.clear();
    listing.Error = error.what();
    return listing;
  }
  std::vector<std::string> names;
  try {
    client.List(names, "-p", false);
  } catch (const EFTPReplyError &error) {
    if (!client.Connected()) { // a 421: the server is gone, not the option refused
      listing.Error = error.what();
      return listing;
    }
    names.clear(); // pyftpdlib refuses the option: no marks, and no names to spell by
  } catch (const std::exception &error) {
    listing.Error = error.what();
    return listing;
  }
  listing.CutShort = ListingCutShort(client.LastListingReply());
  if (HasDirectoryMarks(names)) {
    listing.Entries = EntriesFromMarkedNames(names, separator);
    return listing;
  }
  // No server here marks directories: the detailed listing tells them. vsftpd shows dot-files
  // only when asked with "-a"; whether a server takes the option is learnt from its reply to
  // that very command, never from another's.
  std::vector<std::string> lines;
  try {
    try {
      client.List(lines, "-a", true);
    } catch (const EFTPReplyError &) {
      if (!client.Connected())
        throw;
      client.List(lines, "", true);
    }
    listing.CutShort = listing.CutShort || ListingCutShort(client.LastListingReply());
  } catch (const std::exception &error) {
    listing.Error = error.what();
  }
  listing.Entries = EntriesFromDetailedListing(lines, names, separator);
  return listing;
}

} // namespace qm
