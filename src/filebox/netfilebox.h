#pragma once

#include "platform/listbox.h"

#include <functional>
#include <string>

namespace qm {

class TBitmap;
class TINetDirBx;

// The FTP file box: the entries of the linked directory box's current directory, as bare names
// or as tab-separated detail lines, filtered by a file mask. It holds no network state: every
// reread copies what it shows from the directory box and its worker.
class TINetFileBx : public TCustomListBox {
public:
  explicit TINetFileBx(TComponent *owner = nullptr);
  ~TINetFileBx() override;

  // Rebuilds the items from the directory box's lists.
  virtual void ReadFileNames();

  TINetDirBx *NetDirectoryList() const { return FNetDirectoryList; }
  // Nil keeps the current link; the link ends only when the directory box is removed.
  void SetNetDirList(TINetDirBx *dirBox);

  const std::string &Mask() const { return FMask; }
  void SetMask(const std::string &mask);
  bool FileDetails() const { return FFileDetails; }
  void SetLongFormFiles(bool details);

  // Whether a short name passes the mask (sub-masks separated by ';').
  bool MatchMask(const std::string &fileName) const;
  // In details mode the text before the first tab, otherwise the whole text.
  std::string ExtractShortFileName(const std::string &itemText) const;

  char Separator() const { return FSeparator; }
  const std::string &DirPath() const { return FDirPath; }
  TBitmap *FolderBMP() const { return FFolderBMP; }

protected:
  void Notification(TComponent *component, TOperation operation) override;

private:
  friend class TINetDirBx; // clears the back link directly when it links another box

  bool MaskApplies() const;

  TBitmap *FFolderBMP = nullptr;
  bool FFileDetails = false;
  std::string FDirPath;
  std::string FMask = "*.*";
  TINetDirBx *FNetDirectoryList = nullptr;
  char FSeparator = '/';
};

} // namespace qm
