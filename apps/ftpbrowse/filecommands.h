#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace qm {
class TINetDirBx;
class TINetFileBx;
} // namespace qm

namespace ftpbrowse {

// The commands that change the server, each in the boxes' context menus and on a key: Delete
// removes the file box's selected file or directory (the directory with all it holds), its
// selected files when it has several, or the
// directory box's selected directory, F2 renames in place, F7 makes a directory in the current
// one. Whatever removes, or renames onto an existing name, asks first. Every command only
// queues a request for the box's worker.
class FileCommands {
public:
  FileCommands(qm::TINetDirBx &dirBox, qm::TINetFileBx &fileBox);
  // The box may outlive the commands; its question then goes unasked.
  ~FileCommands();
  FileCommands(const FileCommands &) = delete;
  FileCommands &operator=(const FileCommands &) = delete;

  // The directory box's Remove directory, for a menu.
  QAction *RemoveDirectoryAction() const { return FRemoveDirectory; }

  void DeleteSelectedEntry();
  void RemoveSelectedDirectory();
  void MakeDirectory();
  void Rename();

  // Asks the user a yes-or-no question; replaceable for tests.
  std::function<bool(const std::string &question)> Confirm;
  // Asks the user for a name; nothing when cancelled; replaceable for tests.
  std::function<std::optional<std::string>(const std::string &prompt)> AskName;
  // Tells the user why a command did nothing.
  std::function<void(const std::string &text)> Refuse;

private:
  void RemoveDirectory(const std::string &path);
  // Several files of the file box at once; a selection that holds a directory is refused.
  void DeleteSelectedFiles(const std::vector<std::string> &names);
  // What the recursive listing found below the directory, for the question before its removal.
  std::string KnownContents(const std::string &path);

  qm::TINetDirBx &FDirBox;
  qm::TINetFileBx &FFileBox;
  QAction *FRemoveDirectory = nullptr; // owned by the directory box
};

// Asks a yes-or-no question in a message box whose default answer is No, so that Enter alone
// removes or replaces nothing.
bool AskYesNo(const std::string &question);

// Whether a typed directory name is one plain entry name: not empty, no separator, no control
// character, not "." or "..".
bool IsPlainEntryName(const std::string &name);

} // namespace ftpbrowse
