#include "certificatedialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ftpbrowse {

namespace {
QLabel *Shown(const std::string &text, QWidget *parent) {
  auto *label = new QLabel(QString::fromStdString(text), parent);
  label->setTextFormat(Qt::PlainText); // the server chose these texts
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}
} // namespace

CertificateDialog::CertificateDialog(const std::string &host,
                                     const qm::TFTPCertificate &certificate, QWidget *parent)
    : QDialog(parent) {
  setWindowTitle("Unknown certificate");
  auto *column = new QVBoxLayout(this);
  column->addWidget(Shown(host + " showed a certificate that is not trusted (" +
                              certificate.Refusal +
                              "). Nothing has been sent to it. Trust it only if you know it "
                              "is the server's own: compare the fingerprint with what its "
                              "owner tells you.",
                          this));
  auto *form = new QFormLayout;
  form->addRow("Subject:", Shown(certificate.Subject, this));
  form->addRow("Issuer:", Shown(certificate.Issuer, this));
  form->addRow("Valid from:", Shown(certificate.NotBefore, this));
  form->addRow("Valid until:", Shown(certificate.NotAfter, this));
  form->addRow("SHA-256:", Shown(certificate.Fingerprint, this));
  column->addLayout(form);
  auto *buttons = new QDialogButtonBox(this);
  FTrustOnce = buttons->addButton("Trust &once", QDialogButtonBox::AcceptRole);
  FTrustAlways = buttons->addButton("Trust &always", QDialogButtonBox::AcceptRole);
  FCancel = buttons->addButton(QDialogButtonBox::Cancel);
  FCancel->setDefault(true); // Enter alone never trusts
  column->addWidget(buttons);
  const std::pair<QPushButton *, Answer> answers[] = {{FTrustOnce, Answer::TrustOnce},
                                                      {FTrustAlways, Answer::TrustAlways}};
  for (const auto &[button, answer] : answers)
    connect(button, &QPushButton::clicked, this, [this, answer = answer] {
      FChosen = answer;
      accept();
    });
  connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

} // namespace ftpbrowse
