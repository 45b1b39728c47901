#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the session ends: SIGTERM or SIGHUP (the log-off or shutdown of the desktop, or a
// service manager stopping the program) and the session manager's request to save data. A signal
// handler may do next to nothing, so it only writes to a pipe; the notifier turns that into an
// ordinary Qt signal on the user-interface thread.
class SessionEndWatcher : public QObject {
    Q_OBJECT

public:
    explicit SessionEndWatcher(QObject* parent = nullptr);
    ~SessionEndWatcher() override;

    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void sessionEnding();

private:
    void readSignals();

    QSocketNotifier* m_notifier = nullptr;
};
