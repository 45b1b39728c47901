/*
 * Turns SIGTERM, SIGHUP and the session manager's request into the single signal sessionEnding.
 * The handler writes a byte to the pipe, the notifier wakes the event loop, and readSignals
 * empties the pipe and emits.
 */
#include "app/SessionEndWatcher.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The pipe the signal handler writes to. Signal dispositions belong to the process, so this one
// descriptor pair is process-wide too; only one watcher installs the handlers at a time.
int g_signalPipe[2] = {-1, -1};

constexpr int kWatchedSignals[] = {SIGTERM, SIGHUP};

extern "C" void OnTerminatingSignal(int signal) {
    // write() may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SessionEndWatcher::SessionEndWatcher(QObject* parent) : QObject(parent) {
    // If the pipe already exists or can't be made, there is no notifier and isWatching() is false.
    // Non-blocking ends keep the handler from hanging on a full pipe and let the loop in
    // readSignals finish.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        struct sigaction action {};
        action.sa_handler = OnTerminatingSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : kWatchedSignals)
            ::sigaction(signal, &action, nullptr);
        m_notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndWatcher::readSignals);
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { emit sessionEnding(); }, Qt::DirectConnection);
    }
}

SessionEndWatcher::~SessionEndWatcher() {
    if (!m_notifier)
        return;
    // The handlers go before the pipe is closed, or a late signal would write to a closed
    // descriptor.
    for (const int signal : kWatchedSignals)
        ::signal(signal, SIG_DFL);
    delete m_notifier;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

void SessionEndWatcher::readSignals() {
    char buffer[64];
    bool received = false;
    // Signals that arrive together are drained together and give one sessionEnding.
    while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0)
        received = true;
    if (received)
        emit sessionEnding();
}
