/*
 * Turns a text, key and callback into one QAction that the widget owns.
 */
#include "boxaction.h"

#include <QAction>
#include <QWidget>

namespace ftpbrowse {

QAction *AddBoxAction(QWidget &box, const char *text, const QKeySequence &key,
                      std::function<void()> run) {
  auto *action = new QAction(text, &box);
  action->setShortcut(key);
  action->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(action, &QAction::triggered, &box, std::move(run));
  // Parenthood alone is not enough: shortcut and context menu both work through the widget's
  // action list.
  box.addAction(action);
  box.setContextMenuPolicy(Qt::ActionsContextMenu);
  return action;
}

} // namespace ftpbrowse
