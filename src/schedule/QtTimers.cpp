/*
 * Keeps one QTimer for each id in a map, made the first time the id is armed and from then on only
 * started or stopped, so arming a running id begins its period afresh.
 */
#include "schedule/QtTimers.h"

#include <QTimer>
#include <algorithm>
#include <climits>

QtTimers::QtTimers(QObject& owner, std::function<void(int id)> onFire)
    : m_owner(owner), m_onFire(std::move(onFire)) {}

// Periods are held to what QTimer takes as an int: 3,000,000,000 ms becomes 2,147,483,647, and a
// negative one becomes 1.
void QtTimers::arm(int id, int64_t ms) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(&m_owner);
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, id] {
            if (m_onFire)
                m_onFire(id);
        });
    }
    // A period of 0 would fire at every turn of the event loop.
    timer->start(static_cast<int>(std::clamp<int64_t>(ms, 1, INT_MAX)));
}

void QtTimers::kill(int id) {
    if (const auto found = m_timers.find(id); found != m_timers.end())
        found->second->stop();
}

void QtTimers::killAll() {
    for (const auto& [id, timer] : m_timers)
        timer->stop();
}

bool QtTimers::isRunning(int id) const {
    const auto found = m_timers.find(id);
    return found != m_timers.end() && found->second->isActive();
}

int64_t QtTimers::periodOf(int id) const {
    // isRunning() has already found the id, so at() cannot throw here.
    return isRunning(id) ? m_timers.at(id)->interval() : -1;
}
