#include "ui/HeldWindow.h"

#include "ui/PumpPacer.h"

#include <memory>
#include <optional>
#include <utility>

namespace ui {

void HeldWindow::hold(Told told) {
    {
        const std::lock_guard lock(mutex_);
        held_.push_back(std::move(told));
    }
    changed_.notify_all();
}

void HeldWindow::setText(int controlId, const std::string& text) {
    hold([controlId, text](Progress& window, Prompter&) { window.setText(controlId, text); });
}

void HeldWindow::setFileIcon(const std::string& path) {
    hold([path](Progress& window, Prompter&) { window.setFileIcon(path); });
}

void HeldWindow::setStatusIcon(StatusIcon icon) {
    hold([icon](Progress& window, Prompter&) { window.setStatusIcon(icon); });
}

void HeldWindow::setStatusIconAt(int controlId, StatusIcon icon) {
    hold([controlId, icon](Progress& window, Prompter&) { window.setStatusIconAt(controlId, icon); });
}

void HeldWindow::setRange(int64_t lower, int64_t upper) {
    hold([lower, upper](Progress& window, Prompter&) { window.setRange(lower, upper); });
}

void HeldWindow::setStep(int64_t step) {
    hold([step](Progress& window, Prompter&) { window.setStep(step); });
}

void HeldWindow::setPosition(int64_t position) {
    hold([position](Progress& window, Prompter&) { window.setPosition(position); });
}

void HeldWindow::offsetPosition(int64_t delta) {
    hold([delta](Progress& window, Prompter&) { window.offsetPosition(delta); });
}

void HeldWindow::stepIt() {
    hold([](Progress& window, Prompter&) { window.stepIt(); });
}

void HeldWindow::setSecondaryPosition(int64_t position) {
    hold([position](Progress& window, Prompter&) { window.setSecondaryPosition(position); });
}

void HeldWindow::offsetSecondaryPosition(int64_t delta) {
    hold([delta](Progress& window, Prompter&) { window.offsetSecondaryPosition(delta); });
}

void HeldWindow::disableSecondaryBar() {
    hold([](Progress& window, Prompter&) { window.disableSecondaryBar(); });
}

void HeldWindow::setBarPosition(int barId, int64_t position) {
    hold([barId, position](Progress& window, Prompter&) { window.setBarPosition(barId, position); });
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
    held_.push_back([this, pressed](Progress& window, Prompter&) {
        const bool cancel = window.checkCancel();
        {
            const std::lock_guard answered(mutex_);
            *pressed = cancel;
        }
        changed_.notify_all();
    });
    changed_.notify_all();
    changed_.wait(lock, [&] { return pressed->has_value() || stopped_; });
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
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return answer->has_value() || stopped_; });
    return answer->value_or(ClosedAnswer(message.buttons));
}

bool HeldWindow::awaitTurn() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return turnGiven_ || stopped_; });
    return !stopped_;
}

void HeldWindow::workEnded(std::exception_ptr error) {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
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
        std::deque<Told> told;
        bool ended = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait_for(lock, kPumpInterval, [this] { return !held_.empty() || ended_; });
            told.swap(held_);
            ended = ended_;
        }
        for (const Told& each : told)
            each(window, prompter);
        // The work tells nothing more once it has ended.
        if (ended)
            break;
        if (told.empty())
            window.pump();
    }
    if (error_)
        std::rethrow_exception(error_);
}

} // namespace ui
