#pragma once

#include <string>

class QLabel;
class QWidget;

namespace ftpbrowse {

// A label for text a server or a user chose: shown as plain text, never interpreted, wrapped,
// and selectable, so that a fingerprint can be copied to compare it.
QLabel *PlainLabel(const std::string &text, QWidget *parent);

} // namespace ftpbrowse
