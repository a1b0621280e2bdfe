#include "filebox/netfilebox.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/edit.h"
#include "platform/timeslice.h"
#include "platform/updatebracket.h"

#include <algorithm>

namespace qm {

namespace {

constexpr int kInitialWidth = 145;
constexpr int kGapAfterFolderGlyph = 5;
constexpr char kNoDirectoryBox[] = "No FTP Directory List Connection";
constexpr char kNoFiles[] = "- No Files -";
constexpr char kEnter = '\r';

} // namespace

TINetFileBx::TINetFileBx(TComponent *owner) : TCustomListBox(owner) {
  SetWidth(kInitialWidth);
  SetMultiSelect(false);
  SetSorted(true);
  SetTypeAhead(true); // directories by their names, without the separator in front
  ResetItemHeight();
  MakeHeader();
}

TINetFileBx::~TINetFileBx() {
  DestroyingControl();
}

void TINetFileBx::SetNetDirList(TINetDirBx *dirBox) {
  if (dirBox)
    FNetDirectoryList = dirBox;
  if (FNetDirectoryList && FNetDirectoryList->NetFileList() != this) {
    FNetDirectoryList->SetNetFileList(this);
    FreeNotification(FNetDirectoryList);
  }
  ReadFileNames();
}

void TINetFileBx::SetFileEdit(TEdit *edit) {
  FFileEdit = edit;
  if (!FFileEdit)
    return;
  FreeNotification(FFileEdit);
  FFileEdit->SetText(EditText());
  FNameInFileEdit = GetFileName();
}

void TINetFileBx::Notification(TComponent *component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FFileEdit)
    FFileEdit = nullptr;
  if (component == FInPlaceEdit)
    FInPlaceEdit = nullptr;
  if (component == FNetDirectoryList)
    FNetDirectoryList = nullptr;
  if (component == FGlyphSource)
    DropGlyphs();
}

void TINetFileBx::DropGlyphs() {
  FGlyphSource = nullptr;
  FFolderBMP = nullptr;
  ReadFileNames(); // without the box's glyphs: the no-connection line, or another box's lines
}

void TINetFileBx::SetMask(const std::string &mask) {
  if (mask == FMask)
    return;
  FMask = mask;
  ReadFileNames();
}

void TINetFileBx::SetLongFormFiles(bool details) {
  FFileDetails = details;
  ReadFileNames();
}

std::string TINetFileBx::ExtractShortFileName(const std::string &itemText) const {
  if (!FFileDetails)
    return itemText;
  const std::size_t tab = itemText.find('\t');
  if (tab == std::string::npos)
    return std::string();
  std::string name = itemText.substr(0, tab);
  std::replace(name.begin(), name.end(), kTabInDetailsName, '\t');
  return name;
}

const TStringList *TINetFileBx::SourceList() const {
  return FFileDetails ? FNetDirectoryList->ExtendedFileList()
                      : FNetDirectoryList->ListOfCurrentFilesInDir();
}

void TINetFileBx::ReadFileNames() {
  TUpdateBracket bracket(*this);
  std::unique_ptr<Reread> staged = std::move(FStaged); // this reread takes it, or nobody
  Clear();
  FTabs.assign(kLeastTabs, 0);
  if (!FNetDirectoryList) {
    // Nothing left refers to a directory box's glyphs.
    FGlyphSource = nullptr;
    FFolderBMP = nullptr;
    AddObject(kNoDirectoryBox, nullptr);
    return;
  }
  FSeparator = FNetDirectoryList->DirectorySeparator();
  SetSortFirst(FSeparator); // directories first, whatever the file names begin with
  const TDirRecObj *current = FNetDirectoryList->CurrentDir();
  const std::string dirPath = current ? current->Path() : std::string();
  // A name typed for an entry of another directory would rename in this one.
  if (dirPath != FDirPath)
    CancelRename();
  FDirPath = dirPath;
  FFailedListingLine = FailedListingLine();
  FGlyphSource = FNetDirectoryList;
  FFolderBMP = FNetDirectoryList->ClosedFolderBMP.get();
  if (FFolderBMP)
    TabEntry(1) = FFolderBMP->Width() + kGapAfterFolderGlyph;
  ResetItemHeight();
  if (staged && !Fits(*staged))
    staged.reset(); // its threads end before others start
  std::unique_ptr<Reread> reread = staged ? std::move(staged) : NewReread();
  if (reread) {
    ContinueReread(*reread, std::nullopt);
    FTabs.resize(std::max(FTabs.size(), reread->tabs.size()), 0);
    std::copy(reread->tabs.begin() + 1, reread->tabs.end(), FTabs.begin() + 1);
    TakeItems(reread->items);
    ApplySort();
  }
  if (Count() == 0)
    AddObject(kNoFiles, nullptr);
  FollowRenamedEntry();
  // Nothing is selected in what was read: the next click on any line is a change, and the
  // file edit no longer names an entry of what the box showed before (a text the user typed
  // there meanwhile stays).
  FLastIndex = -1;
  FSelectionBeforeDrag.reset();
  if (FFileEdit && !FNameInFileEdit.empty() && FFileEdit->Text() == FNameInFileEdit)
    FFileEdit->SetText(FMask);
  FNameInFileEdit.clear();
}

