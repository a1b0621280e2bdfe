#include "platform/filelistbox.h"

#include "libbits/localpath.h"
#include "platform/bitmap.h"
#include "platform/busycursor.h"
#include "platform/directorylistbox.h"
#include "platform/filemask.h"
#include "platform/glyph.h"
#include "platform/inouterror.h"
#include "platform/strings.h"

#include <algorithm>
#include <string_view>

namespace qm {

namespace {

constexpr int kLineIndent = 2;

} // namespace

TFileListBox::TFileListBox(TComponent *owner) : TCustomListBox(owner) {
  // The box orders its own reading (directories above files), so the list is not sorted.
  SetSorted(false);
  // When the current directory is gone the box shows nothing until a directory is set.
  LoggingInOutErrors([this] { FDirectory = ExpandLocalPath(""); });
  ReadBitMaps();
  ResetItemHeight();
}

TFileListBox::~TFileListBox() {
  DestroyingControl();
}

void TFileListBox::ReadBitMaps() {
  ExeBMP = LoadGlyph("FILEEXE");
  DirBMP = LoadGlyph("FILEDIR");
  UnknownBMP = LoadGlyph("FILEUNKNOWN");
}

template <typename T> void TFileListBox::SetAndReread(T &setting, T value) {
  T previous = std::exchange(setting, std::move(value));
  try {
    ReadFileNames();
  } catch (...) {
    setting = std::move(previous);
    throw;
  }
}

void TFileListBox::SetDirectory(const std::string &directory) {
  SetAndReread(FDirectory, ExpandLocalPath(directory));
}

void TFileListBox::SetMask(const std::string &mask) {
  SetAndReread(FMask, mask);
}

void TFileListBox::SetFileType(TFileType fileType) {
  SetAndReread(FFileType, fileType);
}

void TFileListBox::SetShowGlyphs(bool showGlyphs) {
  SetAndReread(FShowGlyphs, showGlyphs);
  ResetItemHeight();
}

void TFileListBox::ReadFileNames() {
  ShowEntries(
      [this](const TLocalEntry &entry) {
        if (IsHiddenName(entry.name) && !(FFileType & ftHidden))
          return false;
        if (entry.directory)
          return (FFileType & ftDirectory) != 0;
        return (FFileType & ftNormal) && MatchesFileMask(entry.name, FMask);
      },
      [this](const TLocalEntry &entry) -> TObject * {
        if (!FShowGlyphs)
          return nullptr;
        return IsProgramFile(ConcatToFullFileName(FDirectory, entry.name)) ? ExeBMP.get()
                                                                           : UnknownBMP.get();
      });
}

void TFileListBox::ShowEntries(const std::function<bool(const TLocalEntry &)> &lists,
                               const std::function<TObject *(const TLocalEntry &)> &fileObject) {
  std::vector<Line> directories, files;
  {
    const TBusyCursor busy;
    for (const TLocalEntry &entry : ReadLocalDirectory(FDirectory)) {
      if (!lists(entry))
        continue;
      if (entry.directory)
        directories.push_back(
            Line{kLocalSeparator + entry.name, FShowGlyphs ? DirBMP.get() : nullptr});
      else
        files.push_back(Line{entry.name, fileObject(entry)});
    }
    const auto before = [](const Line &a, const Line &b) { return CollatesBefore(a.text, b.text); };
    std::stable_sort(directories.begin(), directories.end(), before);
    std::stable_sort(files.begin(), files.end(), before);
    BeginUpdate();
    Clear();
    for (const std::vector<Line> *group : {&directories, &files})
      for (const Line &line : *group)
        AddObject(line.text, line.object);
    EndUpdate();
  }
  FRead = true;
  Change();
}

std::string TFileListBox::GetFilePath() const {
  const int index = ItemIndex();
  if (index < 0 || index >= Count() || !Selected(index))
    return std::string();
  std::string_view text = Strings(index);
  if (!text.empty() && text.front() == kLocalSeparator)
    text.remove_prefix(1); // a directory's mark
  return ConcatToFullFileName(FDirectory, text);
}

void TFileListBox::Change() {
  if (OnChange)
    OnChange(this);
}

void TFileListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  if (!FRead)
    LoggingInOutErrors([this] { ReadFileNames(); });
}

void TFileListBox::ResetItemHeight() {
  int height = Canvas()->TextHeight("Ag") + 1;
  if (FShowGlyphs)
    height = std::max(height, DirBMP->Height() + 1);
  SetItemHeight(height);
}

void TFileListBox::FontChanged() {
  TCustomListBox::FontChanged();
  ResetItemHeight();
}

void TFileListBox::DrawItem(int index, const QRect &rect, TOwnerDrawState) {
  const auto *glyph = FShowGlyphs ? dynamic_cast<const TBitmap *>(Objects(index)) : nullptr;
  DrawGlyphLine(*Canvas(), rect, kLineIndent, glyph, Strings(index));
}

void TFileListBox::Notification(TComponent *component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation == TOperation::opRemove && component == FDirList)
    FDirList = nullptr;
}

} // namespace qm
