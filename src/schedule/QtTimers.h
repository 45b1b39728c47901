#pragma once

#include "ui/Timers.h"

#include <QObject>
#include <functional>
#include <map>

class QTimer;

// Numbered timers of a window, one QTimer each, owned by that window's object: they end with it,
// as window timers do. A firing calls the handler with the timer's number.
class QtTimers : public ui::Timers {
public:
    QtTimers(QObject& owner, std::function<void(int id)> onFire);

    void arm(int id, int64_t ms) override;
    void kill(int id) override;
    // Stops every timer armed here.
    void killAll();

    bool isRunning(int id) const;
    // The period of a running timer in milliseconds; -1 when it is not running.
    int64_t periodOf(int id) const;

private:
    QObject& m_owner;
    std::function<void(int id)> m_onFire;
    std::map<int, QTimer*> m_timers;
};
