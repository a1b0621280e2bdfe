#pragma once

#include "platform/listbox.h"

#include <memory>
#include <string>
#include <vector>

namespace qm {

class TBitmap;
class TFileListBox;

// A list box of one local directory's place in the tree: a line for the root and one for each
// directory down to this one, drawn as open folders a step further in each, then a line for
// each of its subdirectories, drawn as closed folders one step further in, in the list boxes'
// order (ASCII letters without regard to case); names beginning with "." are hidden. The
// directory's own line is selected. A double-click on a line enters that line's directory, and
// a linked file list box follows every change of directory.
//
// The directory is read by its full path; the process's current directory is never changed.
// A directory that cannot be read raises EInOutError out of SetDirectory, and then this box and
// its file list stay as they were; a double-click shows that error in a message box instead.
class TDirectoryListBox : public TCustomListBox {
public:
  explicit TDirectoryListBox(TComponent *owner = nullptr);
  ~TDirectoryListBox() override;

  // The full path of the directory shown; the current directory until it is set. Setting it
  // (also to the same directory) reads it again under the hourglass, moves the file list there
  // and ends with Change, which fires OnChange. A relative path is taken from the current
  // directory.
  const std::string &Directory() const { return FDirectory; }
  void SetDirectory(const std::string &directory);
  // The full path of a line's directory; raises for an index outside the list.
  std::string GetItemPath(int index) const;

  // Linking moves the file list into this box's directory and unlinks it from any other
  // directory list box.
  TFileListBox *FileList() const { return FFileList; }
  void SetFileList(TFileListBox *fileList);

  TNotifyEvent OnChange;

  std::unique_ptr<TBitmap> OpenedBMP;
  std::unique_ptr<TBitmap> ClosedBMP;

protected:
  virtual void Change();

  void CreateWnd() override;
  void FontChanged() override;
  void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override;
  void DblClick() override;
  void Notification(TComponent *component, TOperation operation) override;

private:
  void ResetItemHeight();
  void ShowLines(std::vector<std::string> subdirectories);

  std::string FDirectory;
  // Full paths of the lines from the root down to the directory, top to bottom.
  std::vector<std::string> FPathLines;
  bool FRead = false; // a directory has been shown
  TFileListBox *FFileList = nullptr;
};

} // namespace qm
