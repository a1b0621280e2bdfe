// The mask matchers on any bytes: the first line is the mask, the second the name, for the
// file box's mask and the local boxes' one.
#include "filebox/netfilebox.h"
#include "platform/filemask.h"

#include "fuzzsupport.h"

#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

qm::TINetFileBx *Box() {
  static int argc = 1;
  static char name[] = "mask_fuzz";
  static char *argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  static qm::TINetFileBx box;
  return &box;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qm::fuzz::SilenceDiagnostics();
  Box();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::vector<std::string> lines = qm::fuzz::Lines(data, size);
  const std::string mask = lines.empty() ? std::string() : lines[0];
  const std::string name = lines.size() < 2 ? std::string() : lines[1];
  qm::TINetFileBx &box = *Box();
  box.SetMask(mask);
  box.MatchMask(name);
  qm::MatchesFileMask(name, mask);
  return 0;
}
