#pragma once

#include "ui/OperationGuard.h"
#include "ui/Prompter.h"

namespace ui {

// Passes every message on to the prompter that shows it, except once the session is ending:
// nobody is left to answer then, so each box is answered as one closed without a choice, and an
// operation that asks on its way out (keep what was added?) stops without waiting.
class SessionPrompter : public Prompter {
public:
    SessionPrompter(Prompter& shown, const OperationGuard& operations)
        : shown_(shown), operations_(operations) {}

    Answer ask(const Message& message) override {
        if (operations_.sessionEnding())
            return ClosedAnswer(message.buttons);
        return shown_.ask(message);
    }

private:
    Prompter& shown_;
    const OperationGuard& operations_;
};

} // namespace ui
