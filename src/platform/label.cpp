#include "platform/label.h"

#include "platform/utf8.h"

#include <QEvent>

namespace qm {

TLabel::TLabel(TComponent *owner, QWidget *parent)
    : QLabel(parent), TControl(this, owner), canvas_(font()) {
  // Captions are names from outside (server paths): never markup.
  setTextFormat(Qt::PlainText);
}

TLabel::~TLabel() {
  DestroyingControl();
}

void TLabel::SetCaption(const std::string &caption) {
  caption_ = caption;
  setText(FromUtf8Bytes(caption));
  FitToText();
}

void TLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  FitToText();
}

void TLabel::FitToText() {
  if (autoSize_)
    resize(sizeHint());
}

void TLabel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    canvas_.SetFont(font());
    FitToText();
  }
  RouteChange(event);
}

} // namespace qm
