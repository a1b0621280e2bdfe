/*
 * Turns menu actions, keys and double-clicks into transfers in the queue that the directory box
 * owns, and settles the questions those transfers raise. Each command collects its sources, queues
 * them and passes the new ids to Started, which ties them to one shared batch and adds them to the
 * list. Conflicts come back from the queue through a callback, wait in a deque, and are shown one
 * dialog at a time. An answer given for the rest is stored in the batch, where later conflicts
 * find it. Closing the window goes through MayClose, which can put the close off until the list
 * reports that it is idle.
 */
#include "transfercommands.h"

#include "boxaction.h"
#include "conflictdialog.h"
#include "transferlist.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"
#include "libbits/localpath.h"
#include "localbox/localfilebox.h"
#include "platform/strings.h"

#include <QAction>
#include <QCheckBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace ftpbrowse {

namespace {

// Runs a modal box and maps the button clicked to a choice. Whatever is neither Finish nor Cancel,
// Escape included, counts as KeepGoing, so leaving the box without a decision ends nothing.
TransferCommands::QuitChoice AskQuitInBox(QWidget *window, int underWay, bool &deletePartials) {
  QMessageBox box(QMessageBox::Question, "ftpbrowse",
                  QString("%1 transfer(s) are still under way. Quit anyway?").arg(underWay),
                  QMessageBox::NoButton, window);
  QPushButton *finish = box.addButton("&Finish them, then quit", QMessageBox::AcceptRole);
  QPushButton *cancel = box.addButton("&Cancel them and quit", QMessageBox::DestructiveRole);
  QPushButton *stay = box.addButton("&Keep going", QMessageBox::RejectRole);
  box.setDefaultButton(stay);
  box.setEscapeButton(stay);
  auto *remove = new QCheckBox("&Delete the partial files of cancelled downloads (a later "
                               "download of the same file resumes from them otherwise)");
  box.setCheckBox(remove);
  box.exec();
  // Set whichever button was clicked; MayClose reads it only for Cancel.
  deletePartials = remove->isChecked();
  if (box.clickedButton() == finish)
    return TransferCommands::QuitChoice::Finish;
  if (box.clickedButton() == cancel)
    return TransferCommands::QuitChoice::Cancel;
  return TransferCommands::QuitChoice::KeepGoing;
}

} // namespace

TransferCommands::TransferCommands(qm::TINetDirBx &dirBox, qm::TINetFileBx &fileBox,
                                   qm::TLclFileBx &localFiles, TransferList &list, QWidget &window)
    : Refuse([](const std::string &) {}), FDirBox(dirBox), FFileBox(fileBox),
      FLocalFiles(localFiles), FList(list), FWindow(window) {
  AskQuit = [this](int underWay, bool &deletePartials) {
    return AskQuitInBox(&FWindow, underWay, deletePartials);
  };
  FDownload = AddBoxAction(FFileBox, "Do&wnload", QKeySequence(Qt::CTRL | Qt::Key_D),
                           [this] { DownloadSelection(); });
  AddBoxAction(FDirBox, "Do&wnload", QKeySequence(Qt::CTRL | Qt::Key_D),
               [this] { DownloadSelectedDirectory(); });
  FUpload = AddBoxAction(FLocalFiles, "&Upload", QKeySequence(Qt::CTRL | Qt::Key_U),
                         [this] { UploadSelection(); });
  // Enter or a double-click on a file: that file, whatever else is selected (a directory
  // opens instead).
  FFileBox.OnDblClick = [this](qm::TObject *) {
    if (!FFileBox.GetFileName().empty() && !FFileBox.SelectedIsDir())
      Started({FDirBox.Download(FFileBox.GetFullFileName(), FLocalFiles.Directory())});
  };
  FDirBox.Transfers().OnConflict = [this](const qm::TTransferConflict &conflict) {
    Asked(conflict);
  };
  FList.OnIdle = [this] { TransferEnded(); };
}

