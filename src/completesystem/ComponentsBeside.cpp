/*
 * Runs each given component on a thread of its own, against a held window and a cancel state of
 * its own, and lets them store one after another. A component walks until it asks for its turn;
 * asking ends its walk, then waits for its place and for walking_ to reach zero. mutex_ guards
 * that count and the walk states, and changed_ wakes the waiters. The driver uses driverTurn for
 * its own component, then handOn, which starts any not yet begun, follows each in order and merges
 * its outcome.
 */
#include "completesystem/ComponentsBeside.h"

#include "ui/PumpPacer.h"

#include <exception>

namespace completesystem {

bool RunsBeside(session::Kind kind) {
    return session::ComponentOf(kind).runsBeside;
}

ComponentsBeside::ComponentsBeside(const std::vector<session::Kind>& kinds, Run run)
    : run_(std::move(run)) {
    for (const session::Kind kind : kinds) {
        auto one = std::make_unique<Beside>();
        one->kind = kind;
        Beside& it = *one;
        // Its walk is over once its turn is asked for: what follows is its store.
        it.cancel.turn = [this, &it] {
            mark(it, Walk::Done);
            if (!it.held.awaitTurn())
                return false;
            awaitNoneWalking({});
            return !it.held.stopped();
        };
        // A question it waits on is shown at its place, after every store before it: meanwhile
        // it walks no more.
        it.held.onWaitForOwner([this, &it](bool waiting) {
            mark(it, waiting ? Walk::WaitingOnOwner : Walk::Walking);
        });
        beside_.push_back(std::move(one));
    }
}

ComponentsBeside::~ComponentsBeside() {
    stop();
}

void ComponentsBeside::mark(Beside& one, Walk walk) {
    {
        const std::lock_guard lock(mutex_);
        // Done is final, so a question asked while storing does not count as walking again. With
        // three walking, one asking for its turn brings walking_ to 2 and one waiting on a
        // question to 1, until the answer makes it 2 again.
        if (one.walk == Walk::Done || one.walk == walk)
            return;
        if (one.walk == Walk::Walking)
            --walking_;
        if (walk == Walk::Walking)
            ++walking_;
        one.walk = walk;
    }
    changed_.notify_all();
}

void ComponentsBeside::awaitNoneWalking(const std::function<void()>& pump) {
    std::unique_lock lock(mutex_);
    while (!changed_.wait_for(lock, ui::kPumpInterval, [this] { return walking_ == 0; }))
        if (pump) {
            // The mutex is let go while pumping, so mark can still change the count.
            lock.unlock();
            pump();
            lock.lock();
        }
}

void ComponentsBeside::start() {
    {
        const std::lock_guard lock(mutex_);
        if (started_)
            return;
        started_ = true;
    }
    for (const std::unique_ptr<Beside>& one : beside_) {
        // Counted before its thread exists, so a driver's turn right after start() cannot find
        // zero while a walk is about to begin.
        mark(*one, Walk::Walking);
        Beside& it = *one;
        it.thread = std::thread([this, &it] {
            std::exception_ptr error;
            try {
                run_(it.kind, it.held, it.cancel);
            } catch (...) {
                error = std::current_exception();
            }
            // Covers a run that threw or never asked for its turn, which would otherwise keep
            // walking_ above zero.
            mark(it, Walk::Done);
            it.held.workEnded(error);
        });
    }
}

std::function<bool()> ComponentsBeside::driverTurn(ui::Progress& window) {
    return [this, &window] {
        awaitNoneWalking([&window] { window.pump(); });
        return true;
    };
}

void ComponentsBeside::stop() {
    // All are told to stop before any is joined, since one in its turn may be waiting for
    // another's walk to end.
    for (const std::unique_ptr<Beside>& one : beside_)
        one->held.stop();
    for (const std::unique_ptr<Beside>& one : beside_)
        if (one->thread.joinable())
            one->thread.join();
}

void ComponentsBeside::handOn(ui::Progress& window, ui::Prompter& prompter,
                              session::ComponentCancelState& run) {
    start();
    for (const std::unique_ptr<Beside>& one : beside_) {
        if (run.creationCancelled || run.completeCheckCancelled)
            break;
        std::exception_ptr error;
        try {
            one->held.handOn(window, prompter);
        } catch (...) {
            error = std::current_exception();
            one->held.stop();
        }
        // Joined before its cancel state is read, as the thread may change it until it ends.
        one->thread.join();
        // What a component stored before another failed is the clean-up's to remove too.
        const session::ComponentCancelState& cancel = one->cancel;
        run.stored.insert(cancel.stored.begin(), cancel.stored.end());
        run.creationCancelled = run.creationCancelled || cancel.creationCancelled;
        run.completeCheckCancelled = run.completeCheckCancelled || cancel.completeCheckCancelled;
        if (error) {
            stop();
            std::rethrow_exception(error);
        }
    }
    stop();
}

} // namespace completesystem
