// The listing of the working directory: one LIST, split into the directory names, the file
// names with glyphs and the details lines that the boxes show.
#include "dirtree/dirrecobj.h"
#include "ftpclient/remoteclient.h"
#include "ftpworker/directoryentries.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/listingparser.h"
#include "platform/freedmemory.h"
#include "platform/thread.h"

#include <ctime>
#include <future>

namespace qm {

namespace {

constexpr char kListingErrorPrefix[] = "FTP Error:: ";
// Parsed in place of a listing that failed: its name '.' is not shown, so the error text
// stands alone in the lists.
constexpr char kFailedListingLine[] = "drw-rw-rw-   1 FTP FAIL FTP FAIL       0 May 27  1998 .";

} // namespace

void TFTPDirThread::ReadFtpDirectoryNames() {
  if (!FFTP.load() || !FView.load())
    return;
  InBusySection([&] {
    TStringList dirNames, fileNames, fileDetails;
    std::vector<std::string> links;
    std::set<std::string> linkedDirs;
    const bool listed = FillNameLists(dirNames, fileNames, fileDetails, links, linkedDirs);
    FLinkProbe.reset();
    if (listed && !links.empty() && FCurrentDir) {
      // Probed once the listing is shown, from copies: the published lists belong to the
      // user-interface thread from then on.
      FLinkProbe = std::make_unique<LinkProbe>();
      FLinkProbe->Dir = FCurrentDir;
      FLinkProbe->Names = std::move(links);
      FLinkProbe->DirNames.Assign(dirNames);
      FLinkProbe->FileNames.Assign(fileNames);
      FLinkProbe->FileDetails.Assign(fileDetails);
    }
    FProbingLinks = FLinkProbe != nullptr;
    PublishNameLists(dirNames, fileNames, fileDetails, !listed, std::move(linkedDirs));
  });
}

std::string TFTPDirThread::ExtractShortNetFileName(const std::string &line) {
  return ExtractListingName(line, FUnixStructure).Name;
}

bool TFTPDirThread::FillNameLists(TStringList &dirNames, TStringList &fileNames,
                                  TStringList &fileDetails, std::vector<std::string> &links,
                                  std::set<std::string> &linkedDirs) {
  const StepScope step(*this, TFTPFailureStep::Listing);
  // The view made its glyphs before its worker and frees them after it.
  const ListingGlyphs glyphs = FView.load()->Glyphs().Listing;
  try {
    ListingSplitter splitter(Separator(), glyphs, FUnixStructure, dirNames, fileNames, fileDetails);
    const std::int64_t now = std::time(nullptr);
    if (!Client().ListEntries([&](const TRemoteEntry &entry) { splitter.Add(entry, now); }))
      Client().List(
          [&](std::string_view line) {
            splitter.Add(line);
            NoteLink(line, links);
          },
          "", true);
    splitter.Finish();
    linkedDirs = splitter.LinkedDirectories();
    // Shown as it came, and the host told that it is not the whole directory.
    if (const std::string &reply = Client().LastListingReply(); ListingCutShort(reply))
      RunRecordFailure("Listing Incomplete:: the server sent only part of the listing of " +
                       (FCurrentDir ? FCurrentDir->Path() : std::string("the directory")) + " (" +
                       reply + ")");
    return true;
  } catch (const std::exception &error) {
    // The entries received before the failure go.
    for (TStringList *list : {&dirNames, &fileNames, &fileDetails})
      list->Clear();
    links.clear();
    linkedDirs.clear();
    dirNames.Add(kListingErrorPrefix + std::string(error.what()));
    FillListingNames({kFailedListingLine}, Separator(), glyphs, FUnixStructure, dirNames, fileNames,
                     fileDetails);
    RunRecordFailure(error.what(),
                     FailureOf(error)); // the host learns it too, not only the box's line
    return false;
  }
}

void TFTPDirThread::PublishNameLists(TStringList &dirNames, TStringList &fileNames,
                                     TStringList &fileDetails, bool listingFailed,
                                     std::set<std::string> linkedDirs) {
  // On the user-interface thread, which reads the member lists at any time: it sees either
  // the last listing or this one, never one half-filled.
  // The lists are swapped, not copied, so the hand-over costs nothing per entry; the member
  // objects stay, as the boxes may hold pointers to them. The directory names keep the
  // server's order whatever a host set; the file lists keep the sorting a host chose.
  // What the boxes would do with the lists on the user-interface thread is done here: the
  // file box's order, and the nodes for the subdirectories, which the box's rebuild then finds.
  // The two orders of a long listing side by side, so that the hand-over waits for one.
  auto details = std::async(LaunchFor(std::size_t(fileDetails.Count())),
                            [&fileDetails] { return CollatedOrder(fileDetails); });
  std::vector<std::uint32_t> namesOrder = CollatedOrder(fileNames);
  std::vector<std::uint32_t> detailsOrder = details.get();
  // The sorts' scratch, freed on their threads, goes back before the boxes make their items.
  ReturnFreedMemory(std::size_t(fileDetails.Count()));
  TDirRecObj *const listed = FCurrentDir;
  TDirRecObj::NewChildren subdirectories;
  if (listed)
    subdirectories = listed->PrepareChildren(dirNames, listingFailed ? 1 : 0);
  HandOver([&] {
    const std::pair<std::unique_ptr<TStringList> *, TStringList *> lists[] = {
        {&FDirNames, &dirNames}, {&FFileNames, &fileNames}, {&FFileDetails, &fileDetails}};
    for (const auto &[member, filled] : lists) {
      if (!*member)
        *member = std::make_unique<TStringList>();
      if (member == &FDirNames)
        filled->SetSorted(false);
      else if ((*member)->Sorted())
        filled->SetSorted(true); // sorts what the listing gave; ShownOrder no longer fits it
      (*member)->Swap(*filled);
    }
    FFileNamesOrder.swap(namesOrder);
    FFileDetailsOrder.swap(detailsOrder);
    ++FPublication;
    FListingFailed = listingFailed;
    FLinkedDirs.swap(linkedDirs);
    FLinkedIn = listed;
    if (listed) {
      listed->AdoptChildren(std::move(subdirectories));
      FMergedNames = FDirNames->Count();
      FMergedInto = listed;
    }
  });
}

bool TFTPDirThread::SubdirectoriesMerged(const TDirRecObj *node, const TStringList *names) const {
  return node && node == FMergedInto.load() && names == FDirNames.get() &&
         names->Count() == FMergedNames.load();
}

const std::vector<std::uint32_t> *TFTPDirThread::ShownOrder(const TStringList *list) const {
  const std::vector<std::uint32_t> *order = nullptr;
  if (list && list == FFileNames.get())
    order = &FFileNamesOrder;
  else if (list && list == FFileDetails.get())
    order = &FFileDetailsOrder;
  // A list sorted by a host is in that order already.
  if (!order || list->Sorted() || order->size() != std::size_t(list->Count()))
    return nullptr;
  return order;
}

} // namespace qm
