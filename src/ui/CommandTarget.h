#pragma once

// A window that handles some of the main window's commands. The frame offers each command first
// to the view in place, then to its own handlers; a command that nobody handles is disabled.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual bool HasCommandHandler(int id) const = 0;
    // Runs the handler; false when there is none.
    virtual bool OnCommand(int id) = 0;
};
