#include "schedule/QtLogCommands.h"

#include "schedule/LogViewer.h"
#include "schedule/QtLogViewerWindows.h"
#include "session/ConfigValues.h"
#include "session/ShellCommands.h"
#include "windows/FrameStatusBar.h"
#include "windows/ShellHost.h"

namespace schedule {

namespace {

// Runs a use of the viewer over the frame's state. scheduleFolder: empty for an import, which
// needs no folder of the program's.
template <typename Use> void WithViewer(ShellHost& frame, std::string scheduleFolder, Use&& use) {
    MainFrameState& state = frame.state();
    FrameStatusBar status(frame);
    QtLogViewerWindows windows(frame);
    LogViewer viewer({state.m_truncateLogView, state.m_bUseAlternativeLogKey, state.m_logViewKey,
                      state.m_importedLogPath, state.m_viewingKeptLog, state.m_logViewPath},
                     {state.m_fileKey, state.m_logIv, std::move(scheduleFolder),
                      state.m_invertColours == 1, frame.prompter(), status, windows});
    use(viewer);
}

// The Checking Schedule folder; nothing, after "Registry error.", when it cannot be read.
std::optional<std::string> ScheduleFolder(ShellHost& frame) {
    return session::ReadFolderValue(session::Folder::CheckingSchedule, frame.prompter());
}

} // namespace

void RunScheduledLogSummary(ShellHost& frame) {
    if (const auto folder = ScheduleFolder(frame))
        WithViewer(frame, *folder, [](LogViewer& viewer) { viewer.ScheduledLogSummary(); });
}

void RunViewLogFile(ShellHost& frame) {
    if (const auto folder = ScheduleFolder(frame))
        WithViewer(frame, *folder, [](LogViewer& viewer) { viewer.ViewLogFile(); });
}

void RunImportLogFile(ShellHost& frame) {
    WithViewer(frame, {}, [](LogViewer& viewer) { viewer.ImportLogFile(); });
}

void RegisterLogCommands(ShellHost& frame, ViewCommandTable<CListview>& listviewCommands) {
    listviewCommands.registerCommand(shell::cmd::kViewLogFile,
                                     {[&frame](CListview&) { RunViewLogFile(frame); }});
    frame.SetCommandHandler(shell::cmd::kImportLogFile, [&frame] { RunImportLogFile(frame); });
}

} // namespace schedule
