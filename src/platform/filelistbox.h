#pragma once

#include "platform/listbox.h"
#include "platform/localdirectory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {

class TBitmap;
class TDirectoryListBox;

// What a file list box lists, combined in a TFileType.
enum TFileTypeFlag : std::uint8_t {
  ftNormal = 1 << 0,    // files (everything that is not a directory)
  ftDirectory = 1 << 1, // subdirectories
  ftHidden = 1 << 2,    // names beginning with ".", of the kinds above
};
using TFileType = std::uint8_t;

// A list box of the entries of one local directory: the files that pass the mask and, with
// ftDirectory, the subdirectories, written with the local separator in front of the name and
// listed above the files; each group in the list boxes' order (ASCII letters without regard to
// case). With ShowGlyphs each item carries and shows a glyph: DirBMP for a directory, ExeBMP
// for a program, UnknownBMP for any other file.
//
// The directory is read by its full path; the process's current directory is never changed.
// Every reread (setting the directory, the mask, the file type or ShowGlyphs, or
// ReadFileNames) shows the hourglass while it reads and ends with Change, which fires OnChange.
// A directory that cannot be read raises EInOutError out of the reread and out of the setter
// that caused it; the items and every setting then stay as they were.
class TFileListBox : public TCustomListBox {
public:
  explicit TFileListBox(TComponent *owner = nullptr);
  ~TFileListBox() override;

  // The full path of the directory shown; the current directory until it is set. A relative
  // path is taken from the current directory.
  const std::string &Directory() const { return FDirectory; }
  void SetDirectory(const std::string &directory);
  // See MatchesFileMask; it applies to files only. Initially "*".
  const std::string &Mask() const { return FMask; }
  void SetMask(const std::string &mask);
  // Initially ftNormal.
  TFileType FileType() const { return FFileType; }
  void SetFileType(TFileType fileType);
  bool ShowGlyphs() const { return FShowGlyphs; }
  void SetShowGlyphs(bool showGlyphs);
  // The full path of the selected entry; empty when nothing is selected.
  std::string FileName() const { return GetFilePath(); }
  // The directory list box that names this box as its file list; nil when none.
  TDirectoryListBox *DirList() const { return FDirList; }

  // The reread. The window's creation runs it once when nothing set the directory before.
  virtual void ReadFileNames();

  TNotifyEvent OnChange;

  std::unique_ptr<TBitmap> ExeBMP;
  std::unique_ptr<TBitmap> DirBMP;
  std::unique_ptr<TBitmap> UnknownBMP;

protected:
  // Reads the directory under the hourglass and replaces the items with the entries that
  // `lists` accepts: directories (DirBMP with ShowGlyphs) on top, then files with the object
  // `fileObject` gives them; then Change. Raises EInOutError with nothing changed.
  void ShowEntries(const std::function<bool(const TLocalEntry &)> &lists,
                   const std::function<TObject *(const TLocalEntry &)> &fileObject);
  virtual std::string GetFilePath() const;
  virtual void Change();

  void CreateWnd() override;
  void FontChanged() override;
  void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override;
  void Notification(TComponent *component, TOperation operation) override;

private:
  friend class TDirectoryListBox; // keeps the link back to it

  struct Line {
    std::string text;
    TObject *object = nullptr;
  };
  // The platform's glyphs; runs once, in the constructor.
  void ReadBitMaps();
  void ResetItemHeight();
  template <typename T> void SetAndReread(T &setting, T value);

  std::string FDirectory;
  std::string FMask = "*";
  TFileType FFileType = ftNormal;
  bool FShowGlyphs = false;
  bool FRead = false; // a reread has succeeded
  TDirectoryListBox *FDirList = nullptr;
};

} // namespace qm
