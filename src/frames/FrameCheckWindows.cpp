#include "frames/FrameCheckWindows.h"

#include "windows/KindHost.h"

namespace frames {

bool XpStyleBars(KindHost& frame) {
    return frame.themedProgressBars();
}

std::unique_ptr<ProgressWindow> OpenKindWindow(KindHost& frame, const KindWindow& window,
                                               QWidget* owner, const std::string& path) {
    std::unique_ptr<ProgressWindow> opened = window.make(owner, XpStyleBars(frame));
    opened->setWindowTitle(QString::fromStdString(window.title + path));
    if (window.start)
        window.start(*opened);
    return opened;
}

KindCheckWindow CheckWindowOf(KindHost& frame, const KindWindow& window) {
    return {.open = [&frame, window](QWidget* owner,
                                     const std::string& path) -> std::unique_ptr<ui::Progress> {
                return OpenKindWindow(frame, window, owner, path);
            },
            .itemId = window.itemId,
            .completion = window.completion};
}

ui::WindowHooks FrameWindowHooks(KindHost& frame) {
    return {.openHelp = frame.openHooks().openHelp,
            .clearIntegrityPane = [&frame] { frame.ClearDatabaseIntegrityPane(); }};
}

std::optional<std::string> FrameCheckWindows::choose() {
    return database::ChooseDatabase(frame_, kind_, hooks_);
}

database::SelfCheckResult FrameCheckWindows::selfCheck(const std::string& path) {
    return database::SelfCheckChosen(frame_, path);
}

std::unique_ptr<ui::Progress> FrameCheckWindows::openWindow(const std::string& path, int64_t) {
    return open_(&frame_.ownerWindow(), path);
}

CheckEnd RunFrameCheck(KindHost& frame, session::Kind kind, ComparisonRun& run,
                       KindCheckWindow window) {
    FrameCheckWindows windows(frame, kind, std::move(window.open), frame.openHooks());
    return RunStandaloneCheck({.kind = kind,
                               .store = frame.store(),
                               .settings = frame.settings(),
                               .windows = windows,
                               .entryPoints = frame.kindEntryPoints(),
                               .itemId = window.itemId,
                               .completion = std::move(window.completion),
                               .hooks = FrameWindowHooks(frame),
                               .open = store::OpenForWork},
                              run);
}

} // namespace frames
