// Drags out of the file box, and the drop target that follows a drag over it.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"

#include <memory>
#include <vector>

namespace qm {

// The caller owns the returned drag, and null means there is nothing to drag. On that path the
// unique_ptr frees the object; release hands it over only once it holds something.
TNetFileDrag *TINetFileBx::GetDragObject() {
  if (!FNetDirectoryList)
    return nullptr;
  auto drag = std::make_unique<TNetFileDrag>();
  drag->SetServer(FNetDirectoryList->GetUser(), FNetDirectoryList->GetHost(),
                  FNetDirectoryList->DragScheme());
  std::vector<std::string> files;
  if (MultiSelect() && SelCount() >= 2) {
    for (int i = 0; i < Count(); ++i) {
      if (!Selected(i) || !IsEntry(i))
        continue;
      const std::string name = ExtractShortFileName(Strings(i));
      if (!name.empty() && name[0] == FSeparator)
        SetSelected(i, false); // directories go one at a time
      else if (!name.empty())
        files.push_back(FullPathOf(name));
    }
  }
  // One file and one directory selected leave a single path here, so the branches below ask
  // SelectedIsDir and GetFullFileName instead of using the collected list.
  if (files.size() >= 2) {
    for (const std::string &path : files)
      drag->AddFile(path);
  } else if (SelectedIsDir()) {
    drag->SetDirectory(GetFullFileName());
  } else {
    drag->SetFileName(GetFullFileName());
  }
  // A drag of nothing (no selected entry, a placeholder, directories only) is not made.
  return drag->Empty() ? nullptr : drag.release();
}

void TINetFileBx::DragOver(TObject *source, int x, int y, TDragState state, bool &accept) {
  TCustomListBox::DragOver(source, x, y, state, accept);
  if (state == TDragState::dsDragLeave) {
    RestoreSelectionAfterDrag();
    return;
  }
  if (!accept)
    return;
  // Only the first accepted move saves the selection; by the next, the drop target's highlight may
  // have replaced it.
  if (!FSelectionBeforeDrag) {
    Selection before{ItemIndex(), TopIndex(), {}};
    if (MultiSelect())
      for (int i = 0; i < Count(); ++i)
        if (Selected(i))
          before.selected.push_back(i);
    FSelectionBeforeDrag = std::move(before);
  }
  // The glyph column scrolls with the items: with the client's left at 0, Tab(1) at 20 and 15
  // scrolled off, x up to 5 counts.
  const bool inGlyphColumn = x <= ClientRect().left() + Tab(1) - ScrolledLeft();
  const int target = inGlyphColumn ? ItemAtPos(QPoint(x, y), true) : -1;
  if (!MultiSelect()) {
    SetItemIndex(target);
    return;
  }
  if (target != ItemIndex() && SelCount() > 0)
    for (int i = 0; i < Count(); ++i)
      SetSelected(i, false);
  if (target >= 0)
    SetSelected(target, true);
}

void TINetFileBx::DragDrop(TObject *source, int x, int y) {
  // The base class handles the drop before the old selection comes back, so the target is still
  // highlighted while it runs.
  TCustomListBox::DragDrop(source, x, y);
  RestoreSelectionAfterDrag();
}

void TINetFileBx::RestoreSelectionAfterDrag() {
  if (!FSelectionBeforeDrag)
    return;
  const Selection before = std::move(*FSelectionBeforeDrag);
  // Moving out leaves the optional engaged, so reset is what lets the next drag save afresh and
  // makes a repeated restore do nothing.
  FSelectionBeforeDrag.reset();
  if (MultiSelect()) {
    for (int i = 0; i < Count(); ++i)
      SetSelected(i, false);
    for (const int i : before.selected)
      if (i < Count())
        SetSelected(i, true);
  }
  SetItemIndex(before.current);
  SetTopIndex(before.top);
}

} // namespace qm
