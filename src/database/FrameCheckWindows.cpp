#include "database/FrameCheckWindows.h"

#include "app/CMainFrame.h"

namespace database {

std::optional<std::string> FrameCheckWindows::choose() {
    return ChooseDatabase(frame_, kind_, hooks_);
}

SelfCheckResult FrameCheckWindows::selfCheck(const std::string& path) {
    return SelfCheckChosen(frame_, path);
}

std::unique_ptr<ui::Progress> FrameCheckWindows::openWindow(const std::string& path,
                                                            int64_t entries) {
    return openWindow_(path, entries);
}

CheckEnd RunFrameCheck(CMainFrame& frame, session::Kind kind, ComparisonRun& run,
                       KindWindowOpener openWindow, int itemId, OpenHooks hooks) {
    FrameCheckWindows windows(frame, kind, std::move(openWindow), std::move(hooks));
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
