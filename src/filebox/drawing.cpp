// Drawing the items: the glyph at the left, then the text cut at tabs, each field at its
// column; and the column offsets, laid out from the widest field of every line.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "platform/bitmap.h"
#include "platform/strings.h"

#include <algorithm>
#include <string_view>

namespace qm {

namespace {

constexpr int kColumnGap = 10;
constexpr int kGlyphIndent = 2;
constexpr int kMeasuredFields = 4;
constexpr int kLastTab = 5;
// A field's rest after a tab is a short string: longer texts lose their end.
constexpr std::size_t kMaxRest = 255;

} // namespace

void TINetFileBx::BumpTabs(const std::string &line) {
  WidenTabs(FTabs, line);
}

void TINetFileBx::WidenTabs(std::array<std::int32_t, 5> &tabs, const std::string &line) {
  std::string_view rest = line;
  for (int field = 1; field <= kMeasuredFields && !rest.empty(); ++field) {
    const std::size_t tab = rest.find('\t');
    const std::string_view text = rest.substr(0, tab);
    std::int32_t &entry = tabs[TabSlot(field + 1)];
    entry = std::max(entry, FColumnWidths.Width(Canvas()->Font(), text) + kColumnGap);
    if (tab == std::string_view::npos)
      break;
    rest.remove_prefix(tab + 1);
  }
}

void TINetFileBx::DrawItem(int index, const QRect &rect, TOwnerDrawState) {
  if (index > Count() - 1)
    return;
  TCanvas &canvas = *Canvas();
  canvas.FillRect(rect);
  const auto *glyph = dynamic_cast<const TBitmap *>(Objects(index));
  if (FShowGlyphs && glyph && !glyph->Empty()) {
    const int height = glyph->Height();
    const int bottom = rect.y() + rect.height(); // exclusive, as the centring expects
    const QRect target(rect.x() + kGlyphIndent, (rect.y() + bottom - height) / 2, glyph->Width(),
                       height);
    canvas.BrushCopy(target, *glyph, QRect(0, 0, glyph->Width(), height),
                     glyph->Pixel(0, height - 1));
  }
  int x = 0;
  int entry = 1;
  std::string rest = Strings(index);
  while (!rest.empty()) {
    x += Tab(entry);
    const std::size_t tab = rest.find('\t');
    std::string field;
    if (tab != std::string::npos && tab >= 1) {
      field = rest.substr(0, tab);
      rest = rest.substr(tab + 1, kMaxRest);
    } else {
      // No tab, or one in front: the whole rest is one field, tabs and all.
      field = std::move(rest);
      rest.clear();
    }
    canvas.TextOut(rect.x() + x, rect.y(), field);
    entry = std::min(entry + 1, kLastTab);
  }
}

void TINetFileBx::ResetItemHeight() {
  int height = GetFontHeight(Font()) + 1;
  if (FShowGlyphs && FFolderBMP && height < FFolderBMP->Height() + 1)
    height = FFolderBMP->Height() + 1;
  SetItemHeight(height);
}

void TINetFileBx::FontChanged() {
  TCustomListBox::FontChanged();
  ResetItemHeight();
  // The columns were measured in the old font: lay them out again for the lines read last.
  if (FFileDetails && FNetDirectoryList) {
    if (const TStringList *source = SourceList()) {
      std::fill(FTabs.begin() + 1, FTabs.end(), 0);
      for (int i = 0; i < source->Count(); ++i)
        BumpTabs(source->Strings(i));
      Invalidate();
    }
  }
}

void TINetFileBx::SetShowGlyphs(bool show) {
  if (show == FShowGlyphs)
    return;
  FShowGlyphs = show;
  if (FShowGlyphs && FFolderBMP && FFolderBMP->Height() + 1 > ItemHeight())
    ResetItemHeight();
  Invalidate();
}

void TINetFileBx::CreateWnd() {
  TCustomListBox::CreateWnd();
  ReadFileNames();
}

} // namespace qm
