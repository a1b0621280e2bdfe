#pragma once

#include "platform/filelistbox.h"

#include <QString>
#include <memory>
#include <string_view>

namespace qm {

// The local file box, in the style of the FTP file box: the subdirectories on top, each written
// with the local separator in front of its name, then the files, each with the glyph of its
// type from the FTP boxes' set, chosen by the extension. Every entry is listed but the hidden
// ones, whatever the mask and the file type say. A double-click on a directory moves the linked
// directory list box (and with it this box) there; any other double-click fires OnDblClick.
class TLclFileBx : public TFileListBox {
  // Gives the widget its class name, which Qt Designer checks the controls it makes against.
  Q_OBJECT
  // What a form sets; the link to a directory list box is set in code.
  Q_PROPERTY(QString mask READ MaskText WRITE SetMaskText)
  Q_PROPERTY(bool showGlyphs READ ShowGlyphs WRITE SetShowGlyphs)
  Q_PROPERTY(bool multiSelect READ MultiSelect WRITE SetMultiSelect)

public:
  explicit TLclFileBx(TComponent *owner = nullptr);
  // As code generated from a form makes it: owned by, and shown in, its parent widget.
  explicit TLclFileBx(QWidget *parent) : TLclFileBx() { Widget()->setParent(parent); }
  ~TLclFileBx() override;

  void ReadFileNames() override;
  // The glyph of a file: by its extension (from the last dot, lower-cased) programs and
  // scripts get ExeBMP, text and web pages TextBMP, pictures PictureBMP, all others UnknownBMP.
  TBitmap *FileGlyph(std::string_view name) const;

  std::unique_ptr<TBitmap> TextBMP;
  std::unique_ptr<TBitmap> PictureBMP;

protected:
  void DblClick() override;

private:
  QString MaskText() const { return QString::fromStdString(Mask()); }
  void SetMaskText(const QString &mask) { SetMask(mask.toStdString()); }

  // This box's own glyphs; the platform's were loaded by its constructor just before.
  void ReadBitMaps();
};

} // namespace qm
