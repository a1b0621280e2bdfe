#include "sites.h"

#include <QSettings>
#include <algorithm>

namespace ftpbrowse {

namespace {

constexpr char kOrganisation[] = "ftpbrowse";
constexpr char kApplication[] = "sites";
constexpr char kSitesArray[] = "sites";
constexpr char kLastSiteKey[] = "lastSite";
// The protocol is kept by name; a site without one is FTP.
constexpr char kSFTPName[] = "sftp";
constexpr char kFTPName[] = "ftp";

QSettings Settings() {
  return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
}

QString Text(const std::string &text) {
  return QString::fromStdString(text);
}

std::string Text(const QVariant &value) {
  return value.toString().toStdString();
}

} // namespace

FtpLocation Site::Location() const {
  FtpLocation location;
  location.Host = HostSetting(Host, Port);
  location.User = User;
  location.Path = StartPath;
  location.TLS = Security;
  location.Protocol = Protocol;
  return location;
}

qm::TFTPTLSSettings Site::TLS(qm::TFTPTLSSettings defaults) const {
  defaults.Mode = Security;
  if (!CAFile.empty())
    defaults.CAFile = CAFile;
  if (!Fingerprint.empty())
    defaults.Fingerprint = Fingerprint;
  return defaults;
}

qm::TSSHSettings Site::SSH(qm::TSSHSettings defaults) const {
  if (!KeyFiles.empty())
    defaults.KeyFiles = KeyFiles;
  if (!KnownHostsFile.empty())
    defaults.KnownHostsFile = KnownHostsFile;
  return defaults;
}

Site SiteOf(const FtpLocation &location, const qm::TFTPTLSSettings &tls) {
  Site site;
  site.Name = location.Host;
  site.Host = location.Host;
  std::string error;
  if (const std::optional<TypedHost> typed = ReadTypedHost(location.Host, error)) {
    site.Host = typed->Host;
    site.Port = typed->Port.value_or(
        location.TLS == qm::TFTPTLSMode::Implicit ? qm::kDefaultImplicitTLSPort : site.Port);
  }
  site.Protocol = location.Protocol;
  site.User = location.User;
  site.Security = location.TLS;
  site.CAFile = tls.CAFile;
  site.Fingerprint = tls.Fingerprint;
  site.StartPath = location.Path;
  return site;
}

std::vector<Site> SiteList::Sites() const {
  QSettings settings = Settings();
  std::vector<Site> sites;
  const int count = settings.beginReadArray(kSitesArray);
  for (int index = 0; index < count; ++index) {
    settings.setArrayIndex(index);
    Site site;
    site.Name = Text(settings.value("name"));
    site.Host = Text(settings.value("host"));
    site.Port = settings.value("port", site.Port).toInt();
    site.User = Text(settings.value("user", Text(site.User)));
    site.Security = static_cast<qm::TFTPTLSMode>(std::clamp(
        settings.value("security").toInt(), 0, static_cast<int>(qm::TFTPTLSMode::Implicit)));
    site.CAFile = Text(settings.value("caFile"));
    site.Fingerprint = Text(settings.value("fingerprint"));
    site.StartPath = Text(settings.value("startPath"));
    site.KeepPassword = settings.value("keepPassword").toBool();
    if (settings.value("protocol").toString() == kSFTPName)
      site.Protocol = qm::TRemoteProtocol::SFTP;
    for (const QString &file : settings.value("keyFiles").toStringList())
      site.KeyFiles.push_back(file.toStdString());
    site.KnownHostsFile = Text(settings.value("knownHosts"));
    if (!site.Name.empty())
      sites.push_back(site);
  }
  settings.endArray();
  return sites;
}

std::optional<Site> SiteList::Find(const std::string &name) const {
  for (const Site &site : Sites())
    if (site.Name == name)
      return site;
  return std::nullopt;
}

void SiteList::Save(const Site &site) {
  std::vector<Site> sites = Sites();
  const auto same = std::find_if(sites.begin(), sites.end(),
                                 [&](const Site &kept) { return kept.Name == site.Name; });
  if (same != sites.end())
    *same = site;
  else
    sites.push_back(site);
  Store(sites);
}

void SiteList::Remove(const std::string &name) {
  std::vector<Site> sites = Sites();
  std::erase_if(sites, [&](const Site &kept) { return kept.Name == name; });
  Store(sites);
}

void SiteList::Store(const std::vector<Site> &sites) {
  QSettings settings = Settings();
  settings.remove(kSitesArray);
  settings.beginWriteArray(kSitesArray, static_cast<int>(sites.size()));
  for (int index = 0; index < static_cast<int>(sites.size()); ++index) {
    const Site &site = sites[static_cast<std::size_t>(index)];
    settings.setArrayIndex(index);
    settings.setValue("name", Text(site.Name));
    settings.setValue("host", Text(site.Host));
    settings.setValue("port", site.Port);
    settings.setValue("user", Text(site.User));
    settings.setValue("security", static_cast<int>(site.Security));
    settings.setValue("caFile", Text(site.CAFile));
    settings.setValue("fingerprint", Text(site.Fingerprint));
    settings.setValue("startPath", Text(site.StartPath));
    settings.setValue("keepPassword", site.KeepPassword);
    settings.setValue("protocol",
                      site.Protocol == qm::TRemoteProtocol::SFTP ? kSFTPName : kFTPName);
    QStringList keyFiles;
    for (const std::string &file : site.KeyFiles)
      keyFiles.push_back(Text(file));
    settings.setValue("keyFiles", keyFiles);
    settings.setValue("knownHosts", Text(site.KnownHostsFile));
  }
  settings.endArray();
}

std::string SiteList::LastSite() const {
  return Text(Settings().value(kLastSiteKey));
}

void SiteList::SetLastSite(const std::string &name) {
  Settings().setValue(kLastSiteKey, Text(name));
}

std::string SiteList::FileName() {
  return Settings().fileName().toStdString();
}

} // namespace ftpbrowse
