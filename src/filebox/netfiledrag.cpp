#include "filebox/netfiledrag.h"

#include "ftpclient/address.h"
#include "ftpclient/sshsettings.h"
#include "ftpclient/tlssettings.h"
#include "platform/strings.h"

#include <QByteArray>
#include <QMimeData>
#include <algorithm>

namespace qm {

namespace {

// By Scheme, value for value.
constexpr const char *kSchemes[] = {"ftp://", "ftps://", "sftp://"};

constexpr char kUriListType[] = "text/uri-list";

QByteArray PercentEncoded(const std::string &bytes, const QByteArray &keep = QByteArray()) {
  return QByteArray::fromStdString(bytes).toPercentEncoding(keep);
}

// The path part of a URL: '/' between the names also on a server that writes '\'.
QByteArray UrlPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return PercentEncoded(path, "/");
}

} // namespace

TNetFileDrag::TNetFileDrag() = default;
TNetFileDrag::~TNetFileDrag() = default;

void TNetFileDrag::SetDirectory(const std::string &path) {
  FDirPath = path;
}

void TNetFileDrag::AddFile(const std::string &path) {
  if (!FFileList)
    FFileList = std::make_unique<TStringList>();
  FFileList->Add(path);
}

void TNetFileDrag::SetServer(const std::string &user, const std::string &host, Scheme scheme) {
  FUser = user;
  FHost = host;
  FScheme = scheme;
}

bool TNetFileDrag::Multiple() const {
  return (FFileList && FFileList->Count() > 0) || IsDirectory();
}

std::string TNetFileDrag::FileName() const {
  if (IsDirectory() || FFileName.empty())
    return FFileName;
  // A full path begins with its separator.
  return FFileName.substr(FFileName.rfind(FFileName[0]) + 1);
}

std::string TNetFileDrag::FullNetFileName() const {
  if (!IsDirectory())
    return FFileName;
  if (FFileName.empty())
    return FDirPath;
  const bool root = FDirPath.size() == 1;
  if (root && FFileName[0] == FDirPath[0])
    return FFileName;
  return FDirPath + FFileName;
}

bool TNetFileDrag::Empty() const {
  return Paths().empty();
}

std::vector<std::string> TNetFileDrag::Paths() const {
  std::vector<std::string> paths;
  if (FFileList)
    for (int i = 0; i < FFileList->Count(); ++i)
      paths.push_back(FFileList->Strings(i));
  else if (!FullNetFileName().empty())
    paths.push_back(FullNetFileName());
  return paths;
}

std::vector<std::string> TNetFileDrag::Urls() const {
  std::vector<std::string> urls;
  std::string server;
  try {
    constexpr std::uint16_t ports[] = {kDefaultFTPPort, kDefaultImplicitTLSPort, kDefaultSSHPort};
    const HostPort where = ParseHostPort(FHost, ports[std::size_t(FScheme)]);
    server = FormatHostPort(where.Host, where.Port);
  } catch (const std::exception &) {
    return urls; // no server to name
  }
  const std::string prefix = std::string(kSchemes[std::size_t(FScheme)]) +
                             PercentEncoded(FUser).toStdString() + "@" + server;
  for (const std::string &path : Paths()) {
    std::string url = prefix + UrlPath(path).toStdString();
    // A trailing slash tells other applications to list a directory, not fetch it.
    if (IsDirectory() && url.back() != '/')
      url += '/';
    urls.push_back(url);
  }
  return urls;
}

void TNetFileDrag::AddMimeData(QMimeData &data) const {
  const std::vector<std::string> urls = Urls();
  if (urls.empty())
    return;
  QByteArray list;
  for (const std::string &url : urls)
    list += QByteArray::fromStdString(url) + "\r\n";
  data.setData(kUriListType, list);
}

void TNetFileDrag::Finished(TObject *, int, int, bool) {
  delete this;
}

} // namespace qm
