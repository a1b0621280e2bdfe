#pragma once

#include "support/boxfixture.h"
#include "support/realservers.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

// The boxes logged in on a real server of the parameter's kind, whose root holds the given
// directories and files (each file holding "x"), the file box shown in an active window.
class FileBoxOnServer : public BoxFixture, public testing::TestWithParam<ServerKind> {
protected:
  // maxBytesPerSecond bounds each of the server's data connections (0: no bound).
  void StartWith(const std::vector<std::string> &dirs, const std::vector<std::string> &names,
                 std::size_t maxBytesPerSecond = 0) {
    try {
      server = StartServer(GetParam(), ServerTLS::None, maxBytesPerSecond);
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    for (const std::string &dir : dirs)
      server->MakeDir(dir);
    for (const std::string &name : names)
      server->WriteFile(name, "x");
    SetWriteLogin(*box, *server, home.path());
    files->resize(400, 300);
    files->show();
    QApplication::setActiveWindow(files);
    ASSERT_TRUE(LoggedIn());
  }

  // The renames sent since the mark, once every request queued before has run (the queue is
  // first in, first out).
  Commands RenamesSince(std::size_t mark) {
    EXPECT_TRUE(Published([&] { box->Update(); }));
    Commands renames;
    for (const std::string &command : CommandsSince(mark))
      if (command.starts_with("RNFR ") || command.starts_with("RNTO "))
        renames.push_back(command);
    return renames;
  }

  bool OnDisk(const std::string &path) const {
    return std::filesystem::exists(server->root() + path);
  }
  // A path from the served root as the box names it.
  std::string At(const std::string &path) const { return ClientPath(*server, path); }

  TempDir home{"qm-serverbox"}; // the client's known_hosts for sshd
  std::unique_ptr<RealFtpServer> server;
};

} // namespace qm::test
