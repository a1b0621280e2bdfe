#pragma once

#include "filebox/columnwidths.h"
#include "filebox/sorting.h"
#include "platform/listbox.h"
#include "platform/strings.h"

#include <QFont>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QHeaderView;
class QStandardItemModel;

namespace qm {

class TBitmap;
class TEdit;
class TINetDirBx;
class TNetFileDrag;

// The FTP file box: the entries of the linked directory box's current directory, as bare names
// or as tab-separated detail lines, filtered by a file mask. It holds no network state: every
// reread takes what it shows from the directory box and its worker.
//
// Texts: the items share the texts of the worker's list they were read from (its items as they
// stood at the reread, TStringList::SharedItems), so a large directory is not held twice. The
// box holds those items until it takes others: a later publication, which swaps other items
// into the list, or a host's change of the list, which copies them first, leaves the box's
// texts as they were.
//
// Threads: everything runs on the user-interface thread. A reread reads the worker's name lists
// in place, at any time (mask, mode, Update, linking, window creation, the directory box's
// change): the worker fills lists of its own and swaps them in inside a hand-over, which also
// runs on this thread, so a reread never meets a list being filled.
//
// Glyphs: the items' glyphs and FFolderBMP belong to the directory box they were read from
// (FGlyphSource). When that box goes, the items and the glyph reference go with it, even when
// it was unlinked before, so nothing draws or measures a freed glyph.
class TINetFileBx : public TCustomListBox {
  // Gives the widget its class name, which Qt Designer checks the controls it makes against.
  Q_OBJECT
  // What a form sets; the links to other controls are set in code.
  Q_PROPERTY(QString mask READ MaskText WRITE SetMaskText)
  Q_PROPERTY(bool fileDetails READ FileDetails WRITE SetLongFormFiles)
  Q_PROPERTY(bool showGlyphs READ ShowGlyphs WRITE SetShowGlyphs)
  Q_PROPERTY(bool multiSelect READ MultiSelect WRITE SetMultiSelect)

public:
  explicit TINetFileBx(TComponent *owner = nullptr);
  // As code generated from a form makes it: owned by, and shown in, its parent widget.
  explicit TINetFileBx(QWidget *parent) : TINetFileBx() { Widget()->setParent(parent); }
  ~TINetFileBx() override;

  // Rebuilds the items from the directory box's lists; never runs Change.
  virtual void ReadFileNames();
  // Makes part of the next reread ahead, until the deadline, while the box keeps showing what it
  // shows; true once all of it is made. The next reread that would make the same items takes
  // them whole. The worker's hand-over runs it in slices before it publishes.
  bool StageFileNames(std::chrono::steady_clock::time_point deadline);
  // Rereads, for the host. The platform's repaint keeps its own name (update).
  void Update() { ReadFileNames(); }

  TINetDirBx *NetDirectoryList() const { return FNetDirectoryList; }
  // Nil keeps the current link; the link ends only when the directory box is removed.
  void SetNetDirList(TINetDirBx *dirBox);

  const std::string &Mask() const { return FMask; }
  // Rereads only when the text differs.
  void SetMask(const std::string &mask);
  bool FileDetails() const { return FFileDetails; }
  // Rereads, also when the value is unchanged.
  void SetLongFormFiles(bool details);
  TEdit *FileEdit() const { return FFileEdit; }
  // The edit shows the selected name, or the mask while nothing is selected.
  void SetFileEdit(TEdit *edit);
  bool ShowGlyphs() const { return FShowGlyphs; }
  void SetShowGlyphs(bool show);

  // Whether a short name passes the mask: wildcard patterns separated by ';' (MatchesFileMask);
  // a directory passes every mask.
  bool MatchMask(const std::string &fileName) const;
  // In details mode the text before the first tab (a tab of the name read back from the line's
  // kTabInDetailsName), otherwise the whole text.
  std::string ExtractShortFileName(const std::string &itemText) const;

