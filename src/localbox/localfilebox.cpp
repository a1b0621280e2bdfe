#include "localbox/localfilebox.h"

#include "libbits/localpath.h"
#include "libbits/text.h"
#include "platform/bitmap.h"
#include "platform/directorylistbox.h"
#include "platform/fileglyphs.h"
#include "platform/glyph.h"
#include "platform/inouterror.h"

#include <algorithm>
#include <string>

namespace qm {

namespace {

// The extension after the last dot, in lower case; empty without a dot.
std::string LowerExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return std::string();
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(), FoldCase);
  return extension;
}

} // namespace

TLclFileBx::TLclFileBx(TComponent *owner) : TFileListBox(owner) {
  SetTypeAhead(true, kLocalSeparator); // directories by their names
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
  switch (KindOfExtension(LowerExtension(name))) {
  case TFileKind::Program:
    return ExeBMP.get();
  case TFileKind::Text:
    return TextBMP.get();
  case TFileKind::Picture:
    return PictureBMP.get();
  case TFileKind::Other:
    break;
  }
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