// The callbacks capture this but sit in objects held only by reference, so they are cleared here;
// otherwise one that fires later would call into a destroyed object.
TransferCommands::~TransferCommands() {
  FFileBox.OnDblClick = nullptr;
  FDirBox.Transfers().OnConflict = nullptr;
  FList.OnIdle = nullptr;
}

void TransferCommands::AddMenu(QMenuBar &bar) {
  QMenu *menu = bar.addMenu("&Transfers");
  menu->addAction(FDownload);
  menu->addAction(FUpload);
  menu->addSeparator();
  connect(menu->addAction("C&lear finished"), &QAction::triggered, &FList,
          [this] { FList.ClearFinished(); });
  connect(menu->addAction("Cancel &all"), &QAction::triggered, &FList,
          [this] { FDirBox.Transfers().CancelAll(); });
}

void TransferCommands::DownloadSelection() {
  const std::unique_ptr<qm::TNetFileDrag> selection(FFileBox.GetDragObject());
  if (!selection)
    return Refuse("Select a file or directory to download first");
  Download(*selection);
}

void TransferCommands::DownloadSelectedDirectory() {
  const std::unique_ptr<qm::TNetFileDrag> selection(FDirBox.GetDragObject());
  if (!selection)
    return Refuse("Select a directory to download first");
  Download(*selection);
}

// A drag has one of three shapes: a directory, a list of files, or a single file when there is no
// list. The local folder is read once, so all sources of the command go to the same place.
void TransferCommands::Download(const qm::TNetFileDrag &drag) {
  const std::string folder = FLocalFiles.Directory();
  std::vector<std::string> sources;
  if (drag.IsDirectory()) {
    sources.push_back(drag.DirPath());
  } else if (const qm::TStringList *files = drag.FileList()) {
    for (int i = 0; i < files->Count(); ++i)
      sources.push_back(files->Strings(i));
  } else {
    sources.push_back(drag.FullNetFileName());
  }
  std::vector<int> ids;
  for (const std::string &source : sources)
    ids.push_back(FDirBox.Download(source, folder));
  Started(ids);
}

void TransferCommands::UploadSelection() {
  std::vector<std::string> paths;
  // With rows 2 and 5 selected in a multi-select box, SelCount() is 2 and both are taken. With one
  // or none selected, a row counts only if it is both current and selected.
  for (int i = 0; i < FLocalFiles.Count(); ++i) {
    // Without several selected, the current entry is the selection.
    const bool chosen = FLocalFiles.MultiSelect() && FLocalFiles.SelCount() > 1
                            ? FLocalFiles.Selected(i)
                            : i == FLocalFiles.ItemIndex() && FLocalFiles.Selected(i);
    std::string name = FLocalFiles.Strings(i);
    // "/pub" becomes "pub" and "/.." becomes "..", so the check below also catches the marked
    // parent entry.
    if (!name.empty() && name.front() == qm::kLocalSeparator)
      name.erase(0, 1); // a directory's mark
    if (chosen && !name.empty() && name != "." && name != "..")
      paths.push_back(qm::ConcatToFullFileName(FLocalFiles.Directory(), name));
  }
  if (paths.empty())
    return Refuse("Select a local file or directory to upload first");
  Upload(paths);
}

void TransferCommands::Upload(const std::vector<std::string> &localPaths) {
  const qm::TDirRecObj *current = FDirBox.CurrentDir();
  if (!current)
    return Refuse("Connect to a server first: uploads go to its current directory");
  std::vector<int> ids;
  for (const std::string &path : localPaths)
    ids.push_back(FDirBox.Upload(path, current->Path()));
  Started(ids);
}

// The ids share one Batch object, so an answer written through any of them is seen by all. A later
// command gets a fresh batch and asks again.
void TransferCommands::Started(const std::vector<int> &ids) {
  auto batch = std::make_shared<Batch>();
  for (const int id : ids) {
    FBatchOf[id] = batch;
    FList.Add(id);
  }
}

