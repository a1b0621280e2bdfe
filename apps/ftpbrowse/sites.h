#pragma once

#include "ftpclient/sshsettings.h"
#include "ftpclient/tlssettings.h"
#include "ftpurl.h"

#include <optional>
#include <string>
#include <vector>

namespace ftpbrowse {

// A server the user keeps, by a name of the user's choice. The password is never part of it:
// it lives in the system's secret store (secretstore.h) when KeepPassword is set.
struct Site {
  std::string Name;
  std::string Host; // the name or address alone
  int Port = 21;
  std::string User = "anonymous";
  qm::TFTPTLSMode Security = qm::TFTPTLSMode::Off;
  std::string CAFile;
  std::string Fingerprint; // the pinned certificate's SHA-256; empty when none is pinned
  std::string StartPath;   // empty: the login directory
  bool KeepPassword = false;
  // FTP (the TLS fields above say how it is secured) or SFTP; a site kept before there was a
  // choice is FTP.
  qm::TRemoteProtocol Protocol = qm::TRemoteProtocol::FTP;
  // SFTP's: the private key files to log in with, and the known_hosts file the host key is
  // checked against and written to; empty, the browser's own (--key, --known-hosts). Paths
  // alone: what a key file holds is never kept here.
  std::vector<std::string> KeyFiles{};
  std::string KnownHostsFile{};

  FtpLocation Location() const;
  // The certificate checks of the site, over the browser's defaults.
  qm::TFTPTLSSettings TLS(qm::TFTPTLSSettings defaults) const;
  // The SSH settings of the site, over the browser's defaults.
  qm::TSSHSettings SSH(qm::TSSHSettings defaults) const;
};

// The site of a location and its certificate checks, named by its host setting.
Site SiteOf(const FtpLocation &location, const qm::TFTPTLSSettings &tls);

// The sites, kept with QSettings in the user's configuration folder ($XDG_CONFIG_HOME or
// ~/.config, ftpbrowse/sites.conf), with the name of the site opened last.
class SiteList {
public:
  std::vector<Site> Sites() const;
  std::optional<Site> Find(const std::string &name) const;
  // Adds the site, or replaces the one of the same name.
  void Save(const Site &site);
  void Remove(const std::string &name);
  std::string LastSite() const;
  void SetLastSite(const std::string &name);
  // The file the sites are kept in.
  static std::string FileName();

private:
  void Store(const std::vector<Site> &sites);
};

} // namespace ftpbrowse
