#include "platform/application.h"

#include "platform/thread.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace qm {

namespace {
TApplication theApplication;
} // namespace

TApplication *const Application = &theApplication;

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  CheckSynchronize();
}

int TApplication::MessageBox(const std::string &text, const std::string &caption) {
  if (messageBoxHandler_)
    return messageBoxHandler_(text, caption);
  const QString title = caption.empty()
                            ? QCoreApplication::applicationName()
                            : QString::fromUtf8(caption.data(), qsizetype(caption.size()));
  return QMessageBox::information(nullptr, title,
                                  QString::fromUtf8(text.data(), qsizetype(text.size())));
}

TApplication::MessageBoxHandler TApplication::SetMessageBoxHandler(MessageBoxHandler handler) {
  std::swap(messageBoxHandler_, handler);
  return handler;
}

} // namespace qm
