// In-place rename: an edit laid over the selected entry; leaving it queues the rename with the
// directory box, by full paths of the directory the box shows.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "platform/edit.h"

namespace qm {

namespace {

constexpr char kEnter = '\r';
constexpr char kEscape = '\x1b';
constexpr char kRenameError[] = "Rename Error:: ";

bool OnlyBlanks(const std::string &text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

void TINetFileBx::RenameEdit() {
  if (!FInPlaceEdit) {
    FInPlaceEdit = new TEdit(this);
    FInPlaceEdit->SetParent(this);
    FInPlaceEdit->SetVisible(false);
    FInPlaceEdit->OnKeyPress = [this](TObject *sender, char &key) {
      InPlaceEditOnKeyPress(sender, key);
    };
    FInPlaceEdit->OnExit = [this](TObject *sender) { InPlaceEditOnExit(sender); };
    FInPlaceEdit->SetLeft(FFolderBMP ? FFolderBMP->Width() : 0);
    FInPlaceEdit->SetBorderStyle(TBorderStyle::bsNone);
  }
  // GetFileName is empty without a selected current entry, and for a placeholder line.
  const std::string name = GetFileName();
  if (name.empty())
    return;
  FRenameRow = ItemIndex();
  FInPlaceEdit->SetTop((ItemIndex() - TopIndex()) * ItemHeight());
  FInPlaceEdit->SetWidth(Width() - FInPlaceEdit->Left());
  FInPlaceEdit->SetHeight(ItemHeight());
  FInPlaceEdit->SetVisible(true);
  FOldFileName = name;
  FInPlaceEdit->SetText(FOldFileName);
  FInPlaceEdit->SetFocus();
  FInPlaceEdit->SelectAll();
}

void TINetFileBx::FollowRenamedEntry() {
  if (!FInPlaceEdit || !FInPlaceEdit->Visible())
    return;
  FRenameRow = -1;
  for (int row = 0; row < Count() && FRenameRow < 0; ++row)
    if (IsEntry(row) && ExtractShortFileName(Strings(row)) == FOldFileName)
      FRenameRow = row;
  if (FRenameRow < 0)
    CancelRename(); // the entry is gone
}

void TINetFileBx::RowsMoved() {
  SetScrollWidth(ColumnsWidth()); // the name column's cap follows the box's width
  SyncHeader();
  if (!FInPlaceEdit || !FInPlaceEdit->Visible())
    return;
  const QRect row = ItemRect(FRenameRow);
  if (FRenameRow < 0 || FRenameRow >= Count() || row.top() < 0 ||
      row.top() + ItemHeight() > viewport()->height()) {
    FInPlaceEdit->SetVisible(false); // the exit this raises renames
    return;
  }
  FInPlaceEdit->SetTop(row.top());
}

void TINetFileBx::InPlaceEditOnKeyPress(TObject *, char &key) {
  if (key != kEnter && key != kEscape)
    return;
  const bool escape = key == kEscape;
  key = 0;
  // Escape cancels, as in any file manager.
  if (escape)
    CancelRename();
  else
    FInPlaceEdit->SetVisible(false);
}

void TINetFileBx::CancelRename() {
  if (!FInPlaceEdit || !FInPlaceEdit->Visible())
    return;
  // The old text back, so that the exit that hiding raises sends nothing.
  FInPlaceEdit->SetText(FOldFileName);
  FInPlaceEdit->SetVisible(false);
}

void TINetFileBx::InPlaceEditOnExit(TObject *sender) {
  if (!FInPlaceEdit || sender != FInPlaceEdit)
    return;
  FInPlaceEdit->SetVisible(false);
  // A replacement character stands for a byte that is not UTF-8; a name without it is not the
  // one the user saw.
  if (FInPlaceEdit->LostBytes()) {
    ReportRenameError("the new name lost or gained a \xef\xbf\xbd, which stands for a byte "
                      "that is not UTF-8; type the name again from the old one");
    return;
  }
  const std::string typed = FInPlaceEdit->Text();
  if (typed != FOldFileName)
    RenameFile(FOldFileName, typed);
}

void TINetFileBx::ReportRenameError(const std::string &refusal) {
  if (FNetDirectoryList)
    if (TFTPDirThread *worker = FNetDirectoryList->FTPThread())
      worker->ReportFTPErrors(kRenameError + refusal);
}

std::string TINetFileBx::RefusalOf(const std::string &newName) const {
  if (OnlyBlanks(newName))
    return "the new name is empty";
  if (newName.find(FSeparator) != std::string::npos || newName.find('/') != std::string::npos)
    return "the new name " + newName + " holds a directory separator";
  if (newName.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    return "the new name holds a line break";
  if (newName == "." || newName == "..")
    return "the new name " + newName + " names no entry of its own";
  if (FDirPath.empty())
    return "no directory is shown";
  return std::string();
}

void TINetFileBx::RenameFile(const std::string &oldName, const std::string &newName) {
  if (!FNetDirectoryList || oldName.empty())
    return;
  // A directory is offered with the separator in front: the user may keep it or not.
  std::string bare = newName;
  if (oldName[0] == FSeparator && !bare.empty() && bare[0] == FSeparator)
    bare.erase(0, 1);
  const std::string refusal = RefusalOf(bare);
  if (!refusal.empty()) {
    ReportRenameError(refusal);
    return;
  }
  // Full paths: a bare name would be taken from the server's working directory, and a
  // directory's offered name from the root.
  const std::string from = FullPathOf(oldName);
  const std::string to = FullPathOf(bare);
  if (from != to)
    FNetDirectoryList->LaunchRename(from, to);
}

} // namespace qm
