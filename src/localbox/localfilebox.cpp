#include "localbox/localfilebox.h"

#include "libbits/text.h"
#include "platform/bitmap.h"
#include "platform/directorylistbox.h"
#include "platform/glyph.h"
#include "platform/inouterror.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace qm {

namespace {

// The extension from the last dot, dot included, in lower case; empty without a dot.
std::string LowerExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return std::string();
  std::string extension(name.substr(dot));
  std::transform(extension.begin(), extension.end(), extension.begin(), FoldCase);
  return extension;
}

bool IsOneOf(const std::string &extension, std::initializer_list<std::string_view> extensions) {
  return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

} // namespace

TLclFileBx::TLclFileBx(TComponent *owner) : TFileListBox(owner) {
  ReadBitMaps();
}

TLclFileBx::~TLclFileBx() {
  // The notices go out while the glyphs that the items name still exist.
  DestroyingControl();
}

void TLclFileBx::ReadBitMaps() {
  TextBMP = LoadGlyph("NETTXTFL");
  PictureBMP = LoadGlyph("NETPICFL");
}

TBitmap *TLclFileBx::FileGlyph(std::string_view name) const {
  const std::string extension = LowerExtension(name);
  if (IsOneOf(extension, {".exe", ".com", ".bat", ".pif", ".cgi", ".asp"}))
    return ExeBMP.get();
  if (IsOneOf(extension, {".txt", ".htm", ".doc"}))
    return TextBMP.get();
  if (IsOneOf(extension, {".gif", ".jpg", ".bmp"}))
    return PictureBMP.get();
  return UnknownBMP.get();
}

void TLclFileBx::ReadFileNames() {
  ShowEntries([](const TLocalEntry &entry) { return !IsHiddenName(entry.name); },
              [this](const TLocalEntry &entry) -> TObject * { return FileGlyph(entry.name); });
}

void TLclFileBx::DblClick() {
  const std::string path = GetFilePath();
  if (DirList() && DirectoryExists(path)) {
    ShowingInOutErrors([this, &path] { DirList()->SetDirectory(path); });
    return;
  }
  TFileListBox::DblClick();
}

} // namespace qm
