// The details header: one section per detail column, as wide as its column, scrolled with the
// box; dragging a section's edge sets its column's width, a click on Name, Size or Date sorts
// by it (again: the other way round). The exact size of a file shows as the size's tooltip.
#include "filebox/netfilebox.h"
#include "filebox/sizes.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QStandardItemModel>
#include <QToolTip>

#include <algorithm>
#include <array>
#include <utility>

namespace qm {

namespace {

// The fields of a details line: a Unix line has the first five, a link a sixth; an NT line
// the first three.
constexpr std::array<const char *, 6> kTitles = {"Name",        "Size",          "Date",
                                                 "Permissions", "Owner / Group", "Link target"};
constexpr int kSizeField = 2;

// The section of a field (from 1) and back.
int SectionOf(int field) {
  return field - 1;
}
int FieldOfSection(int section) {
  return section + 1;
}

// The key a section sorts by; nothing for the sections that do not sort.
std::optional<TFileSortKey> SortKeyOf(int section) {
  switch (FieldOfSection(section)) {
  case 1:
    return TFileSortKey::Name;
  case 2:
    return TFileSortKey::Size;
  case 3:
    return TFileSortKey::Date;
  default:
    return std::nullopt;
  }
}

int SectionOf(TFileSortKey key) {
  return key == TFileSortKey::Name   ? SectionOf(1)
         : key == TFileSortKey::Size ? SectionOf(2)
                                     : SectionOf(3);
}

// Signals of the header that the box's own changes raise are no user's.
class Syncing {
public:
  explicit Syncing(bool &flag) : flag_(flag), was_(std::exchange(flag, true)) {}
  ~Syncing() { flag_ = was_; }
  Syncing(const Syncing &) = delete;
  Syncing &operator=(const Syncing &) = delete;

private:
  bool &flag_;
  bool was_;
};

} // namespace

void TINetFileBx::MakeHeader() {
  FHeaderModel = new QStandardItemModel(this);
  FHeader = new QHeaderView(Qt::Horizontal, this);
  FHeader->setObjectName("fileBoxHeader");
  FHeader->setModel(FHeaderModel);
  FHeader->setSectionsClickable(true);
  FHeader->setSortIndicatorShown(true);
  FHeader->setSortIndicator(SectionOf(FSort.key), Qt::AscendingOrder);
  FHeader->setStretchLastSection(false);
  FHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FHeader->setSectionResizeMode(QHeaderView::Interactive);
  FHeader->setMinimumSectionSize(kLeastColumnWidth);
  FHeader->setVisible(false);
  connect(FHeader, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
    if (!FSyncingHeader)
      UserResizedColumn(FieldOfSection(section), width);
  });
  connect(FHeader, &QHeaderView::sortIndicatorChanged, this,
          [this](int section, Qt::SortOrder order) {
            if (FSyncingHeader)
              return;
            const std::optional<TFileSortKey> key = SortKeyOf(section);
            if (!key) { // a column that does not sort keeps the indicator where it was
              ShowSortIndicator();
              return;
            }
            SortBy({*key, order == Qt::DescendingOrder});
          });
}

int TINetFileBx::DetailFields() const {
  int fields = 1;
  for (int entry = 2; entry <= int(FTabs.size()); ++entry)
    if (Tab(entry) > 0)
      fields = entry - 1;
  return fields;
}

std::string TINetFileBx::ColumnTitle(int field) {
  return field >= 1 && field <= int(kTitles.size()) ? kTitles[std::size_t(field - 1)]
                                                    : std::string();
}

