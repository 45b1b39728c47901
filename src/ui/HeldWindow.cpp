/*
 * Turns calls made on a working thread into closures that the owning thread runs later on the real
 * window and prompter. Such calls queue up, and handOn takes the whole queue at a time and runs it
 * in order. One mutex guards the queue and the flags, and one condition variable serves both
 * directions: new calls, the end of the work, the turn, a stop and answers. Only awaitTurn,
 * checkCancel in its turn and a question with more than OK make the work wait.
 */
#include "ui/HeldWindow.h"

#include "ui/PumpPacer.h"

#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace ui {

namespace {

// The target of a call that only sets what it names; a control's or a bar's id goes in the low
// half.
constexpr uint64_t Sets(uint64_t what, int id = 0) {
    // The kind fills the upper 32 bits, so Sets(kText, 1004) is 4294967296 + 1004 = 4294968300.
    // The cast to unsigned keeps a negative id from spreading into the kind. Kinds start at 1, so
    // no target comes out as 0, the value for calls that must all be kept.
    return (what << 32) | static_cast<uint32_t>(id);
}
constexpr uint64_t kText = 1, kFileIcon = 2, kStatusIcon = 3, kStatusIconAt = 4, kPosition = 5,
                   kSecondaryPosition = 6, kBarPosition = 7;

} // namespace

// With setPosition(10), offsetPosition(5) and setPosition(20) held, all three stay: the offset has
// target 0 and ends the backward search.
void HeldWindow::hold(Told told, Target target) {
    {
        const std::lock_guard lock(mutex_);
        // A walk tells its window of every entry: only the last of what a run of such calls set
        // is kept, so a walk's held calls stay as few as the targets it sets. The latest call goes
        // last, so the window ends as the calls would have left it, whatever they overlap.
        if (target != 0)
            for (auto it = held_.rbegin(); it != held_.rend() && it->target != 0; ++it)
                if (it->target == target) {
                    // A reverse iterator's base lies one past its element, so next(it).base() is
                    // the element itself. The erase invalidates the loop's iterators, hence the
                    // break.
                    held_.erase(std::next(it).base());
                    break;
                }
        held_.push_back({std::move(told), target});
    }
    changed_.notify_all();
}

void HeldWindow::setText(int controlId, const std::string& text) {
    hold([controlId, text](Progress& window, Prompter&) { window.setText(controlId, text); },
         Sets(kText, controlId));
}

void HeldWindow::setFileIcon(const std::string& path) {
    hold([path](Progress& window, Prompter&) { window.setFileIcon(path); }, Sets(kFileIcon));
}

void HeldWindow::setStatusIcon(StatusIcon icon) {
    hold([icon](Progress& window, Prompter&) { window.setStatusIcon(icon); }, Sets(kStatusIcon));
}

void HeldWindow::setStatusIconAt(int controlId, StatusIcon icon) {
    hold(
        [controlId, icon](Progress& window, Prompter&) { window.setStatusIconAt(controlId, icon); },
        Sets(kStatusIconAt, controlId));
}

void HeldWindow::setRange(int64_t lower, int64_t upper) {
    hold([lower, upper](Progress& window, Prompter&) { window.setRange(lower, upper); });
}

void HeldWindow::setStep(int64_t step) {
    hold([step](Progress& window, Prompter&) { window.setStep(step); });
}

void HeldWindow::setPosition(int64_t position) {
    hold([position](Progress& window, Prompter&) { window.setPosition(position); },
         Sets(kPosition));
}

void HeldWindow::offsetPosition(int64_t delta) {
    hold([delta](Progress& window, Prompter&) { window.offsetPosition(delta); });
}

void HeldWindow::stepIt() {
    hold([](Progress& window, Prompter&) { window.stepIt(); });
}

void HeldWindow::setSecondaryPosition(int64_t position) {
    hold([position](Progress& window, Prompter&) { window.setSecondaryPosition(position); },
         Sets(kSecondaryPosition));
}

void HeldWindow::offsetSecondaryPosition(int64_t delta) {
    hold([delta](Progress& window, Prompter&) { window.offsetSecondaryPosition(delta); });
}

void HeldWindow::disableSecondaryBar() {
    hold([](Progress& window, Prompter&) { window.disableSecondaryBar(); });
}

