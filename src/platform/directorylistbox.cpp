#include "platform/directorylistbox.h"

#include "libbits/localpath.h"
#include "platform/bitmap.h"
#include "platform/busycursor.h"
#include "platform/filelistbox.h"
#include "platform/glyph.h"
#include "platform/inouterror.h"
#include "platform/localdirectory.h"
#include "platform/strings.h"

#include <algorithm>

namespace qm {

namespace {

constexpr int kIndentBase = 2, kIndentStep = 4;

} // namespace

TDirectoryListBox::TDirectoryListBox(TComponent *owner)
    : TCustomListBox(owner), OpenedBMP(LoadGlyph("DIROPEN")), ClosedBMP(LoadGlyph("FILEDIR")) {
  SetSorted(false);
  // When the current directory is gone the box shows nothing until a directory is set.
  LoggingInOutErrors([this] { FDirectory = ExpandLocalPath(""); });
  ResetItemHeight();
}

TDirectoryListBox::~TDirectoryListBox() {
  DestroyingControl();
}

void TDirectoryListBox::SetDirectory(const std::string &directory) {
  const std::string path = ExpandLocalPath(directory);
  {
    const TBusyCursor busy;
    std::vector<std::string> subdirectories;
    for (TLocalEntry &entry : ReadLocalDirectory(path))
      if (entry.directory && !IsHiddenName(entry.name))
        subdirectories.push_back(std::move(entry.name));
    std::stable_sort(subdirectories.begin(), subdirectories.end(), CollatesBefore);
    // The file list first: when it cannot follow, neither box has changed.
    if (FFileList)
      FFileList->SetDirectory(path);
    FDirectory = path;
    ShowLines(std::move(subdirectories));
  }
  FRead = true;
  Change();
}

void TDirectoryListBox::ShowLines(std::vector<std::string> subdirectories) {
  FPathLines.assign(1, std::string(1, kLocalSeparator));
  for (std::size_t i = 1; i < FDirectory.size(); ++i)
    if (FDirectory[i] == kLocalSeparator)
      FPathLines.push_back(FDirectory.substr(0, i));
  if (FDirectory.size() > 1)
    FPathLines.push_back(FDirectory);
  BeginUpdate();
  Clear();
  for (const std::string &path : FPathLines) {
    const std::size_t last = path.rfind(kLocalSeparator);
    AddObject(path.size() > 1 ? path.substr(last + 1) : path, OpenedBMP.get());
  }
  for (const std::string &name : subdirectories)
    AddObject(name, ClosedBMP.get());
  SetItemIndex(int(FPathLines.size()) - 1);
  EndUpdate();
}

std::string TDirectoryListBox::GetItemPath(int index) const {
  const std::string &text = Strings(index); // raises outside the list
  if (std::size_t(index) < FPathLines.size())
    return FPathLines[std::size_t(index)];
  return ConcatToFullFileName(FDirectory, text);
}

void TDirectoryListBox::SetFileList(TFileListBox *fileList) {
  if (fileList == FFileList)
    return;
  if (FFileList) {
    FFileList->FDirList = nullptr;
    RemoveFreeNotification(FFileList);
  }
  FFileList = fileList;
  if (!fileList)
    return;
  if (fileList->FDirList)
    fileList->FDirList->SetFileList(nullptr);
  fileList->FDirList = this;
  FreeNotification(fileList);
  fileList->SetDirectory(FDirectory);
}

void TDirectoryListBox::Change() {
  if (OnChange)
    OnChange(this);
}

void TDirectoryListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  if (!FRead)
    LoggingInOutErrors([this] { SetDirectory(FDirectory); });
}

void TDirectoryListBox::ResetItemHeight() {
  SetItemHeight(std::max(Canvas()->TextHeight("Ag"), OpenedBMP->Height()) + 1);
}

void TDirectoryListBox::FontChanged() {
  TCustomListBox::FontChanged();
  ResetItemHeight();
}

void TDirectoryListBox::DrawItem(int index, const QRect &rect, TOwnerDrawState) {
  const int depth = std::min(index, int(FPathLines.size()));
  DrawGlyphLine(*Canvas(), rect, kIndentBase + kIndentStep * depth,
                dynamic_cast<const TBitmap *>(Objects(index)), Strings(index));
}

void TDirectoryListBox::DblClick() {
  TCustomListBox::DblClick();
  const int index = ItemIndex();
  if (index >= 0)
    ShowingInOutErrors([this, index] { SetDirectory(GetItemPath(index)); });
}

void TDirectoryListBox::Notification(TComponent *component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FFileList)
    FFileList = nullptr;
}

} // namespace qm
