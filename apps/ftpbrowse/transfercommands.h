#pragma once

#include "transfer/transfertypes.h"

#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenuBar;
class QWidget;

namespace qm {
class TINetDirBx;
class TINetFileBx;
class TLclFileBx;
class TNetFileDrag;
} // namespace qm

namespace ftpbrowse {

class ConflictDialog;
class TransferList;

// Transfers without a drag, in the boxes' context menus, the Transfers menu and on keys:
// Download (Ctrl+D) copies the FTP file box's selection, or the directory box's selected
// directory, into the local pane's directory, and Enter or a double-click on a file of the FTP
// file box copies that file; Upload (Ctrl+U) copies the local box's selection into the server's
// current directory. A file whose target exists is asked about (ConflictDialog), one question
// at a time, with "for the rest" for the other files of the same command. Closing the window
// while transfers run asks first: wait for them, cancel them (keeping partial downloads for a
// later resume unless the user deletes them), or stay.
class TransferCommands : public QObject {
public:
  TransferCommands(qm::TINetDirBx &dirBox, qm::TINetFileBx &fileBox, qm::TLclFileBx &localFiles,
                   TransferList &list, QWidget &window);
  ~TransferCommands() override;

  void DownloadSelection();
  void DownloadSelectedDirectory();
  void UploadSelection();
  // The files a drag carries, as one command.
  void Download(const qm::TNetFileDrag &drag);
  void Upload(const std::vector<std::string> &localPaths);

  // Whether the window may close now. False when the user keeps going, and when the user
  // chose to wait for the transfers or to cancel them: the window then closes itself once
  // nothing is under way.
  bool MayClose();
  // The quit question, with how many transfers are under way; deletePartials is set when
  // cancelled downloads are to lose their partial files. Replaceable for tests.
  enum class QuitChoice { Finish, Cancel, KeepGoing };
  std::function<QuitChoice(int underWay, bool &deletePartials)> AskQuit;

  // The Transfers menu: Download, Upload, Clear finished, Cancel all.
  void AddMenu(QMenuBar &bar);
  QAction *DownloadAction() const { return FDownload; }
  QAction *UploadAction() const { return FUpload; }
  // The open question about an existing target; nil when none.
  ConflictDialog *OpenQuestion() const { return FDialog; }
  // Tells the user why a command did nothing.
  std::function<void(const std::string &text)> Refuse;

private:
  // The transfers one command started: an answer "for the rest" holds for all of them.
  struct Batch {
    std::optional<qm::TConflictChoice> ForAll;
  };
  void Started(const std::vector<int> &ids);
  void Asked(const qm::TTransferConflict &conflict);
  void AskNext();
  void Answered(const qm::TTransferConflict &conflict, qm::TConflictChoice choice, bool forAll);
  int UnderWay() const;
  void TransferEnded();

  qm::TINetDirBx &FDirBox;
  qm::TINetFileBx &FFileBox;
  qm::TLclFileBx &FLocalFiles;
  TransferList &FList;
  QWidget &FWindow;
  QAction *FDownload = nullptr;
  QAction *FUpload = nullptr;
  std::map<int, std::shared_ptr<Batch>> FBatchOf; // transfer id -> its command's batch
  std::deque<qm::TTransferConflict> FQuestions;   // waiting for the dialog, oldest first
  ConflictDialog *FDialog = nullptr;
  bool FCloseWhenIdle = false;
};

} // namespace ftpbrowse
