#pragma once

#include "schedule/ScheduledPass.h"
#include "schedule/SchedulingControl.h"
#include "session/KindEntryPoints.h"
#include "session/Settings.h"
#include "ui/ViewCommandTable.h"
#include "windows/OpenHooks.h"
#include "windows/ViewFrame.h"

#include <functional>
#include <string>

class CDocu;
class CListview;
class QAction;

namespace schedule {
class PassTray;
}

// Where the scheduled passes of every kind run: the idle view, which holds the walk, the tray of
// background checking and what a pass logs through.
class PassHost {
public:
    // The window of a window pass opens over it.
    virtual QWidget& passOwner() = 0;
    virtual schedule::WalkMode walkMode() = 0;
    // What a logging pass writes and reports through.
    virtual schedule::PassEnvironment PassEnvironmentFor(bool background) = 0;
    // What a background pass shows in the tray.
    virtual schedule::PassTray& passTray() = 0;

protected:
    ~PassHost() = default;
};

// What the kinds, the commands on databases and the file-contents list need of the main window
// beyond the shared windows' seam: the owner of their dialogs, the open command's hooks, the
// integrity pane, where passes run, the list's commands and the frame's own commands. The main
// window implements it, so no kind knows the application shell.
class KindHost : public ViewFrame {
public:
    // The main window, over which a kind's dialogs and windows open.
    virtual QWidget& ownerWindow() = 0;
    // What the application gives the open command (the recent list, help); empty parts without
    // the idle view.
    virtual OpenHooks openHooks() = 0;

    // Sets the text of status pane 1 or 2 (pane 1 shows the open database's integrity).
    virtual void SetPaneText(int pane, const std::string& text) = 0;
    // Takes the database's integrity off the status bar, as Cancel in a check's window does.
    virtual void ClearDatabaseIntegrityPane() = 0;

    // Where the scheduled passes run; none while the frame has no idle view.
    virtual PassHost* passHost() = 0;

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
    virtual void ShowAddFilesToolbar() = 0;
    virtual void ShowRemoveFilesToolbar() = 0;
    virtual void KillTimer(int id) = 0;
    // "Adjust Darirudizi Configuration": the sheet, then its values put to use at once.
    virtual void RunConfiguration() = 0;

protected:
    ~KindHost() = default;
};
