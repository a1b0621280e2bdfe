#pragma once

#include "fixtures/scriptedserver.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace qm::test {

// The server's working directory, moved by CWD and CDUP the way a real server moves it; a
// link is entered as its target, as vsftpd enters one.
struct ScriptedDirectories {
  std::mutex lock;
  std::string cwd;
  std::set<std::string> dirs;
  std::map<std::string, std::string> links;
  bool refuseFullPaths = false; // as a server that takes only names relative to where it is

  void MoveTo(const std::string &path) {
    std::lock_guard guard(lock);
    cwd = path;
  }
};

inline std::string Joined(const std::string &directory, const std::string &name) {
  if (name.starts_with('/'))
    return name;
  return directory == "/" ? "/" + name : directory + "/" + name;
}

inline std::string ParentOf(const std::string &path) {
  const std::size_t last = path.rfind('/');
  return last == 0 || last == std::string::npos ? "/" : path.substr(0, last);
}

inline void ServeDirectories(ScriptedFtpServer &server,
                             const std::shared_ptr<ScriptedDirectories> &state) {
  using Session = ScriptedFtpServer::Session;
  server.On("PWD", [state](Session &session, const std::string &) {
    std::lock_guard guard(state->lock);
    session.Send("257 \"" + state->cwd + "\" is the current directory.\r\n");
  });
  server.On("CWD", [state](Session &session, const std::string &name) {
    std::lock_guard guard(state->lock);
    std::string path = Joined(state->cwd, name);
    if (const auto link = state->links.find(path); link != state->links.end())
      path = link->second;
    if (name.empty() || (state->refuseFullPaths && name.starts_with('/')) ||
        !state->dirs.contains(path)) {
      session.Send("550 No such directory.\r\n");
      return;
    }
    state->cwd = path;
    session.Send("250 Directory changed.\r\n");
  });
  server.On("CDUP", [state](Session &session, const std::string &) {
    std::lock_guard guard(state->lock);
    state->cwd = ParentOf(state->cwd);
    session.Send("250 Directory changed.\r\n");
  });
}

// One Unix listing line of a directory.
inline std::string DirectoryLine(const std::string &name) {
  return "drwxr-xr-x    2 ftp      ftp          4096 Jan 01 12:00 " + name + "\r\n";
}

} // namespace qm::test
