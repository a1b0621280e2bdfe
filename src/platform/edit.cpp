#include "platform/edit.h"

#include "platform/utf8.h"

#include <QFocusEvent>

namespace qm {

TEdit::TEdit(TComponent *owner, QWidget *parent) : QLineEdit(parent), TControl(this, owner) {}

TEdit::~TEdit() {
  DestroyingControl();
}

std::string TEdit::Text() const {
  const QString shown = text();
  if (shown == setShown_)
    return setBytes_;
  return shown.toUtf8().toStdString();
}

void TEdit::SetText(const std::string &text) {
  setBytes_ = text;
  setShown_ = FromUtf8Bytes(text);
  setText(setShown_);
}

void TEdit::DoExit() {
  if (OnExit)
    OnExit(this);
}

void TEdit::keyPressEvent(QKeyEvent *event) {
  RouteKeyPress(event, [this](QKeyEvent *key) { QLineEdit::keyPressEvent(key); });
}

void TEdit::focusOutEvent(QFocusEvent *event) {
  QLineEdit::focusOutEvent(event);
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
    DoExit();
}

void TEdit::changeEvent(QEvent *event) {
  QLineEdit::changeEvent(event);
  RouteChange(event);
}

} // namespace qm
