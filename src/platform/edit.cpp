#include "platform/edit.h"

#include "platform/utf8.h"

#include <QFocusEvent>
#include <algorithm>
#include <iterator>

namespace qm {

TEdit::TEdit(TComponent *owner, QWidget *parent) : QLineEdit(parent), TControl(this, owner) {}

TEdit::~TEdit() {
  DestroyingControl();
}

std::string TEdit::Text() const {
  const QString shown = text();
  if (shown == setShown_)
    return setBytes_;
  const std::string edited = shown.toUtf8().toStdString();
  if (LostBytes())
    return edited;
  std::string bytes;
  std::size_t next = 0;
  std::size_t replaced = 0;
  for (std::size_t at; (at = edited.find(kReplacementUtf8, next)) != std::string::npos;
       next = at + std::size(kReplacementUtf8) - 1) {
    bytes.append(edited, next, at - next);
    bytes += standsFor_[replaced++];
  }
  bytes.append(edited, next);
  return bytes;
}

void TEdit::SetText(const std::string &text) {
  Utf8Reading reading = ReadUtf8(text);
  setBytes_ = text;
  setShown_ = std::move(reading.shown);
  standsFor_ = std::move(reading.standsFor);
  setText(setShown_);
}

bool TEdit::LostBytes() const {
  const auto count = [](const QString &shown) { return shown.count(QChar::ReplacementCharacter); };
  if (count(text()) == count(setShown_))
    return false;
  // Replacement characters that were in the text as they are may come and go.
  return std::any_of(standsFor_.begin(), standsFor_.end(),
                     [](const std::string &bytes) { return bytes != kReplacementUtf8; });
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
