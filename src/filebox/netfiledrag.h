#pragma once

#include "platform/dragobject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TStringList;

// What a drag out of the FTP boxes carries: one directory, one file or several files, as full
// server paths. It keeps the directory's path, not its node: the worker may discard its tree
// while the drag is in flight. It frees itself when the platform ends the drag.
class TNetFileDrag : public TDragObject {
public:
  TNetFileDrag();
  ~TNetFileDrag() override;

  void SetDirectory(const std::string &path);
  void SetFileName(const std::string &path) { FFileName = path; }
  void AddFile(const std::string &path);
  // The scheme of the URLs, by which other applications know how the server is spoken to:
  // ftp:// (port 21 unless the host names one), ftps:// for TLS from the first byte (port
  // 990), sftp:// (port 22).
  enum class Scheme : std::uint8_t { FTP, FTPS, SFTP };
  // The server the paths lie on, for the URLs; the password never travels with a drag.
  void SetServer(const std::string &user, const std::string &host, Scheme scheme = Scheme::FTP);

  bool IsDirectory() const { return !FDirPath.empty(); }
  // A directory stands for many files.
  bool Multiple() const;
  // The dragged file's short name; empty for a directory.
  std::string FileName() const;
  std::string FullNetFileName() const;
  const std::string &DirPath() const { return FDirPath; }
  // The several files' full paths; nil unless at least two are dragged.
  const TStringList *FileList() const { return FFileList.get(); }
  bool Empty() const;
  // One ftp://user@host:port/path (or ftps://, sftp://) URL per item; none without a server.
  std::vector<std::string> Urls() const;

  void Finished(TObject *target, int x, int y, bool accepted) override;
  void AddMimeData(QMimeData &data) const override;

private:
  std::vector<std::string> Paths() const;

  std::string FDirPath;
  std::string FFileName;
  std::unique_ptr<TStringList> FFileList;
  std::string FUser;
  std::string FHost;
  Scheme FScheme = Scheme::FTP;
};

} // namespace qm
