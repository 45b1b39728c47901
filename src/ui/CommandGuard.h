#pragma once

#include "ui/Prompter.h"

#include <exception>

namespace ui {

// Runs a command or an event handler so that no exception leaves it for the event loop: whatever
// escapes is shown to the user as an error.
template <typename Command> void RunReportingErrors(Prompter& prompter, Command&& command) {
    try {
        command();
    } catch (const std::exception& error) {
        prompter.error(error.what());
    }
}

} // namespace ui
