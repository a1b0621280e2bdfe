#pragma once

// The local side of a transfer: where a name from the server may be written, the temporary
// file a download grows in, and putting it into place.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm {

// A transfer's own failure: refused names, files that exist, local disk errors.
class ETransferError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The local disk or the user's quota is full ("No space left on device").
class ELocalDiskFull : public ETransferError {
public:
  using ETransferError::ETransferError;
};

// The path of name directly inside folder. A name from the server is only a name: one that is
// empty, ".", "..", or holds a separator or NUL would write elsewhere, and one longer than the
// local system takes would fail half-way; each throws ETransferError naming it.
std::string LocalChildPath(const std::string &folder, const std::string &name);

// The names a file grows under until it is whole: hidden, beside the final one, saying what
// they are part of (origin: a digest of the source's place, size and time) and, by a random
// part, which transfer made them, so that no two transfers ever share one:
//   .NAME.ORIGIN.RANDOM.qmpart
// A long NAME is cut so that the whole stays within a file name's length.
std::string PartialName(const std::string &name, const std::string &origin);
// Whether a name has the form of a partial's: a transfer never takes one as an entry.
bool IsPartialName(const std::string &name);
// Whether a partial name was made for that name and origin.
bool IsPartialOf(const std::string &partial, const std::string &name, const std::string &origin);

// Whether anything (a file, a directory, a dangling link) has that path.
bool LocalExists(const std::string &path);
// The size of a regular file; -1 when there is none.
std::int64_t LocalFileSize(const std::string &path);
// The time of a file's last change in nanoseconds since 1970; 0 when there is none.
std::int64_t LocalModificationTime(const std::string &path);
// Makes the directory unless it is there; ETransferError when something else has the name.
void EnsureLocalDirectory(const std::string &path);
void RemoveLocalFile(const std::string &path);

// A local file open for a transfer's bytes; closed by the destructor.
class LocalFile {
public:
  // For a download: a new file (none may have the name), or the end of one an earlier transfer
  // left, held against every other transfer while open; nullopt when another holds it or it
  // is no regular file.
  static LocalFile ForNewPartial(const std::string &path);
  static std::optional<LocalFile> ForResuming(const std::string &path);
  // For an upload, from offset on.
  static LocalFile ForReading(const std::string &path, std::int64_t offset);
  LocalFile(LocalFile &&other) noexcept;
  LocalFile &operator=(LocalFile &&) = delete;
  ~LocalFile();

  void Write(const char *data, std::size_t size);
  // Its size now; -1 when the system cannot tell.
  std::int64_t Size() const;
  // Empties the file, to write it again from the start.
  void Truncate();
  // Up to size bytes; 0 at the end.
  std::size_t Read(char *buffer, std::size_t size);
  // Closes now, so that a late write error ("disk full" on close) is not missed.
  void Close();

private:
  LocalFile(int fd, std::string path) : FFd(fd), FPath(std::move(path)) {}
  int FFd;
  std::string FPath;
};

// A download's partial file, open and held: one an earlier transfer left for the same origin
// (Kept bytes, which the rest is to follow), or a new one.
struct LocalPartial {
  LocalFile File;
  std::string Path;
  std::int64_t Kept = 0;
};
// The names in folder that have the form of partials.
std::vector<std::string> LocalPartialsIn(const std::string &folder);
// Takes up a partial of name and origin among the names present in folder that holds 1 to
// maxKept bytes and no other transfer holds; else makes a new one. maxKept < 1: always a new
// one.
LocalPartial OpenLocalPartial(const std::string &folder, const std::string &name,
                              const std::string &origin, std::int64_t maxKept,
                              const std::vector<std::string> &present);

// Copies up to most bytes from the start of the file at path to the end of file: the bytes of
// an existing target that a resumed download continues. The count copied.
std::int64_t AppendLocalFile(LocalFile &file, const std::string &path, std::int64_t most);

// Moves the finished partial file to its final path. Without overwrite a file that appeared
// at the final path meanwhile is kept and ETransferError thrown.
void PutIntoPlace(const std::string &partial, const std::string &final, bool overwrite);

} // namespace qm
