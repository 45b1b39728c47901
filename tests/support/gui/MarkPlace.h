#pragma once

#include "windows/ProgressWindow.h"

#include <QApplication>
#include <QGroupBox>

namespace testsupport {

// The window's mark with this id stands inside a frame, at its left: every other control of that
// frame lies to the right of it. The window is laid out first.
inline bool MarkLeadsItsGroup(const ProgressWindow& window, int markId) {
    QApplication::processEvents();
    const QWidget* mark = window.control(markId);
    const auto* group = mark ? qobject_cast<const QGroupBox*>(mark->parentWidget()) : nullptr;
    if (!group || !mark->isVisible())
        return false;
    bool others = false;
    for (const QWidget* other : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (other == mark || !other->isVisible())
            continue;
        others = true;
        if (other->geometry().left() <= mark->geometry().right())
            return false;
    }
    return others;
}

} // namespace testsupport
