#pragma once

#include "ftpclient/errors.h"

#include <QDialog>

class QPushButton;

namespace ftpbrowse {

// Shows a certificate the check refused (subject, issuer, validity, SHA-256 fingerprint and
// why it was refused) and asks whether to trust it. Nothing has been sent to the server while
// it asks: the refused handshake ended the connection, and a trusted certificate is pinned
// for the next one, which then takes exactly this certificate.
class CertificateDialog : public QDialog {
public:
  enum class Answer { Cancel, TrustOnce, TrustAlways };

  CertificateDialog(const std::string &host, const qm::TFTPCertificate &certificate,
                    QWidget *parent = nullptr);
  Answer Chosen() const { return FChosen; }

  QPushButton *TrustOnceButton() const { return FTrustOnce; }
  QPushButton *TrustAlwaysButton() const { return FTrustAlways; }
  QPushButton *CancelButton() const { return FCancel; }

private:
  Answer FChosen = Answer::Cancel;
  QPushButton *FTrustOnce;
  QPushButton *FTrustAlways;
  QPushButton *FCancel;
};

} // namespace ftpbrowse
