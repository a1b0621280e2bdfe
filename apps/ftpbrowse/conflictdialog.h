#pragma once

#include "transfer/transfertypes.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace ftpbrowse {

// Asks what becomes of a file whose target exists: overwrite it, resume it (offered only when
// the target is shorter than the source and the server can send or take the rest), give the
// file a free name, or skip it; "for the rest" answers every later question of the same
// transfers alike. Skip is the default, and what Escape or closing the dialog choose: nothing
// is replaced unless a button says so.
class ConflictDialog : public QDialog {
public:
  ConflictDialog(const qm::TTransferConflict &conflict, QWidget *parent);

  qm::TConflictChoice Chosen() const { return FChosen; }
  bool ForAll() const;
  QPushButton *Button(qm::TConflictChoice choice) const;
  QCheckBox *ForAllSwitch() const { return FForAll; }

private:
  qm::TConflictChoice FChosen = qm::TConflictChoice::Skip;
  QPushButton *FOverwrite;
  QPushButton *FResume;
  QPushButton *FRename;
  QPushButton *FSkip;
  QCheckBox *FForAll;
};

// "4.5 KB", or "size unknown".
QString SizeText(std::int64_t bytes);

} // namespace ftpbrowse
