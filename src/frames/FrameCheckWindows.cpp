/*
 * Opens a kind's window and runs its standalone check in it. CheckWindowOf turns a window's
 * description into an opener, which RunFrameCheck gives to a FrameCheckWindows; the check gets the
 * database, the self-check and the window through that object, while host supplies store, settings
 * and hooks. The lambdas made here hold host by reference, so host must outlive them.
 */
#include "frames/FrameCheckWindows.h"

#include "windows/KindHost.h"

namespace frames {

bool XpStyleBars(KindHost& host) {
    return host.themedProgressBars();
}

std::unique_ptr<ProgressWindow> OpenKindWindow(KindHost& host, const KindWindow& window,
                                               QWidget* owner, const std::string& path) {
    std::unique_ptr<ProgressWindow> opened = window.make(owner, XpStyleBars(host));
    // Title and path are joined as they are: "Check: " and /a/b give "Check: /a/b", so the title
    // brings its own separator.
    opened->setWindowTitle(QString::fromStdString(window.title + path));
    if (window.start)
        window.start(*opened);
    return opened;
}

KindCheckWindow CheckWindowOf(KindHost& host, const KindWindow& window) {
    // The opener holds its own copy of window and can be called after the caller's description is
    // gone.
    return {.open = [&host, window](QWidget* owner,
                                    const std::string& path) -> std::unique_ptr<ui::Progress> {
                return OpenKindWindow(host, window, owner, path);
            },
            .itemId = window.itemId,
            .completion = window.completion};
}

ui::WindowHooks FrameWindowHooks(KindHost& host) {
    return {.openHelp = host.openHooks().openHelp,
            .clearIntegrityPane = [&host] { host.ClearDatabaseIntegrityPane(); }};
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

CheckEnd RunFrameCheck(KindHost& host, session::Kind kind, ComparisonRun& run,
                       KindCheckWindow window) {
    // Only open is moved out here; itemId and completion are still read from window below.
    FrameCheckWindows windows(host, kind, std::move(window.open), host.openHooks());
    return RunStandaloneCheck({.kind = kind,
                               .store = host.store(),
                               .settings = host.settings(),
                               .windows = windows,
                               .entryPoints = host.kindEntryPoints(),
                               .itemId = window.itemId,
                               .completion = std::move(window.completion),
                               .hooks = FrameWindowHooks(host),
                               .open = store::OpenForWork},
                              run);
}

} // namespace frames