  // The short name of the current item when it is selected, else empty; bytes as listed.
  std::string GetFileName() const;
  // GetFileName as a full server path below the directory read last.
  std::string GetFullFileName() const;
  bool SelectedIsDir() const;
  // The short names of every selected entry, in the order shown, as GetFileName gives one
  // (a directory with the separator in front); with MultiSelect off, the selected one's.
  // Placeholder lines name nothing.
  std::vector<std::string> SelectedFileNames() const;
  // A shown name as a full path of the directory read last.
  std::string FullPathOf(const std::string &shortName) const;

  // Assistive technology hears an entry's short name, and in details mode its other fields.
  std::string ItemAccessibleName(int index) const override;
  std::string ItemAccessibleDescription(int index) const override;

  // In-place rename: an edit over the selected entry; leaving it renames, Escape cancels.
  void RenameEdit();
  void InPlaceEditOnKeyPress(TObject *sender, char &key);
  void InPlaceEditOnExit(TObject *sender);
  // Queues the rename of an entry of the directory read last, names as the box shows them (a
  // directory with the separator in front). A new name that is not one plain entry name is
  // reported through the directory box's error event and nothing is queued.
  void RenameFile(const std::string &oldName, const std::string &newName);
  TEdit *InPlaceEdit() const { return FInPlaceEdit; }

  // What a drag out of the box carries: one directory, one file or several files; nil when
  // nothing draggable is selected or no directory box is linked. The caller hands it to the
  // platform, which frees it when the drag ends.
  TNetFileDrag *GetDragObject();

  // Widens the detail columns by every field of one line: field k feeds entry k + 1.
  void BumpTabs(const std::string &line);
  void ResetItemHeight();

  char Separator() const { return FSeparator; }
  const std::string &DirPath() const { return FDirPath; }
  TBitmap *FolderBMP() const { return FFolderBMP; }
  // Column offset entry 1 to 5 and on, in pixels: entry 1 the glyph column, entry k + 1 the
  // widest field k of the lines read + 10 (0 past the fields of the widest line).
  int Tab(int entry) const { return TabSlot(entry) < FTabs.size() ? FTabs[TabSlot(entry)] : 0; }
  // Where the column of field k (from 1) of a details line begins, from the item's left edge.
  // The name column is as wide as entry 2, or narrower where that would push the other
  // columns out of the box (names that do not fit are cut with an ellipsis).
  int ColumnLeft(int field) const;

  // Details mode shows a header over the columns: one section per field of the widest line,
  // as wide as its column (the name's with the glyph column before it); dragging a section's
  // edge sets that column's width for as long as the box lives, and a click on Name, Size or
  // Date sorts by it, a second click the other way round.
  QHeaderView *Header() const { return FHeader; }
  // The title of a field's section (from 1): "Name", "Size", "Date", "Permissions",
  // "Owner / Group", "Link target"; empty past them.
  static std::string ColumnTitle(int field);
  // The order of the details lines; directories stay first. Name mode shows names in the list
  // box's sorted order whatever is set. Selection and the current entry stay with their entries.
  const FileSort &Sort() const { return FSort; }
  void SortBy(const FileSort &sort);
  // A column's width as the user dragged it (the name's without the glyph column), or 0 where
  // it is as wide as its widest field.
  int UserColumnWidth(int field) const;

  TNotifyEvent OnChange;

protected:
  void Notification(TComponent *component, TOperation operation) override;
  void CreateWnd() override;
  void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override;
  void FontChanged() override;
  // The exact size of the entry under the pointer, as the size column's tooltip.
  bool viewportEvent(QEvent *event) override;
  // The in-place edit stays over its entry, and renames as a loss of focus does once the entry
  // leaves the view.
  void RowsMoved() override;
  // Runs Change when the user made another item current.
  void Click() override;
  virtual void Change();
  // The drop target follows the pointer while it is within the glyph column.
  void DragOver(TObject *source, int x, int y, TDragState state, bool &accept) override;
  // The selection the drag moved is put back once the host's drop handler has read it.
  void DragDrop(TObject *source, int x, int y) override;
  // A directory entry opens in the directory box, instead of firing OnDblClick.
  void DblClick() override;
  // Enter acts as a double-click on the current entry: a directory opens, and for a file the
  // host hears OnDblClick.
  void KeyPress(char &key) override;

private:
  QString MaskText() const { return QString::fromStdString(Mask()); }
  void SetMaskText(const QString &mask) { SetMask(mask.toStdString()); }

