#include "dirbox/netdirbox.h"
#include "transfer/transferqueue.h"

namespace qm {

TTransferQueue &TINetDirBx::Transfers() {
  if (!FTransfers)
    FTransfers = std::make_unique<TTransferQueue>();
  return *FTransfers;
}

int TINetDirBx::Download(const std::string &serverPath, const std::string &localFolder,
                         bool overwrite) {
  return Transfers().Download(FServer, serverPath, localFolder, overwrite, FTLS);
}

int TINetDirBx::Upload(const std::string &localPath, const std::string &serverFolder,
                       bool overwrite) {
  return Transfers().Upload(FServer, localPath, serverFolder, overwrite, FTLS);
}

} // namespace qm