bool TINetFileBx::StageFileNames(std::chrono::steady_clock::time_point deadline) {
  if (!FNetDirectoryList)
    return true;
  if (!FStaged || !Fits(*FStaged)) {
    FStaged.reset(); // its threads end before others start
    FStaged = NewReread();
  }
  return !FStaged || ContinueReread(*FStaged, deadline);
}

std::unique_ptr<TINetFileBx::Reread> TINetFileBx::NewReread() {
  const TStringList *source = SourceList();
  if (!source) // a directory box without a worker
    return nullptr;
  auto reread = std::make_unique<Reread>();
  reread->source = source;
  reread->texts = source->SharedItems();
  reread->details = FFileDetails;
  reread->mask = FMask;
  reread->font = Canvas()->Font();
  reread->publication = FNetDirectoryList->FTPThread()->Publication();
  reread->items = Items(FSeparator);
  reread->items.Reserve(source->Count());
  reread->items.Hold(reread->texts);
  if (reread->details)
    StartColumnWidths(*reread);
  return reread;
}

bool TINetFileBx::Fits(const Reread &reread) {
  const TStringList *source = SourceList();
  // The same items: a list that changed since has copied its items, or taken others.
  return source && reread.source == source && reread.texts == source->SharedItems() &&
         reread.details == FFileDetails && reread.mask == FMask &&
         reread.font == Canvas()->Font() &&
         reread.publication == FNetDirectoryList->FTPThread()->Publication();
}

bool TINetFileBx::ContinueReread(Reread &reread,
                                 std::optional<std::chrono::steady_clock::time_point> deadline) {
  const TTimeSlice slice(deadline);
  const std::vector<TStringList::Item> &source = *reread.texts;
  // Taken in the order shown where the worker knows it, so that nothing waits to be sorted.
  const std::vector<std::uint32_t> *order =
      FNetDirectoryList->FTPThread()->ShownOrder(reread.source);
  const bool filtered = MaskApplies();
  const int count = int(source.size());
  // The worker's order sorts the whole texts, so the directories (texts that begin with the
  // separator) stand in one block of it: the box takes that block first, as it shows them, and
  // then the rest in order. Without the order the box sorts what it took.
  const auto [dirBegin, dirEnd] =
      order ? DirectoryBlock(*order, source) : std::pair<std::size_t, std::size_t>(0, 0);
  const std::size_t dirCount = dirEnd - dirBegin;
  for (int taken = 0; reread.next < count; ++reread.next, ++taken) {
    if (slice.Over(taken))
      return false;
    std::size_t position = std::size_t(reread.next);
    if (position < dirCount)
      position += dirBegin;
    else if (position < dirEnd)
      position -= dirCount;
    const std::size_t i = order ? (*order)[position] : position;
    const TStringList::Item &entry = source[i];
    // Every line widens the columns, also those the mask hides.
    if (reread.details && reread.widths.empty())
      WidenTabs(reread.tabs, entry.text);
    if (!filtered || MatchMask(ExtractShortFileName(entry.text)))
      reread.items.AddShared(entry.text, entry.object);
  }
  return TakeColumnWidths(reread, deadline);
}