  friend class TINetDirBx; // clears the back link directly when it links another box

  using Tabs = std::vector<std::int32_t>;
  static constexpr std::size_t kLeastTabs = 5;
  static std::size_t TabSlot(int entry) { return std::size_t(entry - 1); }
  int &TabEntry(int entry) { return FTabs[TabSlot(entry)]; }
  bool MaskApplies() const;
  bool IsDirectoryText(const std::string &text) const {
    return !text.empty() && text[0] == FSeparator;
  }
  // The directory box's list that the current mode shows; nil without a worker.
  const TStringList *SourceList() const;
  // A reread's items and columns, made from what it names; a piece at a time when staged.
  //
  // Threads: the reread lives on the user-interface thread. A large details reread measures
  // its columns on threads of its own (widths), which read only the texts it holds (which do
  // not change while held) and their own copy of the font, and hand back their widest fields
  // through the futures; cancelled tells them to stop early. They and, once the items are
  // taken, the user-interface thread take the lines to measure in chunks from unmeasured. The
  // reread waits for them before it goes, and is done only once every line is measured, so a
  // box never shows a column narrower than its widest field.
  struct Reread {
    Reread() = default;
    Reread(const Reread &) = delete;
    Reread &operator=(const Reread &) = delete;
    ~Reread();
    const TStringList *source = nullptr;
    std::shared_ptr<const std::vector<TStringList::Item>> texts; // the source's, as read
    bool details = false;
    std::string mask;
    QFont font;
    std::uint64_t publication = 0; // of the worker's lists
    int next = 0;                  // the next position in the order shown
    Items items;
    Tabs tabs = Tabs(kLeastTabs, 0);
    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> unmeasured{0}; // the first line no thread has taken to measure
    // One each for the threads: what a font's advances and pairs are, learnt once.
    std::vector<std::unique_ptr<ColumnWidths>> measurers;
    std::vector<std::future<Tabs>> widths; // last: they go first, before what they use
  };
  // Starts measuring a details reread's columns on threads of its own, for a large list.
  void StartColumnWidths(Reread &reread);
  // Measures the lines nobody has taken yet, on this thread too, then takes the widths
  // measured on the other threads into the reread's columns, working and waiting no longer
  // than the deadline; true once they are in, and the measurers are back.
  bool TakeColumnWidths(Reread &reread,
                        std::optional<std::chrono::steady_clock::time_point> deadline);
  // Widens the entries by the lines of chunks taken in turn from unmeasured, until none are
  // left or goOn says stop after a chunk; on any thread.
  static void MeasureChunks(ColumnWidths &widths, const QFont &font, Tabs &tabs,
                            const std::vector<TStringList::Item> &texts,
                            std::atomic<std::size_t> &unmeasured, std::size_t linesPerChunk,
                            const std::function<bool()> &goOn);
  // Widens the entries by every field of one line, measured with the given widths in the font.
  static void WidenTabsWith(ColumnWidths &widths, const QFont &font, Tabs &tabs,
                            const std::string &line);
  // A reread of the lists as they are now; nil when there is no list to read.
  std::unique_ptr<Reread> NewReread();
  bool Fits(const Reread &reread);
  // Where the directories stand in the worker's shown order of a list: [first, last).
  std::pair<std::size_t, std::size_t>
  DirectoryBlock(const std::vector<std::uint32_t> &order,
                 const std::vector<TStringList::Item> &source) const;
  // Takes lines into the reread until all are taken (true) or the deadline passed.
  bool ContinueReread(Reread &reread,
                      std::optional<std::chrono::steady_clock::time_point> deadline);
  int NameColumnWidth() const;
  // The distance from the column before to the column of entry `entry`, given the spacing of
  // the one before and the name column's width.
  int ColumnSpacing(int entry, int previous, int nameWidth) const;
  // The width of all the columns in details mode (the box scrolls sideways when they are
  // wider than it); 0 in name mode.
  int ColumnsWidth() const;
  // Widens the entries by every field of one line.
  void WidenTabs(Tabs &tabs, const std::string &line);
  // The details header (header.cpp).
  static constexpr int kLeastColumnWidth = 20;
  void MakeHeader();
  // Lays the header out over the columns, or hides it in name mode.
  void SyncHeader();
  // Keeps that much room above the rows for the header.
  void SetHeaderHeight(int height);
  void UserResizedColumn(int field, int width);
  // Fields of the widest line read.
  int DetailFields() const;
  // Puts the items in the order FSort asks for.
  void ApplySort();
  void ShowSortIndicator();
  std::string ExactSizeAt(const QPoint &pos) const;
  // Forgets the items and glyph of a directory box that is going away.
  void DropGlyphs();
  // Text shown in the file edit: the selected name, else the mask.
  std::string EditText() const;
  // Lines the box shows in place of entries name nothing: no files and no directory box carry
  // no glyph; a failed listing's error shows as a directory.
  bool IsEntry(int index) const {
    return Objects(index) != nullptr && Strings(index) != FFailedListingLine;
  }
  // The line a failed listing shows, else empty.
  std::string FailedListingLine() const;
  // After a reread: the row the entry being renamed stands at now; the edit goes without
  // renaming when the entry is gone.
  void FollowRenamedEntry();
  // Hides the in-place edit without renaming.
  void CancelRename();
  // Reports through the directory box's error event why nothing was renamed.
  void ReportRenameError(const std::string &refusal);
  // Why a typed name cannot be the new name of an entry; empty when it can.
  std::string RefusalOf(const std::string &newName) const;

