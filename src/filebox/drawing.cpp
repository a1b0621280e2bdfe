// Drawing the items: the glyph at the left, then the text cut at tabs, each field at its
// column; and the column offsets, laid out from the widest field of every line.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/sizes.h"
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/strings.h"
#include "platform/utf8.h"

#include <QFontMetrics>

#include <algorithm>
#include <string_view>

namespace qm {

namespace {

constexpr int kColumnGap = 10;
constexpr int kGlyphIndent = 2;
// A field's rest after a tab is a short string: longer texts lose their end.
constexpr std::size_t kMaxRest = 255;
// The name column is never cut narrower than this many average characters.
constexpr int kLeastNameCharacters = 16;

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

bool HoldsControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// What a drawn text is: a name, a details line's name field (where a NUL stands for a tab), or
// a later field of a details line.
enum class Field { Name, DetailsName, Detail };

// A text as drawn and measured: each control character as its picture (U+2400 to U+241F,
// U+2421 for DEL), as file dialogs show them, so that "tab<TAB>here.txt" never looks like
// two fields or like "tabhere.txt".
std::string Pictured(std::string_view text, Field field) {
  std::string shown;
  shown.reserve(text.size());
  for (const char byte : text) {
    auto c = static_cast<unsigned char>(byte);
    if (!IsControl(c)) {
      shown += byte;
      continue;
    }
    if (field == Field::DetailsName && byte == kTabInDetailsName)
      c = '\t';
    const unsigned picture = c == 0x7f ? 0x2421 : 0x2400 + c;
    shown += '\xe2'; // the UTF-8 of U+2400 to U+243F
    shown += char(0x80 | ((picture >> 6) & 0x3f));
    shown += char(0x80 | (picture & 0x3f));
  }
  return shown;
}

// A name wider than its column, cut to the width with an ellipsis at its end.
std::string Cut(const QFont &font, const std::string &shown, int width) {
  const QString whole = FromUtf8Bytes(shown);
  const QFontMetrics metrics(font);
  if (metrics.horizontalAdvance(whole) <= width)
    return shown;
  return metrics.elidedText(whole, Qt::ElideRight, width).toStdString();
}

// Writes texts without a background of their own while it lives.
class ClearBrush {
public:
  explicit ClearBrush(TCanvas &canvas) : canvas_(canvas), was_(canvas.BrushClear()) {
    canvas_.SetBrushClear(true);
  }
  ~ClearBrush() { canvas_.SetBrushClear(was_); }
  ClearBrush(const ClearBrush &) = delete;
  ClearBrush &operator=(const ClearBrush &) = delete;

private:
  TCanvas &canvas_;
  bool was_;
};

Field FieldOf(int field) {
  return field == 1 ? Field::DetailsName : Field::Detail;
}

} // namespace

void TINetFileBx::BumpTabs(const std::string &line) {
  WidenTabs(FTabs, line);
}

void TINetFileBx::WidenTabs(Tabs &tabs, const std::string &line) {
  WidenTabsWith(FColumnWidths, Canvas()->Font(), tabs, line);
}

void TINetFileBx::WidenTabsWith(ColumnWidths &widths, const QFont &font, Tabs &tabs,
                                const std::string &line) {
  std::string_view rest = line;
  for (int field = 1; !rest.empty(); ++field) {
    const std::size_t tab = rest.find('\t');
    // A size is drawn as it reads, in binary units.
    std::string size;
    if (field == 2)
      size = ReadableSize(rest.substr(0, tab));
    const std::string_view text = field == 2 ? std::string_view(size) : rest.substr(0, tab);
    if (tabs.size() < TabSlot(field + 1) + 1)
      tabs.resize(TabSlot(field + 1) + 1, 0);
    std::int32_t &entry = tabs[TabSlot(field + 1)];
    // Only a field that may be wider than the widest so far needs its exact width.
    const int least = std::max(0, entry - kColumnGap);
    const int width = HoldsControl(text)
                          ? widths.WidthIfWider(font, Pictured(text, FieldOf(field)), least)
                          : widths.WidthIfWider(font, text, least);
    entry = std::max(entry, width + kColumnGap);
    if (tab == std::string_view::npos)
      break;
    rest.remove_prefix(tab + 1);
  }
}

int TINetFileBx::NameColumnWidth() const {
  if (const int chosen = UserColumnWidth(1))
    return chosen;
  int others = 0;
  for (int entry = 3; entry <= int(FTabs.size()); ++entry)
    if (Tab(entry) > 0)
      others += UserColumnWidth(entry - 1) ? UserColumnWidth(entry - 1) : Tab(entry);
  // As wide as the widest name, unless that would push the other columns out of the box.
  const int room = viewport()->width() - Tab(1) - others;
  return std::min(Tab(2), std::max(FLeastNameWidth, room));
}

int TINetFileBx::ColumnSpacing(int entry, int previous, int nameWidth) const {
  // A field past those the reread measured follows the last column's spacing.
  if (entry > int(FTabs.size()) || (FTabs[TabSlot(entry)] == 0 && entry != 1))
    return previous;
  if (entry == 2)
    return nameWidth;
  // The column before the entry, as the user made it or as wide as its fields.
  const int chosen = UserColumnWidth(entry - 1);
  return chosen ? chosen : FTabs[TabSlot(entry)];
}

int TINetFileBx::ColumnLeft(int field) const {
  const int nameWidth = NameColumnWidth();
  int x = 0;
  int spacing = 0;
  for (int entry = 1; entry <= field; ++entry) {
    spacing = ColumnSpacing(entry, spacing, nameWidth);
    x += spacing;
  }
  return x;
}

int TINetFileBx::ColumnsWidth() const {
  return FFileDetails ? ColumnLeft(int(FTabs.size())) : 0;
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
  // The line is filled already: the texts need no background of their own.
  const ClearBrush clear(canvas);
  // A name is one field, whatever it holds.
  if (!FFileDetails) {
    const std::string &name = Strings(index);
    if (HoldsControl(name))
      canvas.TextOut(rect.x() + Tab(1), rect.y(), Pictured(name, Field::Name));
    else
      canvas.TextOut(rect.x() + Tab(1), rect.y(), name);
    return;
  }
  // Every field at its own column, an empty one too. Past the first tab a line is drawn up to
  // kMaxRest characters.
  const std::string &line = Strings(index);
  const std::size_t firstTab = line.find('\t');
  const std::string_view rest = firstTab == std::string::npos
                                    ? std::string_view(line)
                                    : std::string_view(line).substr(0, firstTab + 1 + kMaxRest);
  const int nameWidth = NameColumnWidth();
  int left = 0; // of the field's column, from the item's left edge
  int spacing = 0;
  std::size_t begin = 0;
  for (int field = 1; begin <= rest.size(); ++field) {
    spacing = ColumnSpacing(field, spacing, nameWidth);
    left += spacing;
    const std::size_t tab = rest.find('\t', begin);
    std::string_view text = rest.substr(begin, tab - begin);
    int x = rect.x() + left;
    // A column the user made narrower than its fields cuts them; it takes a measurement, which
    // the columns as wide as their fields spare.
    const int chosen = field == 1 ? 0 : UserColumnWidth(field);
    const bool cut = field == 1 ? Tab(2) > nameWidth : chosen && chosen < Tab(field + 1);
    const int room = (field == 1 ? nameWidth : chosen) - kColumnGap;
    std::string size;
    if (field == 2) {
      // Sizes end at the right of their column, so that their digits line up; the columns of
      // a listing pad them with blanks, which a proportional font draws narrower than digits.
      size = cut ? Cut(canvas.Font(), ReadableSize(text), room) : ReadableSize(text);
      text = size;
      const int right = left + ColumnSpacing(3, spacing, nameWidth) - kColumnGap;
      x = rect.x() + right - FColumnWidths.Width(canvas.Font(), text);
    }
    if (cut && field != 2)
      canvas.TextOut(x, rect.y(), Cut(canvas.Font(), Pictured(text, FieldOf(field)), room));
    else if (HoldsControl(text))
      canvas.TextOut(x, rect.y(), Pictured(text, FieldOf(field)));
    else if (!text.empty())
      canvas.TextOut(x, rect.y(), text);
    if (tab == std::string_view::npos)
      break;
    begin = tab + 1;
  }
}

void TINetFileBx::ResetItemHeight() {
  FLeastNameWidth = kLeastNameCharacters * QFontMetrics(Font()).averageCharWidth() + kColumnGap;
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
      FTabs.resize(kLeastTabs);
      std::fill(FTabs.begin() + 1, FTabs.end(), 0);
      for (int i = 0; i < source->Count(); ++i)
        BumpTabs(source->Strings(i));
      SetScrollWidth(ColumnsWidth());
      SyncHeader();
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
