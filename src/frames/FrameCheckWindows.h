#pragma once

#include "database/OpenDatabaseCommand.h"
#include "frames/CheckFrame.h"
#include "windows/ProgressWindow.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

class KindHost;
class QWidget;

// The standalone check frame in the main window: what a kind's check slot calls. The window pass
// opens the same window through LoggedPassContext.
namespace frames {

// Makes the kind's check window over owner (the main window, or the idle view in a pass),
// captioned for the database; the frame wires and shows it.
using KindWindowOpener =
    std::function<std::unique_ptr<ui::Progress>(QWidget* owner, const std::string& path)>;

// The kind's check window: how it is made, where it shows the item in hand, and the fields that end
// a check that ran through.
struct KindCheckWindow {
    KindWindowOpener open;
    int itemId = ui::progress_ids::kCheckFile;
    ui::Completion completion = {};
};

// Whether the kinds' windows draw their bars in the XP style, as the host says.
bool XpStyleBars(KindHost& host);

// A kind's window of class Window over owner, captioned with title, for the frame to wire and
// show.
template <class Window>
std::unique_ptr<Window> MakeKindWindow(KindHost& host, QWidget* owner, const std::string& title) {
    auto window = std::make_unique<Window>(owner, XpStyleBars(host));
    window->setWindowTitle(QString::fromStdString(title));
    return window;
}

// A kind's window as its plug-in states it: its class, the title its caption starts with (the
// database's path follows), where it shows the item in hand, the fields and mark of its ending,
// and the texts it shows first.
struct KindWindow {
    std::unique_ptr<ProgressWindow> (*make)(QWidget* owner, bool xpStyle) = nullptr;
    std::string title;
    int itemId = ui::progress_ids::kCheckFile;
    ui::Completion completion = {};
    void (*start)(ui::Progress& window) = nullptr;
};

// The kind's window of class Window; a creation window takes no style of bars.
template <class Window>
KindWindow WindowOf(std::string_view title, int itemId = ui::progress_ids::kCheckFile,
                    ui::Completion completion = {}, void (*start)(ui::Progress&) = nullptr) {
    return {.make = [](QWidget* owner, bool xpStyle) -> std::unique_ptr<ProgressWindow> {
                if constexpr (std::is_constructible_v<Window, QWidget*, bool>)
                    return std::make_unique<Window>(owner, xpStyle);
                else
                    return std::make_unique<Window>(owner);
            },
            .title = std::string(title),
            .itemId = itemId,
            .completion = std::move(completion),
            .start = start};
}

// The kind's window over owner (the main window, or the idle view in a pass), captioned with its
// title and path, its first texts shown; not yet wired or shown.
std::unique_ptr<ProgressWindow> OpenKindWindow(KindHost& host, const KindWindow& window,
                                               QWidget* owner, const std::string& path);

// The kind's check window, of the standalone check and of the window pass.
KindCheckWindow CheckWindowOf(KindHost& host, const KindWindow& window);

// What every window a frame opens in the main window is wired to: Help to the idle view's help
// opener, Cancel to the clearing of the integrity pane.
ui::WindowHooks FrameWindowHooks(KindHost& host);

// The open command's dialog and self-check, and the kind's window.
class FrameCheckWindows : public StandaloneCheckWindows {
public:
    FrameCheckWindows(KindHost& host, session::Kind kind, KindWindowOpener open,
                      OpenHooks hooks = {})
        : frame_(host), kind_(kind), open_(std::move(open)), hooks_(std::move(hooks)) {}

    std::optional<std::string> choose() override;
    database::SelfCheckResult selfCheck(const std::string& path) override;
    std::unique_ptr<ui::Progress> openWindow(const std::string& path, int64_t entries) override;

private:
    KindHost& frame_;
    session::Kind kind_;
    KindWindowOpener open_;
    OpenHooks hooks_;
};

// The standalone check of a database of kind, chosen by the user, in the kind's window.
CheckEnd RunFrameCheck(KindHost& host, session::Kind kind, ComparisonRun& run,
                       KindCheckWindow window);

} // namespace frames
