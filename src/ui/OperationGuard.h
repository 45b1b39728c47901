#pragma once

#include <functional>

namespace ui {

// One long operation at a time, and the end of the session answered only between operations.
//
// Every command that starts an engine holds a Scope for as long as the engine runs; while one is
// held, no timer, tray command or menu starts a second one. When the session ends meanwhile, the
// engine's cancel polls see sessionEnding() and it stops at its next safe point; what the end of
// the session does (the clean-up that wipes plain working copies) waits until the scope is left,
// so nothing is wiped under a running operation.
class OperationGuard {
public:
    class Scope {
    public:
        explicit Scope(OperationGuard& guard);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // False when another operation is running or the session is ending: the command then
        // starts nothing.
        bool started() const { return guard_ != nullptr; }

    private:
        OperationGuard* guard_ = nullptr;
    };

    bool running() const { return running_; }
    bool sessionEnding() const { return sessionEnding_; }

    // The session ends. With no operation running, atEnd runs now; otherwise once the operation
    // has stopped and its scope is left. A second end while the first waits keeps the first.
    // atEnd must not throw: it runs from a destructor.
    void endSession(std::function<void()> atEnd);

private:
    void release();

    bool running_ = false;
    bool sessionEnding_ = false;
    std::function<void()> atEnd_;
};

} // namespace ui
