#pragma once

class QAccessibleEvent;

namespace qm {

// Makes every list box tell assistive technology what it shows, as Qt's own item views do: the
// box is a list whose children are its rows (name, role, state, and the details as the
// description), with the selection and the current row. Installed once, by the first box made.
void InstallListBoxAccessibility();

// Where the boxes' accessibility events go: to Qt (QAccessible::updateAccessibility) while
// assistive technology listens, or to a recorder of a test's (the offscreen platform has no
// accessibility of its own to listen). Nil gives them back to Qt.
using AccessibilityEventSink = void (*)(QAccessibleEvent *event);
void SetAccessibilityEventSink(AccessibilityEventSink sink);
// Whether anyone listens, so that the events are worth making.
bool AccessibilityListens();
void TellAccessibility(QAccessibleEvent *event);

} // namespace qm
