#pragma once

#include "platform/drag.h"
#include "platform/listbox.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

// Carries drags out as a window system's drag manager does, in place of the offscreen
// surface's, which gives every drag up at once: inside the drag it first runs `during` (the
// test's chance to act while the drag is in flight), then sends the target's client area an
// enter and a move for each point, and drops at the last point when the last move was
// accepted; otherwise the drag leaves.
class ScriptedDrag {
public:
  ScriptedDrag(TCustomListBox &target, std::vector<QPoint> points,
               std::function<void()> during = {})
      : target_(target), points_(std::move(points)), during_(std::move(during)) {
    SetDragPerformer([this](QDrag &drag) { return Perform(drag); });
  }
  ~ScriptedDrag() { SetDragPerformer(nullptr); }
  ScriptedDrag(const ScriptedDrag &) = delete;
  ScriptedDrag &operator=(const ScriptedDrag &) = delete;

  int Performed() const { return performed_; }
  // The mime data of the last drag, copied while it was alive.
  const std::vector<std::string> &Formats() const { return formats_; }
  std::string Data(const std::string &format) const {
    return data_.value(QString::fromStdString(format)).toStdString();
  }

private:
  Qt::DropAction Perform(QDrag &drag) {
    ++performed_;
    const QMimeData *mime = drag.mimeData();
    formats_.clear();
    data_.clear();
    for (const QString &format : mime->formats()) {
      formats_.push_back(format.toStdString());
      data_.insert(format, mime->data(format));
    }
    if (during_)
      during_();
    QWidget *client = target_.viewport();
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    bool accepted = false;
    for (std::size_t i = 0; i < points_.size(); ++i) {
      const QPoint at = points_[i];
      if (i == 0) {
        QDragEnterEvent enter(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(client, &enter);
      }
      QDragMoveEvent move(at, actions, mime, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(client, &move);
      accepted = move.isAccepted();
    }
    if (!accepted || points_.empty()) {
      QDragLeaveEvent leave;
      QApplication::sendEvent(client, &leave);
      return Qt::IgnoreAction;
    }
    QDropEvent drop(points_.back(), actions, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(client, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }

  TCustomListBox &target_;
  std::vector<QPoint> points_;
  std::function<void()> during_;
  int performed_ = 0;
  std::vector<std::string> formats_;
  QHash<QString, QByteArray> data_;
};

// A mouse event on a list box's client area.
inline void SendMouse(TCustomListBox &box, QEvent::Type type, const QPoint &at,
                      Qt::MouseButton button, Qt::MouseButtons held,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, at, box.viewport()->mapToGlobal(at), button, held, modifiers);
  QApplication::sendEvent(box.viewport(), &event);
}

// The middle of a row of a list box, at x.
inline QPoint RowPoint(const TCustomListBox &box, int row, int x = 10) {
  return QPoint(x, (row - box.TopIndex()) * box.ItemHeight() + box.ItemHeight() / 2);
}

// Presses the left button on a row, moves far enough to start a drag, and releases, as a user
// drags with the mouse; the drag runs inside the move.
inline void MouseDragRow(TCustomListBox &box, int row) {
  const QPoint from = RowPoint(box, row);
  const QPoint to = from + QPoint(QApplication::startDragDistance() + 5, 0);
  SendMouse(box, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  SendMouse(box, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  SendMouse(box, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace qm::test
