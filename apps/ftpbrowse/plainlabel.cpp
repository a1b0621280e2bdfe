/*
 * Builds a wrapped, selectable label whose fixed plain-text format stops QLabel from detecting and
 * rendering markup in the text.
 */
#include "plainlabel.h"

#include <QLabel>

namespace ftpbrowse {

QLabel *PlainLabel(const std::string &text, QWidget *parent) {
  auto *label = new QLabel(QString::fromStdString(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  return label;
}

} // namespace ftpbrowse
