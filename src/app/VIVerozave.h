#pragma once

#include "database/OpenDatabaseCommand.h"
#include "schedule/PassHost.h"
#include "schedule/ScheduledPass.h"
#include "schedule/SchedulingControl.h"
#include "session/DatabaseKind.h"
#include "ui/CommandTarget.h"
#include "ui/DeviceSoundPlayer.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <string_view>

class QtTimers;
class QtTrayIcon;

namespace schedule {
class PassTray;
class TrayController;
} // namespace schedule

class CMainFrame;
class CDocu;

// The idle view: in place in every mode while no file-contents database is listed and no report
// is shown. It paints the program's picture and switches the frame between the six database modes;
// the engines of the other database kinds and of scheduled checking come to live here.
// Said by the check command in the file-contents mode while no database is open.
inline constexpr std::string_view kOpenBeforeCheckingText = "Open a database before checking.";

class VIVerozave : public QWidget, public CommandTarget, public PassHost {
    Q_OBJECT

public:
    // backgroundStart: the program was started with a command line, so the first paint starts
    // background checking instead of showing the window.
    VIVerozave(CMainFrame& frame, bool backgroundStart, QWidget* parent = nullptr);
    ~VIVerozave() override;

    CDocu& GetDocument();

    bool HasCommandHandler(int id) const override;
    bool OnCommand(int id) override;

    // The page bar's buttons do nothing under the idle view.
    void OnCommand129() {}
    void OnCommand130() {}

    // "Open an existing Database" in the file-contents mode, and the open step with which the
    // check commands of the other modes begin: m_bOpenCancelled tells them the user cancelled.
    void OnOpenDatabase();
    // Opens a file-contents database from the recent-database list.
    void OpenDatabaseFromPath(const std::string& path);
    // What the application gives the open command (the recent list, help).
    OpenHooks m_openHooks;
    std::string m_strDatabasePath;

    // Scheduled checking, which runs while this view is in place.
    void OnStartScheduledChecking();
    void OnStopScheduledChecking();
    // Starts scheduled checking in the background (tray icon, hidden window).
    void OnStartBackgroundChecking();
    // The schedule and its settings; scheduled checking stops first and stays stopped.
    void OnCheckingSchedule();
    void OnChangePassword();
    // "Adjust Darirudizi Configuration".
    void OnConfiguration();
    // The summary of what this session's scheduled passes logged (Cut, and a stop after a pass
    // wrote to the log): the log viewer's, unless replaced.
    void OnScheduledLogSummary();
    std::function<void()> m_showScheduledLogSummary;
    // The tray's side of background checking. Without one a background start keeps the window
    // shown, and a paint does not start it again.
    void SetBackgroundShell(schedule::BackgroundShell* shell);
    // "View Log File": scheduled checking stops, then the kept log is shown.
    void OnViewLogFile();
    // "Darirudizi Folder Permissions".
    void OnFolderPermissions();
    // The tray of background checking, and what a background pass shows there.
    schedule::TrayController& tray() { return *m_tray; }
    QtTrayIcon& trayIcon() { return *m_trayIcon; }
    schedule::PassTray& passTray() override;
    // A timer of this view fired.
    void OnTimer(int id);
    // Every timer of this view stops, as when a database is opened or a report shown in its place.
    void StopTimers();

    schedule::SchedulingControl& scheduling() { return *m_scheduling; }
    // What a logging pass run by this view's walk writes and reports through.
    schedule::PassEnvironment PassEnvironmentFor(bool background) override;
    QWidget& passOwner() override { return *this; }
    schedule::WalkMode walkMode() override;
    QtTimers& timers() { return *m_timers; }

    // 1 when the window is painted normally; 0 after a background start until the tray opens it.
    int m_windowOpened = 1;

    // State of the engines that live in this view.
    int m_bCompleteCheckCancelled = 0;
    int m_bOpenCancelled = 0;
    int m_bCancelled = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The one handler of every mode command: the kind's mode, as its row gives it, made current.
    void SwitchMode(session::Kind kind);
    // Writes the countdown bar's text and repaints the bar.
    void ShowCountdown(const std::string& text);
    void CreateTray();

    CMainFrame& m_frame;
    bool m_backgroundStartQueued = false;
    std::unique_ptr<QtTimers> m_timers;
    ui::DeviceSoundPlayer m_sound;
    std::unique_ptr<schedule::SchedulingControl> m_scheduling;
    schedule::BackgroundShell* m_backgroundShell = nullptr;
    std::unique_ptr<QtTrayIcon> m_trayIcon;
    std::unique_ptr<schedule::TrayController> m_tray;
};
