#pragma once

// What a directory holds, read from the two listings the tree operations ask for: the name
// list with directory marks ("NLST -p"), and, where the server sets no marks, the detailed
// listing. Only names that lie inside the listed directory are entries.

#include <string>
#include <vector>

namespace qm {

class TRemoteClient;

struct DirectoryEntry {
  std::string Name;
  bool Directory = false;
  // A symbolic link, whatever it points at; only a detailed listing tells.
  bool Link = false;
};

// The last component of a name a name list gave: vsftpd and proftpd answer "NLST /a/b" with
// "/a/b/x", pyftpdlib with "x".
std::string LastComponent(const std::string &name, char separator);

// Whether a name is an entry of the listed directory: not empty, not "." or ".." (pure-ftpd
// lists them), and holding no separator that would lead elsewhere.
bool IsEntryName(const std::string &name, char separator);

// Whether any line of a name list carries the directory mark "/".
bool HasDirectoryMarks(const std::vector<std::string> &names);

// The entries of a marked name list: a name ending with "/" is a directory.
std::vector<DirectoryEntry> EntriesFromMarkedNames(const std::vector<std::string> &names,
                                                   char separator);

// The entries of a detailed listing, its directory flags as the listing parser reads them (a
// link is no directory, so it is never entered). A name the line leaves in doubt (more than one
// blank before it) is taken as the name list spells it. Names of the name list that the listing
// does not show are files.
std::vector<DirectoryEntry> EntriesFromDetailedListing(const std::vector<std::string> &lines,
                                                       const std::vector<std::string> &names,
                                                       char separator);

// dir, one separator, name.
std::string JoinServerPath(const std::string &dir, const std::string &name, char separator);

// The path without trailing separators; a root ("/") stays.
std::string WithoutTrailingSeparators(const std::string &path, char separator);

// Whether a listing's final reply says the server sent only part of it: one server stops at a
// count and says so only there ("226 Output truncated to 10000 matches").
bool ListingCutShort(const std::string &finalReply);

// What a directory holds, learnt from its name list, or its detailed listing where the server
// marks no directories; Error holds the failure that cut the listing short, CutShort that the
// server said it left entries out.
struct DirectoryListing {
  std::vector<DirectoryEntry> Entries;
  std::string Error;
  bool CutShort = false;
};
// Changes into dir and lists it there, with no path after the listing commands: some servers
// take that argument as names and options split at blanks, and expand '*', '?' and '[' in it,
// so that "LIST Photos 2019" lists Photos. The server stays in dir; a dir it cannot enter is an
// Error.
DirectoryListing ReadDirectoryEntries(TRemoteClient &client, const std::string &dir,
                                      char separator);

} // namespace qm
