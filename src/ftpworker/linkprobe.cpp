// What the links of a listing lead to. A listing names a link's target only as text
// ('current -> 12.4'), which says nothing of whether it is a directory, and no server here
// tells in a machine listing either (vsftpd offers none; pyftpdlib's MLSD calls a linked
// directory type=dir with no sign of the link). So the worker asks the server itself, once the
// listing is shown: CWD into the link and back, and SIZE where that is refused.
#include "dirtree/dirrecobj.h"
#include "ftpclient/errors.h"
#include "ftpclient/remoteclient.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/listingline.h"
#include "ftpworker/listingparser.h"
#include "platform/bitmap.h"
#include "platform/debug.h"

namespace qm {

void TFTPDirThread::NoteLink(std::string_view line, std::vector<std::string> &links) const {
  if (links.size() >= kMostLinkProbes)
    return;
  // Only a line that begins with 'l' is read a second time.
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos || line[first] != 'l')
    return;
  const ListingLine layout = ReadListingLine(line);
  if (layout.shape != LineShape::Unix || !layout.link || layout.nameEnd >= line.size())
    return;
  std::string name(line.substr(layout.nameBegin, layout.nameEnd - layout.nameBegin));
  if (IsEntryName(name, Separator()) && name.front() != '.')
    links.push_back(std::move(name));
}

TFTPDirThread::LinkTarget TFTPDirThread::ProbeLink(const std::string &name) {
  try {
    Client().ChangeDir(name);
  } catch (const EFTPReplyError &) {
    if (!Client().Connected())
      throw;
    try {
      Client().Size(name); // in binary mode, which the login sets
      return LinkTarget::File;
    } catch (const EFTPReplyError &refusal) {
      if (!Client().Connected())
        throw;
      // 550: dangling, or a target the server refuses; a server that knows no SIZE tells
      // nothing, and the link stays a plain file.
      constexpr int kFileUnavailable = 550;
      return refusal.Code() == kFileUnavailable ? LinkTarget::Unreadable : LinkTarget::File;
    }
  }
  ReturnToCurrentDir();
  return LinkTarget::Directory;
}

void MarkProbedLinks(TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails,
                     const std::vector<std::pair<std::string, TRemoteEntry::Target>> &found,
                     const ListingGlyphs &glyphs, char separator) {
  using Target = TRemoteEntry::Target;
  for (const auto &[name, target] : found) {
    if (target != Target::Directory && target != Target::Unreadable)
      continue;
    const int fileIndex = fileNames.IndexOf(name);
    int detailsIndex = -1;
    for (int i = 0; i < fileDetails.Count() && detailsIndex < 0; ++i) {
      const std::string &details = fileDetails.Strings(i);
      if (details.size() > name.size() && details.starts_with(name) && details[name.size()] == '\t')
        detailsIndex = i;
    }
    if (fileIndex < 0 || detailsIndex < 0)
      continue; // the listing named it otherwise: it stays as listed
    if (target == Target::Unreadable) {
      fileNames.SetObject(fileIndex, glyphs.BrokenLink);
      fileDetails.SetObject(detailsIndex, glyphs.BrokenLink);
      continue;
    }
    TBitmap *const glyph = glyphs.LinkedFolder;
    fileNames.Delete(fileIndex);
    // Behind the listed directories, in front of every file.
    fileNames.InsertObject(dirNames.Count(), separator + name, glyph);
    dirNames.Add(name);
    fileDetails.SetString(detailsIndex, separator + fileDetails.Strings(detailsIndex));
    fileDetails.SetObject(detailsIndex, glyph);
  }
}

void TFTPDirThread::MarkLinks(LinkProbe &probe,
                              const std::vector<std::pair<std::string, LinkTarget>> &found) const {
  // The glyphs outlive the worker.
  MarkProbedLinks(probe.DirNames, probe.FileNames, probe.FileDetails, found,
                  FView.load()->Glyphs().Listing, Separator());
}

void TFTPDirThread::ProbeLinks() {
  const std::unique_ptr<LinkProbe> probe = std::move(FLinkProbe);
  struct Done { // whatever ends the probe
    std::atomic<bool> &probing;
    ~Done() { probing = false; }
  } done{FProbingLinks};
  if (!probe || !FCurrentDir || probe->Dir != FCurrentDir || !Client().Connected())
    return;
  std::vector<std::pair<std::string, LinkTarget>> found;
  bool changed = false;
  try {
    for (const std::string &name : probe->Names) {
      // A request that waits goes first: the links left stay files.
      if (Terminated() || PendingCount() > 0)
        break;
      const LinkTarget target = ProbeLink(name);
      found.emplace_back(name, target);
      changed = changed || target != LinkTarget::File;
      if (!Client().Connected())
        break; // could not go back; reported
    }
  } catch (const std::exception &error) {
    // The listing as shown stands; the next request finds the session as the server left it.
    OutputDebugString("Link Probe Error:: " + std::string(error.what()));
  }
  if (!changed || Terminated() || probe->Dir != FCurrentDir)
    return;
  MarkLinks(*probe, found);
  std::set<std::string> linkedDirs;
  for (const auto &[name, target] : found)
    if (target == LinkTarget::Directory)
      linkedDirs.insert(name);
  // The user may have chosen a line while the links were probed: the same lines stay chosen.
  TViewSelection chosen;
  HandOver([&] {
    if (const TWorkerView *view = FView.load())
      chosen = view->Selection();
  });
  InBusySection([&] {
    PublishNameLists(probe->DirNames, probe->FileNames, probe->FileDetails, false,
                     std::move(linkedDirs));
  });
  HandOver([&] {
    if (TWorkerView *view = FView.load())
      view->Reselect(chosen, Separator());
  });
}

bool TFTPDirThread::IsLinkedDirectory(const TDirRecObj *node) const {
  return node && node->Parent() && node->Parent() == FLinkedIn.load() &&
         FLinkedDirs.contains(node->Name());
}

} // namespace qm
