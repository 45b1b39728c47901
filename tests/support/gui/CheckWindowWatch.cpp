/*
 * Watches windows by two routes at once. A timer calls look() whenever the event loop runs, to
 * note titles and press buttons, and an event filter on the whole application reads the texts as a
 * window hides. Both need a QApplication that exists before this object and outlives it.
 */
#include "support/gui/CheckWindowWatch.h"

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <algorithm>

namespace testsupport {

CheckWindowWatch::CheckWindowWatch(Cast kindWindow, std::initializer_list<int> textIds, bool cancel)
    : kindWindow_(kindWindow), textIds_(textIds), cancel_(cancel) {
    // The windows go as the command ends, with no pump between their last texts and their end:
    // their hiding is seen where it happens.
    QApplication::instance()->installEventFilter(this);
    // An interval of 0 fires on each turn of the event loop, once waiting events are handled.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start();
}

CheckWindowWatch::~CheckWindowWatch() {
    QApplication::instance()->removeEventFilter(this);
}

void CheckWindowWatch::look() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        ProgressWindow* window = kindWindow_(top);
        if (!window || !window->isVisible())
            continue;
        const std::string title = window->windowTitle().toStdString();
        if (std::find(titles.begin(), titles.end(), title) == titles.end())
            titles.push_back(title);
        // A QPointer turns null when its window is destroyed, so a new window at the same address
        // still gets its Help pressed.
        if (std::find(helped_.begin(), helped_.end(), QPointer<QWidget>(window)) == helped_.end()) {
            helped_.emplace_back(window);
            if (window->helpButton())
                window->helpButton()->click();
        }
        if (cancel_ && window->cancelButton())
            window->cancelButton()->click();
    }
}

bool CheckWindowWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        if (ProgressWindow* window = kindWindow_(static_cast<QWidget*>(watched))) {
            // Windows with the same title share one entry, and the last to hide overwrites the
            // texts.
            std::map<int, std::string>& texts = lastTexts[window->windowTitle().toStdString()];
            for (const int id : textIds_)
                texts[id] = window->shownText(id).toStdString();
        }
    }
    // False lets the event go on to its receiver.
    return false;
}

} // namespace testsupport
