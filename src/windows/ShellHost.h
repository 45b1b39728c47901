#pragma once

#include "ui/ViewCommandTable.h"
#include "windows/KindHost.h"
#include "windows/ViewFrame.h"

#include <functional>
#include <string>

class CDocu;
class CListview;
class QAction;

// What the shell's own commands need of the main window beyond a kind's host and the shared
// windows' seam: the file-contents list (its document, its commands as the subsystems registered
// them), the commands on databases and logs, the command actions, the toolbars and the timers. The
// main window implements it; the kinds see only KindHost.
class ShellHost : public KindHost, public ViewFrame {
public:
    // Both seams give these; they are one and the same.
    using KindHost::kindEntryPoints;
    using KindHost::prompter;
    using KindHost::settings;
    using KindHost::store;

    // Sets the text of status pane 1 or 2 (pane 1 shows the open database's integrity).
    virtual void SetPaneText(int pane, const std::string& text) = 0;

    // The file-contents list: its document, its commands as the subsystems registered them.
    virtual CDocu& document() = 0;
    // Puts the list of the frame's open file-contents database in place, as the open and create
    // commands do; with the idle view back when the user declines the backup copy.
    virtual void ShowFileContentsList(const OpenHooks& hooks) = 0;
    virtual const ViewCommandTable<CListview>& listviewCommands() const = 0;
    virtual QWidget* activeView() const = 0;

    // The frame's commands and toolbars, as the list and its commands use them.
    virtual QAction* commandAction(int id) const = 0;
    // A handler of a command the view in place does not handle; an empty one removes it.
    virtual void SetCommandHandler(int id, std::function<void()> handler) = 0;
    virtual void UpdateCommandStates() = 0;
    // A kind was registered: its mode's command and button join the frame's, and its commands (and
    // the complete system's, once the last of its components is here) are offered from now on.
    virtual void KindRegistered() = 0;
    virtual void ShowAddFilesToolbar() = 0;
    virtual void ShowRemoveFilesToolbar() = 0;
    virtual void KillTimer(int id) = 0;
    // "Adjust Darirudizi Configuration": the sheet, then its values put to use at once.
    virtual void RunConfiguration() = 0;

protected:
    ~ShellHost() = default;
};
