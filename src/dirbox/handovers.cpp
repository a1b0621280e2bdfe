// The directory box as its worker's view: what the worker's hand-overs hand over, applied on
// the user-interface thread while the worker waits.

#include "dirbox/netdirbox.h"

#include "filebox/netfilebox.h"
#include "platform/application.h"
#include "platform/bitmap.h"
#include "platform/cursor.h"

namespace qm {

// The order of the seven glyphs is fixed by the record they initialise by position. The pointers
// stay the box's own and are valid only as long as its bitmaps.
TWorkerGlyphs TINetDirBx::Glyphs() const {
  return {{ClosedFolderBMP.get(), TextBMP.get(), ExeBMP.get(), PictureBMP.get(), UnknownBMP.get(),
           LinkedFolderBMP.get(), BrokenLinkBMP.get()}};
}

// Pairs with EndBusy and must not nest: one field keeps the earlier cursor, so a second call
// before EndBusy would store the hourglass as the cursor to restore. Returns the selected line's
// object, or null with no selection.
TObject *TINetDirBx::BeginBusy() {
  FCursorBeforeBusy = Cursor();
  SetCursor(crHourGlass);
  if (FNetFileList)
    FNetFileList->SetCursor(crHourGlass);
  const int selected = ItemIndex();
  return selected >= 0 ? Objects(selected) : nullptr;
}

void TINetDirBx::EndBusy() {
  SetCursor(FCursorBeforeBusy);
  if (FNetFileList)
    FNetFileList->SetCursor(FCursorBeforeBusy);
}

void TINetDirBx::Publish(const TFTPServerRecord &server, TDirRecObj *current,
                         const std::string &path, TStringList *dirNames, bool noTree) {
  // The record and the current node go in before BuildList, which reads FCurrentDir to lay out the
  // path lines.
  FServer = server;
  FCurrentDir = current;
  if (noTree)
    Clear();
  FDirectoryText = path;
  BuildList(dirNames);
}

void TINetDirBx::ForgetShownDir(bool lines) {
  if (lines)
    Clear();
  FCurrentDir = nullptr;
}

void TINetDirBx::RecordFailure(const std::string &text, const TFTPFailure &failure) {
  FLastFailure = text;
  FLastFailureDetails = failure;
  if (OnLastFailure)
    OnLastFailure(text);
}

void TINetDirBx::ReportError(const std::string &text) {
  if (OnReportFTPErrors)
    OnReportFTPErrors(text);
  else
    Application->MessageBox("FTP Error: " + text);
}

// With no handler set the answer is no, so nothing is replaced unasked.
bool TINetDirBx::ConfirmReplace(const std::string &existing) {
  return OnConfirmReplace && OnConfirmReplace(existing);
}

TViewSelection TINetDirBx::Selection() const {
  TViewSelection selection;
  if (ItemIndex() >= 0)
    selection.Dir = Objects(ItemIndex());
  if (FNetFileList && FNetFileList->ItemIndex() >= 0)
    selection.File = FNetFileList->Strings(FNetFileList->ItemIndex());
  return selection;
}

// Finds the directory line by node address, so a rebuilt tree with new nodes matches nothing and
// the selection stays as it is. The file is found by name, first as given and then with the
// separator in front: "docs", then "/docs".
void TINetDirBx::Reselect(const TViewSelection &selection, char separator) {
  for (int i = 0; selection.Dir && i < Count(); ++i)
    if (Objects(i) == selection.Dir)
      SetItemIndex(i);
  if (!FNetFileList || selection.File.empty())
    return;
  int index = FNetFileList->IndexOf(selection.File);
  if (index < 0)
    index = FNetFileList->IndexOf(separator + selection.File);
  if (index >= 0)
    FNetFileList->SetItemIndex(index);
}

} // namespace qm
