#pragma once

#include <QKeySequence>

#include <functional>

class QAction;
class QWidget;

namespace ftpbrowse {

// A command of a box: in its context menu, and on its key while the box itself has the focus,
// so that a key typed into another edit (the rename edit, the mask) stays there.
QAction *AddBoxAction(QWidget &box, const char *text, const QKeySequence &key,
                      std::function<void()> run);

} // namespace ftpbrowse