void TINetFileBx::SyncHeader() {
  const Syncing syncing(FSyncingHeader);
  if (!FFileDetails) {
    FHeader->setVisible(false);
    SetHeaderHeight(0);
    return;
  }
  const int fields = DetailFields();
  if (FHeaderModel->columnCount() != fields) {
    FHeaderModel->setColumnCount(fields);
    for (int field = 1; field <= fields; ++field)
      FHeaderModel->setHeaderData(SectionOf(field), Qt::Horizontal,
                                  QString::fromStdString(ColumnTitle(field)));
    FHeaderModel->setHeaderData(SectionOf(kSizeField), Qt::Horizontal,
                                int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    ShowSortIndicator(); // new sections moved it
  }
  SetHeaderHeight(FHeader->sizeHint().height()); // as high as its titles, once it has them
  // The name section takes the glyph column too: it begins at the item's left edge.
  for (int field = 1; field <= fields; ++field) {
    const int left = field == 1 ? 0 : ColumnLeft(field);
    FHeader->resizeSection(SectionOf(field), ColumnLeft(field + 1) - left);
  }
  const QRect client = viewport()->geometry();
  FHeader->setGeometry(client.x(), client.y() - FHeaderHeight, client.width(), FHeaderHeight);
  FHeader->setOffset(ScrolledLeft());
  FHeader->setVisible(true);
}

void TINetFileBx::SetHeaderHeight(int height) {
  if (height == FHeaderHeight)
    return;
  FHeaderHeight = height;
  setViewportMargins(0, height, 0, 0);
}

void TINetFileBx::UserResizedColumn(int field, int width) {
  if (FUserColumnWidths.size() < std::size_t(field))
    FUserColumnWidths.resize(std::size_t(field), 0);
  // The name section holds the glyph column before the name's.
  FUserColumnWidths[std::size_t(field - 1)] =
      std::max(kLeastColumnWidth, field == 1 ? width - Tab(1) : width);
  SetScrollWidth(ColumnsWidth());
  SyncHeader();
  viewport()->update();
}

int TINetFileBx::UserColumnWidth(int field) const {
  const std::size_t slot = std::size_t(field - 1);
  return field >= 1 && slot < FUserColumnWidths.size() ? FUserColumnWidths[slot] : 0;
}

void TINetFileBx::SortBy(const FileSort &sort) {
  FSort = sort;
  ShowSortIndicator();
  ApplySort();
  // The user sees the entry they were on where it went.
  if (ItemIndex() >= 0)
    SetItemIndex(ItemIndex());
  viewport()->update();
}

void TINetFileBx::ShowSortIndicator() {
  const Syncing syncing(FSyncingHeader);
  FHeader->setSortIndicator(SectionOf(FSort.key),
                            FSort.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TINetFileBx::ApplySort() {
  const bool listOrder = !FFileDetails || FSort.IsListOrder();
  SetSorted(listOrder);
  if (listOrder)
    return;
  std::vector<const std::string *> lines;
  lines.reserve(std::size_t(Count()));
  for (int i = 0; i < Count(); ++i)
    lines.push_back(&Strings(i));
  Reorder(SortedOrder(lines, FSort, FSeparator, Today()));
}

bool TINetFileBx::viewportEvent(QEvent *event) {
  if (event->type() != QEvent::ToolTip)
    return TCustomListBox::viewportEvent(event);
  const auto *help = static_cast<QHelpEvent *>(event);
  const std::string exact = ExactSizeAt(help->pos());
  if (exact.empty()) {
    QToolTip::hideText();
    event->ignore();
  } else {
    QToolTip::showText(help->globalPos(), QString::fromStdString(exact), viewport());
  }
  return true;
}

std::string TINetFileBx::ExactSizeAt(const QPoint &pos) const {
  const int row = ItemAtPos(pos, true);
  if (!FFileDetails || row < 0 || !IsEntry(row))
    return std::string();
  const int x = pos.x() + ScrolledLeft();
  if (x < ColumnLeft(kSizeField) || x >= ColumnLeft(kSizeField + 1))
    return std::string();
  const std::string &line = Strings(row);
  const std::size_t begin = line.find('\t');
  if (begin == std::string::npos)
    return std::string();
  const std::size_t end = line.find('\t', begin + 1);
  return ExactSize(std::string_view(line).substr(
      begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1));
}

} // namespace qm
