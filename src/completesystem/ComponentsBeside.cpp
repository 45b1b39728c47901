#include "completesystem/ComponentsBeside.h"

#include <exception>

namespace completesystem {

bool RunsBeside(session::Kind kind) {
    return session::ComponentOf(kind).besideTheWalks;
}

ComponentsBeside::ComponentsBeside(Run run) {
    cancel_.turn = [this] { return held_.awaitTurn(); };
    thread_ = std::thread([this, run = std::move(run)] {
        std::exception_ptr error;
        try {
            run(held_, cancel_);
        } catch (...) {
            error = std::current_exception();
        }
        held_.workEnded(error);
    });
}

ComponentsBeside::~ComponentsBeside() {
    stop();
}

void ComponentsBeside::stop() {
    if (!thread_.joinable())
        return;
    held_.stop();
    thread_.join();
}

void ComponentsBeside::handOn(ui::Progress& window, ui::Prompter& prompter,
                              session::ComponentCancelState& run) {
    std::exception_ptr error;
    try {
        held_.handOn(window, prompter);
    } catch (...) {
        error = std::current_exception();
        held_.stop();
    }
    thread_.join();
    // What a component stored before another failed is the clean-up's to remove too.
    run.stored.insert(cancel_.stored.begin(), cancel_.stored.end());
    run.creationCancelled = run.creationCancelled || cancel_.creationCancelled;
    run.completeCheckCancelled = run.completeCheckCancelled || cancel_.completeCheckCancelled;
    if (error)
        std::rethrow_exception(error);
}

} // namespace completesystem
