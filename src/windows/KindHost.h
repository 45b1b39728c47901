#pragma once

#include "session/DatabaseKind.h"
#include "session/KindEntryPoints.h"
#include "session/OpenDatabaseState.h"
#include "session/Settings.h"
#include "session/StoreContext.h"
#include "windows/OpenHooks.h"

#include <optional>
#include <string>

class PassHost;
class QWidget;

namespace ui {
class Prompter;
class StatusBar;
} // namespace ui

// What the kinds and the frames need of the main window, and nothing more: the owner of their
// windows, the store and the settings, the kind table, the status bar's progress, the open step's
// hooks and the open database's fields, the integrity pane, where passes run, the style of
// progress bars and the complete system's report chain. The main window implements it, so no kind
// knows the application shell, and none reads the frame's whole state.
class KindHost {
public:
    // The main window, over which a kind's dialogs and windows open.
    virtual QWidget& ownerWindow() = 0;
    virtual ui::Prompter& prompter() = 0;
    // What one operation started here reaches the store with.
    virtual session::StoreContext store() = 0;
    virtual session::Settings& settings() = 0;
    // Where each kind's work starts, as its folder registered it.
    virtual session::KindEntryPointTable& kindEntryPoints() = 0;
    // The main window's status bar, where a kind's restores show the bytes they copy.
    virtual ui::StatusBar& statusBarProgress() = 0;

    // What the application gives the open command (the recent list, help); empty parts without
    // the idle view.
    virtual OpenHooks openHooks() = 0;
    // The fields of the open database, which the open step sets, and the folder its dialog
    // starts in.
    virtual session::OpenDatabaseState openDatabase() = 0;
    virtual std::string& lastDatabaseFolder() = 0;
    // Shows the open database's integrity on the status bar, as the open step's self-check left
    // it, or takes it off, as Cancel in a check's window does.
    virtual void ShowDatabaseIntegrityPane() = 0;
    virtual void ClearDatabaseIntegrityPane() = 0;

    // Where the scheduled passes run; none while the frame has no idle view.
    virtual PassHost* passHost() = 0;
    // Whether the session ends: a pass stops at once.
    virtual bool sessionEnding() const = 0;
    // The progress bars of the kinds' windows: themed, or the classic look.
    virtual bool themedProgressBars() const = 0;

    // The complete system's reports, one after another, from the first component chosen (none:
    // the last component's report alone).
    virtual void StartReportChain(std::optional<session::Kind> first) = 0;

protected:
    ~KindHost() = default;
};
