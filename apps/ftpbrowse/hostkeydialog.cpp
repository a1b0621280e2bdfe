/*
 * Builds the host key question from the key's state, which decides the wording, the fingerprints
 * shown and whether accept buttons exist at all. The caller reads the outcome from Chosen() after
 * the dialog closes. FChosen starts as Refuse and changes only when an accept button is clicked,
 * so Escape, closing the window and the Refuse button all leave a refusal.
 */
#include "hostkeydialog.h"

#include "plainlabel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ftpbrowse {

namespace {

std::string Explanation(const std::string &host, const qm::TSSHHostKey &key) {
  if (key.State == qm::TSSHHostKeyState::Changed)
    return "The host key of " + host +
           " has changed: known_hosts holds another key of this type for it. Someone may "
           "stand between you and the server, or the server was given a new key. Nothing has "
           "been sent to it. Ask the server's owner; only once you know the new key is the "
           "server's, remove the old one from known_hosts (ssh-keygen -R) and connect again.";
  const std::string why = key.State == qm::TSSHHostKeyState::Other
                              ? "known_hosts holds keys of other types only for it"
                              : "known_hosts does not hold it";
  return host + " showed a host key that is not known (" + why +
         "). Nothing has been sent to it, no password and no key. Accept it only if you know "
         "it is the server's own: compare the fingerprint with what its owner tells you.";
}
} // namespace

HostKeyDialog::HostKeyDialog(const std::string &host, const qm::TSSHHostKey &key, QWidget *parent)
    : QDialog(parent) {
  const bool changed = key.State == qm::TSSHHostKeyState::Changed;
  setWindowTitle(changed ? "Changed host key" : "Unknown host key");
  auto *column = new QVBoxLayout(this);
  column->addWidget(PlainLabel(Explanation(host, key), this));
  auto *form = new QFormLayout;
  form->addRow("Key type:", PlainLabel(key.Type, this));
  form->addRow(changed ? "SHA-256 shown now:" : "SHA-256:", PlainLabel(key.Fingerprint, this));
  if (changed)
    form->addRow("SHA-256 known:", PlainLabel(key.KnownFingerprint, this));
  column->addLayout(form);
  auto *buttons = new QDialogButtonBox(this);
  // Without these buttons FAcceptOnce and FAcceptAlways stay null, so for a changed key no button
  // leads to accept().
  if (!changed) {
    FAcceptOnce = buttons->addButton("Accept &once", QDialogButtonBox::AcceptRole);
    FAcceptAlways = buttons->addButton("Accept &always", QDialogButtonBox::AcceptRole);
  }
  FRefuse = buttons->addButton("&Refuse", QDialogButtonBox::RejectRole);
  column->addWidget(buttons);
  // Enter alone refuses, whichever button the focus would otherwise have reached first.
  FRefuse->setDefault(true);
  FRefuse->setFocus();
  const std::pair<QPushButton *, Answer> answers[] = {{FAcceptOnce, Answer::AcceptOnce},
                                                      {FAcceptAlways, Answer::AcceptAlways}};
  // The button box's own accepted signal is not connected and would not tell once from always, so
  // each accept button reports its own answer.
  for (const auto &[button, answer] : answers) {
    if (!button)
      continue;
    // With auto-default on, Enter on a focused accept button would press it; with it off, Enter
    // goes to the default button, Refuse.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, answer = answer] {
      // Set before accept() closes the dialog, so a caller resumed by it reads the final choice.
      FChosen = answer;
      accept();
    });
  }
  connect(FRefuse, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace ftpbrowse
