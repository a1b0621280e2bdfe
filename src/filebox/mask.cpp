// The file mask: sub-masks separated by ';', each a name part and an extension part.
#include "filebox/netfilebox.h"
#include "libbits/text.h"

namespace qm {

namespace {

constexpr char kAllFiles[] = "*.*";

// Name part of a sub-mask (the text before its first dot) against a short name. A plain name
// part names the file: it is compared, with regard to case, with the name before its first dot,
// so that "Makefile" and "readme.txt" match the files of those names.
bool NamePartMatches(const std::string &namePart, const std::string &fileName) {
  if (namePart == "*")
    return true;
  const std::size_t star = namePart.find('*');
  if (star == std::string::npos)
    return fileName.substr(0, fileName.find('.')) == namePart;
  if (star > 0) // a prefix, compared with regard to case
    return fileName.compare(0, star, namePart, 0, star) == 0;
  return fileName == namePart; // a leading star followed by more needs an equal name
}

// Extension part (the text after the dot): ".ext" must occur after the first character.
bool ExtensionPartMatches(const std::string &extensionPart, const std::string &fileName) {
  if (extensionPart.empty() || extensionPart == "*")
    return true;
  const std::size_t star = extensionPart.find('*');
  const std::string pattern =
      "." + (star != std::string::npos && star > 0 ? extensionPart.substr(0, star) : extensionPart);
  return PosNoCase(pattern, fileName) >= 2;
}

bool SubMaskMatches(const std::string &subMask, const std::string &fileName) {
  if (subMask == kAllFiles)
    return true;
  if (subMask.empty())
    return false;
  const char *cursor = subMask.c_str();
  const std::string namePart = FieldSep(cursor, '.');
  const std::string extensionPart = cursor ? std::string(cursor) : std::string();
  return NamePartMatches(namePart, fileName) && ExtensionPartMatches(extensionPart, fileName);
}

} // namespace

bool TINetFileBx::MaskApplies() const {
  return !FMask.empty() && FMask.rfind(kAllFiles, 0) != 0 &&
         FMask.find(";*.*") == std::string::npos;
}

bool TINetFileBx::MatchMask(const std::string &fileName) const {
  if (FMask.empty())
    return true;
  const char *cursor = FMask.c_str();
  while (cursor)
    if (SubMaskMatches(FieldSep(cursor, ';'), fileName))
      return true;
  return false;
}

} // namespace qm
