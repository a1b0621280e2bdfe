/*
 * Lays out a refused certificate's details above three buttons and turns the click into an answer.
 * Either trust button stores its answer in FChosen and then closes the dialog as accepted. Cancel,
 * Escape and closing the window reject it and leave FChosen at its initial Cancel, so Chosen() can
 * be read however the dialog ended.
 */
#include "certificatedialog.h"

#include "plainlabel.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ftpbrowse {

CertificateDialog::CertificateDialog(const std::string &host,
                                     const qm::TFTPCertificate &certificate, QWidget *parent)
    : QDialog(parent) {
  setWindowTitle("Unknown certificate");
  auto *column = new QVBoxLayout(this);
  column->addWidget(PlainLabel(host + " showed a certificate that is not trusted (" +
                                   certificate.Refusal +
                                   "). Nothing has been sent to it. Trust it only if you know it "
                                   "is the server's own: compare the fingerprint with what its "
                                   "owner tells you.",
                               this));
  auto *form = new QFormLayout;
  form->addRow("Subject:", PlainLabel(certificate.Subject, this));
  form->addRow("Issuer:", PlainLabel(certificate.Issuer, this));
  form->addRow("Valid from:", PlainLabel(certificate.NotBefore, this));
  form->addRow("Valid until:", PlainLabel(certificate.NotAfter, this));
  form->addRow("SHA-256:", PlainLabel(certificate.Fingerprint, this));
  column->addLayout(form);
  auto *buttons = new QDialogButtonBox(this);
  FTrustOnce = buttons->addButton("Trust &once", QDialogButtonBox::AcceptRole);
  FTrustAlways = buttons->addButton("Trust &always", QDialogButtonBox::AcceptRole);
  FCancel = buttons->addButton(QDialogButtonBox::Cancel);
  FCancel->setDefault(true); // Enter alone never trusts
  column->addWidget(buttons);
  // Both trust buttons have the same AcceptRole, so the role cannot tell them apart; this table
  // gives each its own answer. The lambda copies the answer, as it outlives the table.
  const std::pair<QPushButton *, Answer> answers[] = {{FTrustOnce, Answer::TrustOnce},
                                                      {FTrustAlways, Answer::TrustAlways}};
  for (const auto &[button, answer] : answers)
    connect(button, &QPushButton::clicked, this, [this, answer = answer] {
      // Set before accept(), whose signals may already lead a slot to read Chosen().
      FChosen = answer;
      accept();
    });
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace ftpbrowse
