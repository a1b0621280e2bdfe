// The drag object by itself: its shapes, names and the URLs other applications receive.
#include "filebox/netfiledrag.h"
#include "platform/strings.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace qm {
namespace {

struct Shape {
  const char *what;
  std::string dir;
  std::string file;
  std::vector<std::string> list;
  bool isDirectory;
  bool multiple;
  std::string fileName;
  std::string fullName;
};

TNetFileDrag *Make(const Shape &shape) {
  auto *drag = new TNetFileDrag;
  drag->SetDirectory(shape.dir);
  drag->SetFileName(shape.file);
  for (const std::string &path : shape.list)
    drag->AddFile(path);
  return drag;
}

TEST(NetFileDrag, ShapesAndNames) {
  const Shape shapes[] = {
      {"one file", "", "/pub/a.txt", {}, false, false, "a.txt", "/pub/a.txt"},
      {"one file at the root", "", "/a.txt", {}, false, false, "a.txt", "/a.txt"},
      {"one file on a server with backslashes",
       "",
       "\\pub\\a.txt",
       {},
       false,
       false,
       "a.txt",
       "\\pub\\a.txt"},
      {"a directory", "/pub/docs", "", {}, true, true, "", "/pub/docs"},
      {"the root directory", "/", "", {}, true, true, "", "/"},
      {"several files", "", "", {"/a.txt", "/b.txt"}, false, true, "", ""},
      {"a directory and a name below it", "/pub", "/a.txt", {}, true, true, "/a.txt", "/pub/a.txt"},
      {"the root and a name below it", "/", "/a.txt", {}, true, true, "/a.txt", "/a.txt"},
      {"nothing", "", "", {}, false, false, "", ""},
  };
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.what);
    TNetFileDrag *drag = Make(shape);
    EXPECT_EQ(drag->IsDirectory(), shape.isDirectory);
    EXPECT_EQ(drag->Multiple(), shape.multiple);
    EXPECT_EQ(drag->FileName(), shape.fileName);
    EXPECT_EQ(drag->FullNetFileName(), shape.fullName);
    EXPECT_EQ(drag->FileList() != nullptr, !shape.list.empty());
    EXPECT_EQ(drag->Empty(), std::string(shape.what) == "nothing");
    drag->Finished(nullptr, 0, 0, false); // frees itself
  }
}

TEST(NetFileDrag, UrlsNameUserHostAndPortPercentEncoded) {
  struct Case {
    const char *what;
    std::string user, host;
    std::string dir, file;
    std::vector<std::string> list;
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      {"a file",
       "anonymous",
       "127.0.0.1:2121",
       "",
       "/pub/a.txt",
       {},
       {"ftp://anonymous@127.0.0.1:2121/pub/a.txt"}},
      {"the default port",
       "ftp",
       "example.org",
       "",
       "/a.txt",
       {},
       {"ftp://ftp@example.org:21/a.txt"}},
      {"IPv6 in brackets", "u", "[::1]:990", "", "/a", {}, {"ftp://u@[::1]:990/a"}},
      {"bytes that need encoding",
       "me@home",
       "h:21",
       "",
       "/my docs/r\xe9sum\xe9 #1?.txt",
       {},
       {"ftp://me%40home@h:21/my%20docs/r%E9sum%E9%20%231%3F.txt"}},
      {"backslashes become slashes",
       "u",
       "h:21",
       "",
       "\\pub\\a.txt",
       {},
       {"ftp://u@h:21/pub/a.txt"}},
      {"a directory", "u", "h:21", "/pub", "", {}, {"ftp://u@h:21/pub/"}},
      {"several files, one each",
       "u",
       "h:21",
       "",
       "",
       {"/a.txt", "/b.txt"},
       {"ftp://u@h:21/a.txt", "ftp://u@h:21/b.txt"}},
      {"no server", "u", "", "", "/a.txt", {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TNetFileDrag *drag = Make(Shape{c.what, c.dir, c.file, c.list, false, false, "", ""});
    drag->SetServer(c.user, c.host);
    EXPECT_EQ(drag->Urls(), c.urls);
    QMimeData data;
    drag->AddMimeData(data);
    std::string expected;
    for (const std::string &url : c.urls)
      expected += url + "\r\n";
    EXPECT_EQ(data.data("text/uri-list").toStdString(), expected);
    EXPECT_EQ(data.hasFormat("text/uri-list"), !c.urls.empty());
    drag->Finished(nullptr, 0, 0, true);
  }
}

// A server that speaks TLS from the first byte is named so that other applications do too.
TEST(NetFileDrag, AnImplicitTLSServerIsNamedByFtpsOnPort990UnlessGiven) {
  const std::pair<const char *, const char *> cases[] = {
      {"example.org", "ftps://u@example.org:990/a.txt"},
      {"example.org:2990", "ftps://u@example.org:2990/a.txt"},
  };
  for (const auto &[host, url] : cases) {
    auto *drag = new TNetFileDrag;
    drag->SetFileName("/a.txt");
    drag->SetServer("u", host, TNetFileDrag::Scheme::FTPS);
    EXPECT_EQ(drag->Urls(), std::vector<std::string>{url});
    drag->Finished(nullptr, 0, 0, true);
  }
}

TEST(NetFileDrag, AnSFTPServerIsNamedBySftpOnPort22UnlessGiven) {
  const std::pair<const char *, const char *> cases[] = {
      {"example.org", "sftp://u@example.org:22/a%20b.txt"},
      {"[::1]:2222", "sftp://u@[::1]:2222/a%20b.txt"},
  };
  for (const auto &[host, url] : cases) {
    auto *drag = new TNetFileDrag;
    drag->SetFileName("/a b.txt");
    drag->SetServer("u", host, TNetFileDrag::Scheme::SFTP);
    EXPECT_EQ(drag->Urls(), std::vector<std::string>{url});
    drag->Finished(nullptr, 0, 0, true);
  }
}

} // namespace
} // namespace qm
