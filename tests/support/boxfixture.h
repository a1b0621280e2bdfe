#pragma once

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "support/pump.h"
#include "support/transcript.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// A directory box and its linked file box on a form, as a host application places them, with
// the worker's command trace on and the box's publications and error reports counted. Tests
// of the worker against a server derive from it and give the box the server's details.
class BoxFixture {
protected:
  using Commands = std::vector<std::string>;

  BoxFixture() : box(new TINetDirBx(&form)), files(new TINetFileBx(&form)) {
    box->SetNetFileList(files);
    box->OnReportFTPErrors = [this](const std::string &text) { reports.push_back(text); };
    box->OnChange = [this](TObject *) { ++changes; };
    box->FTPThread()->SetTraceEnabled(true);
    box->resize(200, 300);
  }

  // Runs an action and waits for the publication that ends the request it queues, and for the
  // probe of the links it listed.
  bool Published(const std::function<void()> &action) {
    const int before = changes;
    action();
    return PumpUntil([&] { return changes > before && Settled(); });
  }
  // No request waits or is being carried out, the probe of the last listing's links included:
  // the box may have queued one of its own behind the request waited for.
  bool Settled() const { return box->FTPThread()->Idle(); }
  bool LoggedIn() {
    return Published([&] { box->Update(); }) && box->FTPThread()->Connected();
  }
  std::string CurrentPath() const { return box->CurrentDir() ? box->CurrentDir()->Path() : "-"; }
  std::size_t TraceMark() const { return box->FTPThread()->Trace().size(); }
  Commands CommandsSince(std::size_t mark) const {
    return test::CommandsSince(*box->FTPThread(), mark);
  }

  TComponent form;
  TINetDirBx *box;
  TINetFileBx *files;
  std::vector<std::string> reports;
  int changes = 0;
};

} // namespace qm::test
