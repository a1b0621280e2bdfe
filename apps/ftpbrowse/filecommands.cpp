#include "filecommands.h"

#include "boxaction.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "platform/strings.h"

#include <QAction>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace ftpbrowse {

namespace {

QString Shown(const std::string &text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<std::string> AskText(const std::string &prompt) {
  bool given = false;
  const QString text = QInputDialog::getText(nullptr, "ftpbrowse", Shown(prompt), QLineEdit::Normal,
                                             QString(), &given);
  if (!given)
    return std::nullopt;
  return text.toStdString();
}

} // namespace

bool AskYesNo(const std::string &question) {
  return QMessageBox::question(nullptr, "ftpbrowse", Shown(question),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

bool IsPlainEntryName(const std::string &name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
      return false;
  return true;
}

FileCommands::FileCommands(qm::TINetDirBx &dirBox, qm::TINetFileBx &fileBox)
    : Confirm(AskYesNo), AskName(AskText), Refuse([](const std::string &) {}), FDirBox(dirBox),
      FFileBox(fileBox) {
  AddBoxAction(FFileBox, "&Rename", Qt::Key_F2, [this] { Rename(); });
  AddBoxAction(FFileBox, "&Delete", Qt::Key_Delete, [this] { DeleteSelectedEntry(); });
  AddBoxAction(FFileBox, "&New directory", Qt::Key_F7, [this] { MakeDirectory(); });
  FRemoveDirectory = AddBoxAction(FDirBox, "&Remove directory", Qt::Key_Delete,
                                  [this] { RemoveSelectedDirectory(); });
  AddBoxAction(FDirBox, "&New directory", Qt::Key_F7, [this] { MakeDirectory(); });
  // A rename onto a name the server already holds would lose what has that name.
  FDirBox.OnConfirmReplace = [this](const std::string &existing) {
    return Confirm(existing + " already exists. Replace it with the renamed entry?");
  };
}

FileCommands::~FileCommands() {
  FDirBox.OnConfirmReplace = nullptr;
}

void FileCommands::DeleteSelectedEntry() {
  const std::vector<std::string> selected = FFileBox.SelectedFileNames();
  if (selected.size() > 1)
    return DeleteSelectedFiles(selected);
  const std::string path = FFileBox.GetFullFileName();
  if (path.empty())
    return Refuse("Select a file or directory first");
  if (FFileBox.SelectedIsDir())
    return RemoveDirectory(path);
  if (Confirm("Delete the file " + path + "?"))
    FDirBox.DeleteFile(path);
}

void FileCommands::DeleteSelectedFiles(const std::vector<std::string> &names) {
  qm::TStringList files;
  std::string listed;
  for (const std::string &name : names) {
    // A directory's tree goes only after the question that names what it holds.
    if (name.starts_with(FFileBox.Separator()))
      return Refuse("Remove a directory by itself: select it alone");
    files.Add(FFileBox.FullPathOf(name));
    listed += (listed.empty() ? "" : ", ") + name;
  }
  if (Confirm("Delete the " + std::to_string(files.Count()) + " selected files " + listed + " in " +
              FFileBox.DirPath() + "?"))
    FDirBox.DeleteListOfFiles(files);
}

void FileCommands::RemoveSelectedDirectory() {
  const int line = FDirBox.ItemIndex();
  // The root line stands for the start directory, which is never removed; the others are
  // the directory nodes of the tree.
  const auto *node =
      line > 0 ? dynamic_cast<const qm::TDirRecObj *>(FDirBox.Objects(line)) : nullptr;
  if (!node)
    return Refuse("Select a directory below the start directory first");
  RemoveDirectory(node->Path());
}

void FileCommands::RemoveDirectory(const std::string &path) {
  if (Confirm("Remove the directory " + path + " with everything in it" + KnownContents(path) +
              "?"))
    FDirBox.DeleteDirectoryRecord(path);
}

std::string FileCommands::KnownContents(const std::string &path) {
  // As deep as a removal goes; a bound on the names held for the question.
  constexpr int kLevels = 100;
  constexpr int kMostFiles = 100000;
  qm::TStringList files;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor); // the listing waits for the server
  const qm::TYesNoDontKnow whole =
      FDirBox.ReadAllFilesInNetDirectory(path, std::string(), &files, kLevels, kMostFiles);
  QGuiApplication::restoreOverrideCursor();
  const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
  switch (whole) {
  case qm::TYesNoDontKnow::ynYes:
    return " (" + count(files.Count()) + " in it and below, besides its directories)";
  case qm::TYesNoDontKnow::ynNo:
    return " (at least " + count(files.Count()) + ": not all of it could be listed)";
  case qm::TYesNoDontKnow::ynDontKnow:
    break;
  }
  return " (what it holds could not be listed)";
}

void FileCommands::MakeDirectory() {
  const qm::TDirRecObj *current = FDirBox.CurrentDir();
  if (!current)
    return Refuse("Connect to a server first");
  const std::optional<std::string> name = AskName("Name of the new directory:");
  if (!name)
    return;
  if (!IsPlainEntryName(*name))
    return Refuse("\"" + *name + "\" is no plain directory name");
  std::string path = current->Path();
  if (path.empty() || path.back() != FDirBox.DirectorySeparator())
    path += FDirBox.DirectorySeparator();
  FDirBox.LaunchSetMakeDirectory(path + *name, true);
}

void FileCommands::Rename() {
  if (FFileBox.GetFileName().empty())
    return Refuse("Select a file or directory first");
  FFileBox.RenameEdit();
}

} // namespace ftpbrowse
