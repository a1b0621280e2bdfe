#pragma once

#include "ftpclient/errors.h"

#include <QDialog>

class QPushButton;

namespace ftpbrowse {

// Shows an SFTP server's host key that known_hosts does not hold (the host, the key's type and
// its SHA-256 fingerprint) and asks whether to accept it. Nothing has been sent to the server
// while it asks: the check ends the connection before any login, and an accepted key is pinned
// for the next one, which then takes exactly this key. A changed key (known_hosts holds
// another for the host) is shown with both fingerprints and can only be refused.
class HostKeyDialog : public QDialog {
public:
  enum class Answer { Refuse, AcceptOnce, AcceptAlways };

  HostKeyDialog(const std::string &host, const qm::TSSHHostKey &key, QWidget *parent = nullptr);
  Answer Chosen() const { return FChosen; }

  // Nil for a changed key.
  QPushButton *AcceptOnceButton() const { return FAcceptOnce; }
  QPushButton *AcceptAlwaysButton() const { return FAcceptAlways; }
  QPushButton *RefuseButton() const { return FRefuse; }

private:
  Answer FChosen = Answer::Refuse;
  QPushButton *FAcceptOnce = nullptr;
  QPushButton *FAcceptAlways = nullptr;
  QPushButton *FRefuse;
};

} // namespace ftpbrowse
