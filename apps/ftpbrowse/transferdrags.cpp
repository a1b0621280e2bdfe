// Drags between the boxes become transfers: from the FTP file box to the local box a download
// into the local directory, from the local box to the FTP file box an upload into the server's
// current directory.
#include "browserwindow.h"
#include "localfiledrag.h"
#include "transfercommands.h"
#include "transferlist.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"
#include "localbox/localfilebox.h"
#include "platform/strings.h"

#include <QCloseEvent>
#include <QMimeData>
#include <QUrl>

namespace ftpbrowse {

void LocalFileDrag::AddMimeData(QMimeData &data) const {
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(FPath))});
}

void BrowserWindow::LinkTransfers() {
  FTransferCommands =
      std::make_unique<TransferCommands>(*FDirBox, *FFileBox, *FLocalFiles, *FTransfers, *this);
  FTransferCommands->Refuse = [this](const std::string &text) { SetStatus(text); };
  // Server files and directories leave the FTP boxes with the mouse.
  FFileBox->SetDragMode(qm::TDragMode::dmAutomatic);
  FFileBox->OnStartDrag = [this](qm::TObject *, qm::TDragObject *&object) {
    object = FFileBox->GetDragObject();
  };
  FDirBox->SetDragMode(qm::TDragMode::dmAutomatic);
  FDirBox->OnStartDrag = [this](qm::TObject *, qm::TDragObject *&object) {
    object = FDirBox->GetDragObject();
  };
  FLocalFiles->OnDragOver = [](qm::TObject *, qm::TObject *source, int, int, qm::TDragState,
                               bool &accept) {
    accept = dynamic_cast<qm::TNetFileDrag *>(source) != nullptr;
  };
  FLocalFiles->OnDragDrop = [this](qm::TObject *, qm::TObject *source, int, int) {
    if (auto *drag = dynamic_cast<qm::TNetFileDrag *>(source))
      DownloadDropped(*drag);
  };
  FLocalFiles->SetDragMode(qm::TDragMode::dmAutomatic);
  FLocalFiles->OnStartDrag = [this](qm::TObject *, qm::TDragObject *&object) {
    const std::string path = FLocalFiles->FileName();
    if (!path.empty())
      object = new LocalFileDrag(path);
  };
  FFileBox->OnDragOver = [this](qm::TObject *, qm::TObject *source, int, int, qm::TDragState,
                                bool &accept) {
    accept = dynamic_cast<LocalFileDrag *>(source) != nullptr && FDirBox->CurrentDir();
  };
  FFileBox->OnDragDrop = [this](qm::TObject *, qm::TObject *source, int, int) {
    if (auto *drag = dynamic_cast<LocalFileDrag *>(source))
      UploadDropped(*drag);
  };
  // What arrived shows in the box it went to.
  FTransfers->OnFinished = [this](const qm::TTransferInfo &info) {
    const bool download = info.Request.Direction == qm::TTransferDirection::Download;
    const std::string &source = info.Request.Source;
    // Server paths and local paths both end in the name after the last separator here.
    const std::string name = source.substr(source.find_last_of('/') + 1);
    // By name and target: a drag of one file and one of a selection give its path alike only
    // up to the name.
    const std::string what =
        std::string(download ? "download " : "upload ") + name + " > " + info.Request.TargetFolder;
    if (info.State == qm::TTransferState::Failed) {
      SetStatus("Transfer failed: the " + std::string(download ? "download" : "upload") + " of " +
                    name + " did not finish; Retry in the transfer list tries once more",
                info.FailureText);
      FFailedTransfer = what;
    } else if (info.State == qm::TTransferState::Done && FFailedTransfer == what) {
      // Its failure was the last word on it; now it is outdated.
      SetStatus(name + (download ? " was downloaded" : " was uploaded") + " on a later try");
      FFailedTransfer.clear();
    }
    if (info.Request.Direction == qm::TTransferDirection::Download)
      FLocalFiles->ReadFileNames();
    else if (info.State == qm::TTransferState::Done)
      FDirBox->LaunchBuildList();
  };
}

void BrowserWindow::DownloadDropped(const qm::TNetFileDrag &drag) {
  FTransferCommands->Download(drag);
}

void BrowserWindow::UploadDropped(const LocalFileDrag &drag) {
  FTransferCommands->Upload({drag.Path()});
}

void BrowserWindow::closeEvent(QCloseEvent *event) {
  if (FTransferCommands->MayClose())
    event->accept();
  else
    event->ignore();
}

} // namespace ftpbrowse
