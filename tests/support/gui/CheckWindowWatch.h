#pragma once

#include "windows/ProgressWindow.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

template <class Window> ProgressWindow* KindWindow(QWidget* top) {
    return qobject_cast<Window*>(top);
}

// Watches the check windows of one class that a command or a scheduled pass shows while it pumps:
// the title of each, Help pressed once in each (its topic goes to whatever help hook the frame
// wired, if any), Cancel pressed when asked, and the texts each showed at the given ids as it
// was taken down.
class CheckWindowWatch : public QObject {
public:
    // Which top-level widgets are the watched windows: KindWindow<Window>.
    using Cast = ProgressWindow* (*)(QWidget*);
    explicit CheckWindowWatch(Cast kindWindow, std::initializer_list<int> textIds = {},
                              bool cancel = false);
    ~CheckWindowWatch() override;

    std::vector<std::string> titles;
    // The texts at the watched ids as each window went, by its title.
    std::map<std::string, std::map<int, std::string>> lastTexts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void look();

    Cast kindWindow_;
    std::vector<int> textIds_;
    bool cancel_;
    std::vector<QPointer<QWidget>> helped_;
    QTimer timer_;
};

} // namespace testsupport