std::pair<std::size_t, std::size_t>
TINetFileBx::DirectoryBlock(const std::vector<std::uint32_t> &order,
                            const std::vector<TStringList::Item> &source) const {
  // The first byte as the collation compares it: ASCII letters without regard to case.
  const auto folded = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
  };
  const auto separator = folded(FSeparator);
  const auto firstOf = [&](std::uint32_t index) {
    const std::string &text = source[index].text;
    return text.empty() ? -1 : int(folded(text[0]));
  };
  const auto begin = std::partition_point(order.begin(), order.end(), [&](std::uint32_t index) {
    return firstOf(index) < int(separator);
  });
  const auto end = std::partition_point(
      begin, order.end(), [&](std::uint32_t index) { return firstOf(index) == int(separator); });
  return {std::size_t(begin - order.begin()), std::size_t(end - order.begin())};
}

std::string TINetFileBx::FailedListingLine() const {
  const TFTPDirThread *worker = FNetDirectoryList->FTPThread();
  const TStringList *dirNames = worker ? worker->DirNames() : nullptr;
  if (!worker || !worker->ListingFailed() || !dirNames || dirNames->Count() == 0)
    return std::string();
  return FSeparator + dirNames->Strings(0); // the worker lists its error as a directory
}

// Selection

std::string TINetFileBx::GetFileName() const {
  const int index = ItemIndex();
  // A placeholder line names nothing: it is never renamed, dragged or deleted.
  if (index < 0 || Count() == 0 || !Selected(index) || !IsEntry(index))
    return std::string();
  return ExtractShortFileName(Strings(index));
}

std::string TINetFileBx::GetFullFileName() const {
  return FullPathOf(GetFileName());
}

std::vector<std::string> TINetFileBx::SelectedFileNames() const {
  if (!MultiSelect()) {
    const std::string name = GetFileName();
    return name.empty() ? std::vector<std::string>() : std::vector<std::string>{name};
  }
  std::vector<std::string> names;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i) && IsEntry(i))
      if (std::string name = ExtractShortFileName(Strings(i)); !name.empty())
        names.push_back(std::move(name));
  return names;
}

std::string TINetFileBx::FullPathOf(const std::string &name) const {
  if (name.empty())
    return name;
  std::string result = name[0] == FSeparator ? FDirPath + name : FDirPath + FSeparator + name;
  // At the root the path is the separator alone: one separator in front, not two.
  if (result.size() > 1 && result[0] == result[1])
    result.erase(0, 1);
  return result;
}

std::string TINetFileBx::ItemAccessibleName(int index) const {
  const std::string name = ExtractShortFileName(Strings(index));
  return name.empty() ? Strings(index) : name; // a placeholder line as it reads
}

std::string TINetFileBx::ItemAccessibleDescription(int index) const {
  if (!FFileDetails)
    return std::string();
  // The fields after the name, without the blanks the listing's columns pad them with.
  std::string description;
  const std::string &line = Strings(index);
  for (std::size_t begin = line.find('\t'); begin != std::string::npos;) {
    const std::size_t end = line.find('\t', begin + 1);
    std::string field = line.substr(begin + 1, end == std::string::npos ? end : end - begin - 1);
    field.erase(0, field.find_first_not_of(' '));
    field.erase(field.find_last_not_of(' ') + 1);
    if (!field.empty())
      description += (description.empty() ? "" : ", ") + field;
    begin = end;
  }
  return description;
}

bool TINetFileBx::SelectedIsDir() const {
  const std::string name = GetFileName();
  return !name.empty() && name[0] == FSeparator;
}

std::string TINetFileBx::EditText() const {
  const std::string name = GetFileName();
  return name.empty() ? FMask : name;
}

void TINetFileBx::Change() {
  FLastIndex = ItemIndex();
  if (FFileEdit) {
    FFileEdit->SetText(EditText());
    FFileEdit->SelectAll();
    FNameInFileEdit = GetFileName();
  }
  if (OnChange)
    OnChange(this);
}

void TINetFileBx::Click() {
  TCustomListBox::Click();
  if (ItemIndex() != FLastIndex)
    Change();
}

void TINetFileBx::KeyPress(char &key) {
  TCustomListBox::KeyPress(key);
  if (key != kEnter)
    return;
  key = 0;
  DblClick();
}

void TINetFileBx::DblClick() {
  if (FNetDirectoryList && SelectedIsDir()) {
    FNetDirectoryList->SetDirectory(GetFullFileName());
    return; // the directory opens instead of OnDblClick
  }
  TCustomListBox::DblClick();
}

} // namespace qm
