#pragma once

#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace ui {

// The window and the prompter of work that runs on a thread of its own beside the thread that owns
// the real ones: everything the work tells them is held, in its order, until the owning thread
// hands it on (handOn), so the window and the messages come out as if the work had run there, at
// that point. A message with more than OK to answer waits for the owning thread to show it.
// Before its turn, which the owner gives as it hands on, the work sees only the owner's stop as a
// Cancel, and waits for the turn (awaitTurn) before it stores anything: a run stopped before then
// stores nothing. In its turn, a poll for Cancel asks the window itself, through the owner, so a
// press is seen, or left pending, as if the work had run on the owner's thread.
class HeldWindow : public Progress, public Prompter {
public:
    // The work's side.
    void setText(int controlId, const std::string& text) override;
    void setFileIcon(const std::string& path) override;
    void setStatusIcon(StatusIcon icon) override;
    void setStatusIconAt(int controlId, StatusIcon icon) override;
    void setRange(int64_t lower, int64_t upper) override;
    void setStep(int64_t step) override;
    void setPosition(int64_t position) override;
    void offsetPosition(int64_t delta) override;
    void stepIt() override;
    void setSecondaryPosition(int64_t position) override;
    void offsetSecondaryPosition(int64_t delta) override;
    void disableSecondaryBar() override;
    void setBarPosition(int barId, int64_t position) override;
    void offsetBarPosition(int barId, int64_t delta) override;
    // The owning thread pumps the real window; here there is nothing to let through.
    void pump() override {}
    bool checkCancel() override;
    bool checkProceed() override { return false; }
    void enableOk(bool enabled) override;
    void enableProceed(bool enabled) override;
    void enableCancel(bool enabled) override;
    // The work never waits on the window for an answer; only its owner does.
    bool waitForAnswer() override { return false; }
    void finish() override;
    Answer ask(const Message& message) override;
    // False once the owner stopped the run before this turn came: the work stores nothing.
    bool awaitTurn();
    // The work is over: its error, if it threw, goes to the owner.
    void workEnded(std::exception_ptr error);
    // Told true as the work starts to wait for the owner to show a question, false once answered.
    void onWaitForOwner(std::function<void(bool waiting)> told);

    // The owner's side.
    // Ends the work short: checkCancel is true from now on, a turn not yet given never comes and
    // a question not yet shown is answered as a box closed unanswered.
    void stop();
    bool stopped() const;
    // Gives the work its turn and hands on everything it tells, in order, to window and prompter
    // until it ends, pumping window while it waits. Rethrows what the work threw.
    void handOn(Progress& window, Prompter& prompter);

private:
    using Told = std::function<void(Progress& window, Prompter& prompter)>;
    // What a call sets, for a call that only sets it (a text, a bar's position): a later call
    // with the same target makes a held one that no other call has followed since redundant.
    // 0 for the others.
    using Target = uint64_t;
    struct Held {
        Told told;
        Target target = 0;
    };
    void hold(Told told, Target target = 0);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Held> held_;
    std::function<void(bool waiting)> waitForOwner_;
    bool stopped_ = false;
    bool turnGiven_ = false;
    bool ended_ = false;
    std::exception_ptr error_;
};

} // namespace ui
