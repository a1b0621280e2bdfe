/*
 * Describes the two files of a conflict and collects what to do about them. The constructor words
 * the text by the direction of the transfer and ties three buttons to a choice that is stored
 * before the dialog accepts. Skip merely rejects, which leaves FChosen at its initial Skip. The
 * check box is separate from the choice, so ForAll() counts for a skip as well.
 */
#include "conflictdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace ftpbrowse {

namespace {
// The length is passed along, so a zero byte inside a name does not cut it short.
QString FromUtf8(const std::string &text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
} // namespace

// Any negative count means unknown; 0 is a real size and is formatted in the units of the user's
// locale.
QString SizeText(std::int64_t bytes) {
  return bytes < 0 ? QString("size unknown") : QLocale().formattedDataSize(bytes);
}

ConflictDialog::ConflictDialog(const qm::TTransferConflict &conflict, QWidget *parent)
    : QDialog(parent) {
  // In a download the target is the local file and the source the server's; in an upload it is the
  // other way round, and both halves of the text below swap with it.
  const bool download = conflict.Direction == qm::TTransferDirection::Download;
  setWindowTitle(download ? "The file exists here" : "The file exists on the server");
  auto *column = new QVBoxLayout(this);
  auto *text = new QLabel(
      FromUtf8(conflict.Target) + (download ? "\nexists already (" : "\nexists on the server (") +
          SizeText(conflict.TargetSize) + ").\n" +
          (download ? "From the server: " : "From here: ") + FromUtf8(conflict.Source) + " (" +
          SizeText(conflict.SourceSize) + ").",
      this);
  text->setTextFormat(Qt::PlainText); // names from the server are shown, never interpreted
  text->setWordWrap(true);
  column->addWidget(text);
  if (!conflict.CanResume) {
    auto *why = new QLabel("It cannot be resumed: it is not shorter than the file that comes, "
                           "or the server cannot send or take the rest.",
                           this);
    why->setWordWrap(true);
    column->addWidget(why);
  }
  FForAll = new QCheckBox("Do the same for the &rest that exist", this);
  column->addWidget(FForAll);
  auto *buttons = new QDialogButtonBox(this);
  FOverwrite = buttons->addButton("&Overwrite", QDialogButtonBox::AcceptRole);
  FResume = buttons->addButton("Res&ume", QDialogButtonBox::AcceptRole);
  // Shown but disabled, so Resume cannot be answered for a conflict that does not allow it.
  FResume->setEnabled(conflict.CanResume);
  FRename = buttons->addButton("Re&name", QDialogButtonBox::AcceptRole);
  FSkip = buttons->addButton("&Skip", QDialogButtonBox::RejectRole);
  // Enter alone replaces nothing, wherever the focus is.
  FSkip->setDefault(true);
  // In a dialog, an auto-default button becomes the default while it has the focus: after tabbing
  // to Overwrite, Enter would press it.
  for (QPushButton *button : {FOverwrite, FResume, FRename})
    button->setAutoDefault(false);
  FSkip->setFocus();
  column->addWidget(buttons);
  const std::pair<QPushButton *, qm::TConflictChoice> answers[] = {
      {FOverwrite, qm::TConflictChoice::Overwrite},
      {FResume, qm::TConflictChoice::Resume},
      {FRename, qm::TConflictChoice::Rename}};
  for (const auto &[button, choice] : answers)
    connect(button, &QPushButton::clicked, this, [this, choice = choice] {
      FChosen = choice;
      accept();
    });
  connect(FSkip, &QPushButton::clicked, this, &QDialog::reject);
}

bool ConflictDialog::ForAll() const {
  return FForAll->isChecked();
}

// Ask is a setting and no answer, so it has no button and gives null; callers must allow for that.
QPushButton *ConflictDialog::Button(qm::TConflictChoice choice) const {
  switch (choice) {
  case qm::TConflictChoice::Overwrite:
    return FOverwrite;
  case qm::TConflictChoice::Resume:
    return FResume;
  case qm::TConflictChoice::Rename:
    return FRename;
  case qm::TConflictChoice::Skip:
    return FSkip;
  case qm::TConflictChoice::Ask:
    break;
  }
  return nullptr;
}

} // namespace ftpbrowse
