#pragma once

// The local side of a transfer: where a name from the server may be written, the temporary
// file a download grows in, and putting it into place.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qm {

// A transfer's own failure: refused names, files that exist, local disk errors.
class ETransferError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The path of name directly inside folder. A name from the server is only a name: one that is
// empty, ".", "..", or holds a separator or NUL would write elsewhere, and one longer than the
// local system takes would fail half-way; each throws ETransferError naming it.
std::string LocalChildPath(const std::string &folder, const std::string &name);

// The name a file grows under until it is whole: hidden, beside the final one.
std::string PartialName(const std::string &name);

// Whether anything (a file, a directory, a dangling link) has that path.
bool LocalExists(const std::string &path);
// The size of a regular file; -1 when there is none.
std::int64_t LocalFileSize(const std::string &path);
// Makes the directory unless it is there; ETransferError when something else has the name.
void EnsureLocalDirectory(const std::string &path);
void RemoveLocalFile(const std::string &path);

// A local file open for a transfer's bytes; closed by the destructor.
class LocalFile {
public:
  // For a download: appending at its end when append, else emptied (made when missing).
  static LocalFile ForWriting(const std::string &path, bool append);
  // For an upload, from offset on.
  static LocalFile ForReading(const std::string &path, std::int64_t offset);
  LocalFile(LocalFile &&other) noexcept;
  LocalFile &operator=(LocalFile &&) = delete;
  ~LocalFile();

  void Write(const char *data, std::size_t size);
  // Up to size bytes; 0 at the end.
  std::size_t Read(char *buffer, std::size_t size);
  // Closes now, so that a late write error ("disk full" on close) is not missed.
  void Close();

private:
  LocalFile(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}
  int FFd;
  std::string FPath;
};

// Moves the finished partial file to its final path. Without overwrite a file that appeared
// at the final path meanwhile is kept and ETransferError thrown.
void PutIntoPlace(const std::string &partial, const std::string &final, bool overwrite);

} // namespace qm