void TransferCommands::Asked(const qm::TTransferConflict &conflict) {
  const auto batch = FBatchOf.find(conflict.Id);
  if (batch != FBatchOf.end() && batch->second->ForAll)
    return FDirBox.Transfers().Answer(conflict.Id, *batch->second->ForAll);
  FQuestions.push_back(conflict);
  AskNext();
}

void TransferCommands::AskNext() {
  // A transfer cancelled while its question waited asks nothing any more.
  while (!FQuestions.empty() &&
         FDirBox.Transfers().Info(FQuestions.front().Id).State != qm::TTransferState::Running)
    FQuestions.pop_front();
  // One dialog at a time: while one is open the question stays queued, and Answered calls back
  // here for the next.
  if (FDialog || FQuestions.empty())
    return;
  const qm::TTransferConflict conflict = FQuestions.front();
  FQuestions.pop_front();
  FDialog = new ConflictDialog(conflict, &FWindow);
  FDialog->setAttribute(Qt::WA_DeleteOnClose);
  // Window-modal and without a loop of its own: the transfers' events go on meanwhile.
  FDialog->setWindowModality(Qt::WindowModal);
  connect(FDialog, &QDialog::finished, this, [this, conflict] {
    const qm::TConflictChoice choice = FDialog->Chosen();
    const bool forAll = FDialog->ForAll();
    // Cleared before Answered runs, because that ends in AskNext, which would return early while
    // the pointer is still set. The choices are read first for the same reason.
    FDialog = nullptr;
    Answered(conflict, choice, forAll);
  });
  FDialog->open();
}

void TransferCommands::Answered(const qm::TTransferConflict &conflict, qm::TConflictChoice choice,
                                bool forAll) {
  FDirBox.Transfers().Answer(conflict.Id, choice);
  const auto batch = FBatchOf.find(conflict.Id);
  if (forAll && batch != FBatchOf.end()) {
    // Example: files 4, 5 and 6 form one batch, 4 is being asked about and 5 is waiting. Skip for
    // the rest answers 4, then 5 in the loop below; if 6 conflicts later, Asked finds the stored
    // choice and opens no dialog.
    batch->second->ForAll = choice;
    // Questions of the same command that came meanwhile have their answer.
    for (auto waiting = FQuestions.begin(); waiting != FQuestions.end();) {
      const auto other = FBatchOf.find(waiting->Id);
      if (other != FBatchOf.end() && other->second == batch->second) {
        FDirBox.Transfers().Answer(waiting->Id, choice);
        waiting = FQuestions.erase(waiting);
      } else {
        ++waiting;
      }
    }
  }
  AskNext();
}

int TransferCommands::UnderWay() const {
  int count = 0;
  for (const qm::TTransferInfo &info : FDirBox.Transfers().Transfers())
    count += info.State == qm::TTransferState::Waiting || info.State == qm::TTransferState::Running;
  return count;
}

bool TransferCommands::MayClose() {
  const int underWay = UnderWay();
  if (underWay == 0)
    return true;
  bool deletePartials = false;
  switch (AskQuit(underWay, deletePartials)) {
  case QuitChoice::KeepGoing:
    // Also withdraws an earlier decision to quit once the transfers end.
    FCloseWhenIdle = false;
    return false;
  case QuitChoice::Cancel:
    // The argument is inverted: an unticked box passes true, which keeps the partial files.
    FDirBox.Transfers().CancelAll(!deletePartials);
    break;
  case QuitChoice::Finish:
    break;
  }
  FCloseWhenIdle = true;
  Refuse("Quitting once the transfers have ended...");
  return false;
}

void TransferCommands::TransferEnded() {
  // Counted afresh, so transfers started after the user chose to quit are waited for too.
  if (FCloseWhenIdle && UnderWay() == 0) {
    // Reset before closing, so that a later idle report does not close the window a second time.
    FCloseWhenIdle = false;
    FWindow.close();
  }
}

} // namespace ftpbrowse