  TBitmap *FFolderBMP = nullptr;
  bool FFileDetails = false;
  TEdit *FFileEdit = nullptr;
  std::string FNameInFileEdit; // the selected name the box put into the file edit last
  std::string FDirPath;
  std::string FMask = "*.*";
  Tabs FTabs = Tabs(kLeastTabs, 0);
  int FLeastNameWidth = 0; // by the font
  TINetDirBx *FNetDirectoryList = nullptr;
  char FSeparator = '/';
  int FLastIndex = -1;
  bool FShowGlyphs = false;
  TINetDirBx *FGlyphSource = nullptr; // whose glyphs the items and FFolderBMP are
  ColumnWidths FColumnWidths;
  // The measurers of the threads of large rereads, between rereads: a reread takes them and
  // gives them back, so that each font's pairs are learnt once and never by two threads.
  std::vector<std::unique_ptr<ColumnWidths>> FIdleMeasurers;
  QHeaderView *FHeader = nullptr;             // owned by the widget, as its child
  QStandardItemModel *FHeaderModel = nullptr; // the header's titles, owned by the widget
  int FHeaderHeight = 0;                      // of the viewport's margin for it
  bool FSyncingHeader = false;                // the header's signals are the box's own
  std::vector<int> FUserColumnWidths;         // per field from 1; 0: as wide as its fields
  FileSort FSort;
  TEdit *FInPlaceEdit = nullptr; // owned by the box as its component
  std::string FOldFileName;
  int FRenameRow = -1; // the row of the entry being renamed
  std::string FFailedListingLine;
  std::unique_ptr<Reread> FStaged; // made ahead for the next reread
  // What the user had selected when a drag came over the box, put back when it leaves.
  struct Selection {
    int current = -1;
    int top = 0;
    std::vector<int> selected; // with MultiSelect
  };
  std::optional<Selection> FSelectionBeforeDrag;
  void RestoreSelectionAfterDrag();
};

} // namespace qm
