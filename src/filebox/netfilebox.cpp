#include "filebox/netfilebox.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "libbits/text.h"
#include "platform/bitmap.h"
#include "platform/updatebracket.h"

namespace qm {

namespace {

constexpr int kInitialWidth = 145;
constexpr char kNoDirectoryBox[] = "No FTP Directory List Connection";
constexpr char kNoFiles[] = "- No Files -";
constexpr char kAllFiles[] = "*.*";

// Name part of a sub-mask (the text before its first dot) against a short name.
bool NamePartMatches(const std::string &namePart, const std::string &fileName) {
  if (namePart == "*")
    return true;
  const std::size_t star = namePart.find('*');
  if (star == std::string::npos) // a plain name: the file's name before its first dot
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

TINetFileBx::TINetFileBx(TComponent *owner) : TCustomListBox(owner) {
  SetWidth(kInitialWidth);
  SetMultiSelect(false);
  SetSorted(true);
}

TINetFileBx::~TINetFileBx() {
  DestroyingControl();
}

void TINetFileBx::SetNetDirList(TINetDirBx *dirBox) {
  if (dirBox)
    FNetDirectoryList = dirBox;
  if (FNetDirectoryList && FNetDirectoryList->NetFileList() != this) {
    FNetDirectoryList->SetNetFileList(this);
    FreeNotification(FNetDirectoryList);
  }
  ReadFileNames();
}

void TINetFileBx::Notification(TComponent *component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FNetDirectoryList) {
    FNetDirectoryList = nullptr;
    // The glyphs belonged to the removed box: nothing may draw them any more.
    FFolderBMP = nullptr;
    ReadFileNames();
  }
}

void TINetFileBx::SetMask(const std::string &mask) {
  if (mask == FMask)
    return;
  FMask = mask;
  ReadFileNames();
}

void TINetFileBx::SetLongFormFiles(bool details) {
  FFileDetails = details;
  ReadFileNames();
}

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

std::string TINetFileBx::ExtractShortFileName(const std::string &itemText) const {
  if (!FFileDetails)
    return itemText;
  const std::size_t tab = itemText.find('\t');
  return tab == std::string::npos ? std::string() : itemText.substr(0, tab);
}

void TINetFileBx::ReadFileNames() {
  TUpdateBracket bracket(*this);
  Clear();
  if (!FNetDirectoryList) {
    AddObject(kNoDirectoryBox, nullptr);
    return;
  }
  FSeparator = FNetDirectoryList->DirectorySeparator();
  const TDirRecObj *current = FNetDirectoryList->CurrentDir();
  FDirPath = current ? current->Path() : std::string();
  FFolderBMP = FNetDirectoryList->ClosedFolderBMP.get();
  const TStringList *source = FFileDetails ? FNetDirectoryList->ExtendedFileList()
                                           : FNetDirectoryList->ListOfCurrentFilesInDir();
  if (source) {
    const bool filtered = MaskApplies();
    for (int i = 0; i < source->Count(); ++i) {
      const std::string &line = source->Strings(i);
      if (!filtered || MatchMask(ExtractShortFileName(line)))
        AddObject(line, source->Objects(i));
    }
  }
  if (Count() == 0)
    AddObject(kNoFiles, nullptr);
}

} // namespace qm
