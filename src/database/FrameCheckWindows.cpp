/*
 * Joins the standalone check to the main window: RunFrameCheck builds the windows object from the
 * frame, the kind and its window, and hands it to RunStandaloneCheck, which works through the
 * StandaloneCheckWindows interface.
 */
#include "database/FrameCheckWindows.h"

#include "app/CMainFrame.h"

namespace database {

std::optional<std::string> FrameCheckWindows::choose() {
    return ChooseDatabase(frame_, kind_, hooks_);
}

SelfCheckResult FrameCheckWindows::selfCheck(const std::string& path) {
    return SelfCheckChosen(frame_, path);
}

// The kind has to supply open, as it is called without a test; completed may be left empty.
std::unique_ptr<ui::Progress> FrameCheckWindows::openWindow(const std::string& path,
                                                            int64_t entries) {
    return window_.open(path, entries);
}

void FrameCheckWindows::completed(ui::Progress& window) {
    if (window_.completed)
        window_.completed(window);
}

CheckEnd RunFrameCheck(CMainFrame& frame, session::Kind kind, ComparisonRun& run,
                       KindCheckWindow window, OpenHooks hooks) {
    // Read before window is moved from, so that nothing is taken from it afterwards.
    const int itemId = window.itemId;
    FrameCheckWindows windows(frame, kind, std::move(window), std::move(hooks));
    // The windows object and the run are passed by reference; both outlive the call, which returns
    // the end of the check.
    return RunStandaloneCheck({.kind = kind,
                               .store = frame.store(),
                               .settings = frame.settings(),
                               .windows = windows,
                               .entryPoints = frame.kindEntryPoints(),
                               .itemId = itemId,
                               .open = store::OpenForWork},
                              run);
}

} // namespace database
