#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace testsupport {

// A label or a frame's caption with this text is on show in window.
inline bool ShowsLabel(const QWidget& window, const QString& text) {
    for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->text() == text && label->isVisible())
            return true;
    for (const QGroupBox* group : window.findChildren<QGroupBox*>())
        if (group->title() == text && group->isVisible())
            return true;
    return false;
}

} // namespace testsupport
