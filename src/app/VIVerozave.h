#pragma once

#include "database/OpenDatabaseCommand.h"
#include "session/DatabaseKind.h"
#include "ui/CommandTarget.h"

#include <QWidget>

class CMainFrame;
class CDocu;

// The idle view: in place in every mode while no file-contents database is listed and no report
// is shown. It paints the program's picture and switches the frame between the six database modes;
// the engines of the other database kinds and of scheduled checking come to live here.
class VIVerozave : public QWidget, public CommandTarget {
    Q_OBJECT

public:
    // backgroundStart: the program was started with a command line, so the first paint starts
    // background checking instead of showing the window.
    VIVerozave(CMainFrame& frame, bool backgroundStart, QWidget* parent = nullptr);

    CDocu& GetDocument();

    bool HasCommandHandler(int id) const override;
    bool OnCommand(int id) override;

    void OnFileContentsMode() { SwitchMode(session::Kind::FileContents); }
    void OnDirectoryStructureMode() { SwitchMode(session::Kind::DirectoryStructure); }
    void OnPermissionsMode() { SwitchMode(session::Kind::Permissions); }
    void OnRegistryMode() { SwitchMode(session::Kind::Registry); }
    void OnCompleteSystemMode() { SwitchMode(session::Kind::CompleteSystem); }
    void OnServicesMode() { SwitchMode(session::Kind::Services); }
    // The page bar's buttons do nothing under the idle view.
    void OnCommand129() {}
    void OnCommand130() {}

    // "Open an existing Database" in the file-contents mode, and the open step with which the
    // check commands of the other modes begin: m_bOpenCancelled tells them the user cancelled.
    void OnOpenDatabase();
    // Opens a file-contents database from the recent-database list.
    void OpenDatabaseFromPath(const std::string& path);
    // What the application gives the open command (the recent list, help).
    database::OpenHooks m_openHooks;
    std::string m_strDatabasePath;

    // Starts scheduled checking in the background (tray icon, hidden window); it comes with
    // scheduled checking and does nothing yet.
    void OnStartBackgroundChecking();

    // 1 when the window is painted normally; 0 after a background start until the tray opens it.
    int m_windowOpened = 1;

    // State of the engines that live in this view.
    int m_bCompleteCheckCancelled = 0;
    int m_bOpenCancelled = 0;
    int m_bCancelled = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SwitchMode(session::Kind kind);

    CMainFrame& m_frame;
    bool m_backgroundStartQueued = false;
};
