// Drags out of the directory box: the directory of the line the user took.
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfiledrag.h"
#include "ftpworker/dirthread.h"

namespace qm {

std::string TINetDirBx::DraggedDirectory() const {
  const int index = ItemIndex();
  if (index < 0 || index >= Count())
    return FCurrentDir->Path();
  if (const auto *node = dynamic_cast<const TDirRecObj *>(Objects(index)))
    return node->Path();
  // The root line stands for the start directory; the other lines without a node (a failed
  // listing's error, no connection) name no directory.
  const TDirRecObj *start = index == 0 && HasWorker() ? FFTPThread->RootDir() : nullptr;
  return start ? start->Path() : std::string();
}

TNetFileDrag *TINetDirBx::GetDragObject() {
  if (!FCurrentDir)
    return nullptr;
  const std::string path = DraggedDirectory();
  if (path.empty())
    return nullptr;
  auto *drag = new TNetFileDrag;
  drag->SetDirectory(path); // the path, not the node: the tree may go while the drag is on
  drag->SetServer(GetUser(), GetHost(), DragScheme());
  return drag;
}

TNetFileDrag::Scheme TINetDirBx::DragScheme() const {
  if (FProtocol == TRemoteProtocol::SFTP)
    return TNetFileDrag::Scheme::SFTP;
  return FTLS.Mode == TFTPTLSMode::Implicit ? TNetFileDrag::Scheme::FTPS
                                            : TNetFileDrag::Scheme::FTP;
}

} // namespace qm
