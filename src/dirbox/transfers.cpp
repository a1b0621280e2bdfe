#include "dirbox/netdirbox.h"
#include "transfer/transferqueue.h"

namespace qm {

TTransferQueue &TINetDirBx::Transfers() {
  if (!FTransfers)
    FTransfers = std::make_unique<TTransferQueue>();
  return *FTransfers;
}

int TINetDirBx::Transfer(TTransferDirection direction, const std::string &source,
                         const std::string &target, bool overwrite) {
  TTransferRequest request{direction, FServer, FTLS, source, target, overwrite, FProtocol, FSSH};
  return Transfers().Add(request);
}

int TINetDirBx::Download(const std::string &serverPath, const std::string &localFolder,
                         bool overwrite) {
  return Transfer(TTransferDirection::Download, serverPath, localFolder, overwrite);
}

int TINetDirBx::Upload(const std::string &localPath, const std::string &serverFolder,
                       bool overwrite) {
  return Transfer(TTransferDirection::Upload, localPath, serverFolder, overwrite);
}

} // namespace qm
