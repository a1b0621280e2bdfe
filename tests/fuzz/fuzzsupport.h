#pragma once

// What the fuzz targets share: quiet diagnostics and the input cut into lines.

#include <QtGlobal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qm::fuzz {

// Odd input makes the code under test write to the debugger output on every run; the fuzzer's
// own report is what counts.
inline void SilenceDiagnostics() {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// The input's lines, LF or CR LF ended, as a server sends them; the last may lack its end.
inline std::vector<std::string> Lines(const std::uint8_t *data, std::size_t size) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != '\n') {
      line.push_back(static_cast<char>(data[i]));
      continue;
    }
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty())
    lines.push_back(std::move(line));
  return lines;
}

} // namespace qm::fuzz