void HeldWindow::setBarPosition(int barId, int64_t position) {
    hold([barId, position](Progress& window, Prompter&) { window.setBarPosition(barId, position); },
         Sets(kBarPosition, barId));
}

void HeldWindow::offsetBarPosition(int barId, int64_t delta) {
    hold([barId, delta](Progress& window, Prompter&) { window.offsetBarPosition(barId, delta); });
}

bool HeldWindow::checkCancel() {
    std::unique_lock lock(mutex_);
    if (stopped_ || !turnGiven_)
        return stopped_;
    // In its turn the work polls the window itself, through the owner, as it would on its thread.
    const auto pressed = std::make_shared<std::optional<bool>>();
    // Pushed directly, since hold would lock the mutex this thread already has. The answer is
    // shared because a stop can end the wait before the call has run, and the call then still
    // needs somewhere to write.
    held_.push_back({[this, pressed](Progress& window, Prompter&) {
        const bool cancel = window.checkCancel();
        {
            const std::lock_guard answered(mutex_);
            *pressed = cancel;
        }
        changed_.notify_all();
    }});
    changed_.notify_all();
    changed_.wait(lock, [&] { return pressed->has_value() || stopped_; });
    // No answer here means that a stop ended the wait, which counts as Cancel.
    return pressed->value_or(true);
}

void HeldWindow::enableOk(bool enabled) {
    hold([enabled](Progress& window, Prompter&) { window.enableOk(enabled); });
}

void HeldWindow::enableProceed(bool enabled) {
    hold([enabled](Progress& window, Prompter&) { window.enableProceed(enabled); });
}

void HeldWindow::enableCancel(bool enabled) {
    hold([enabled](Progress& window, Prompter&) { window.enableCancel(enabled); });
}

void HeldWindow::finish() {
    hold([](Progress& window, Prompter&) { window.finish(); });
}

Answer HeldWindow::ask(const Message& message) {
    // A box with OK alone has one answer: the work need not wait for it to be shown.
    if (message.buttons == Buttons::Ok) {
        hold([message](Progress&, Prompter& prompter) { prompter.ask(message); });
        return Answer::Ok;
    }
    const auto answer = std::make_shared<std::optional<Answer>>();
    hold([this, message, answer](Progress&, Prompter& prompter) {
        const Answer given = prompter.ask(message);
        {
            const std::lock_guard lock(mutex_);
            *answer = given;
        }
        changed_.notify_all();
    });
    if (waitForOwner_)
        waitForOwner_(true);
    Answer given = ClosedAnswer(message.buttons);
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return answer->has_value() || stopped_; });
        // An answer already given wins over a stop; ClosedAnswer stands only when none came.
        given = answer->value_or(given);
    }
    if (waitForOwner_)
        waitForOwner_(false);
    return given;
}

bool HeldWindow::awaitTurn() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return turnGiven_ || stopped_; });
    return !stopped_;
}

void HeldWindow::workEnded(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex_);
        // Set under one lock with the error, so an owner that sees ended_ also finds the error.
        ended_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
}

void HeldWindow::onWaitForOwner(std::function<void(bool waiting)> told) {
    waitForOwner_ = std::move(told);
}

void HeldWindow::stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool HeldWindow::stopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

void HeldWindow::handOn(Progress& window, Prompter& prompter) {
    {
        const std::lock_guard lock(mutex_);
        turnGiven_ = true;
    }
    changed_.notify_all();
    for (;;) {
        std::deque<Held> told;
        bool ended = false;
        {
            std::unique_lock lock(mutex_);
            // The timeout brings the loop round to pump the window while the work is quiet. A stop
            // alone does not end the loop; workEnded does.
            changed_.wait_for(lock, kPumpInterval, [this] { return !held_.empty() || ended_; });
            // The calls run after the lock is released, as those of checkCancel and ask take the
            // mutex themselves. ended_ is read under the same lock as the swap, so the last batch
            // is not lost.
            told.swap(held_);
            ended = ended_;
        }
        for (const Held& each : told)
            each.told(window, prompter);
        // The work tells nothing more once it has ended.
        if (ended)
            break;
        if (told.empty())
            window.pump();
    }
    // Thrown only after the last batch, so what the work told before it failed is still handed on.
    if (error_)
        std::rethrow_exception(error_);
}

} // namespace ui
