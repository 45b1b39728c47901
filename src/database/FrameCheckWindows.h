#pragma once

#include "database/CheckFrame.h"
#include "database/OpenDatabaseCommand.h"

#include <functional>
#include <memory>
#include <string>

class CMainFrame;

// The standalone check frame in the main window: what a kind's check slot calls.
namespace database {

// Opens the kind's progress window over the main window, captioned for the database.
using KindWindowOpener =
    std::function<std::unique_ptr<ui::Progress>(const std::string& path, int64_t entries)>;

// The kind's check window: how it opens, where it shows the item in hand, and what it shows once
// the report is stored.
struct KindCheckWindow {
    KindWindowOpener open;
    int itemId = ui::progress_ids::kCheckFile;
    std::function<void(ui::Progress& window)> completed = {};
};

// The open command's dialog and self-check, and the kind's window.
class FrameCheckWindows : public StandaloneCheckWindows {
public:
    FrameCheckWindows(CMainFrame& frame, session::Kind kind, KindCheckWindow window,
                      OpenHooks hooks = {})
        : frame_(frame), kind_(kind), window_(std::move(window)), hooks_(std::move(hooks)) {}

    std::optional<std::string> choose() override;
    SelfCheckResult selfCheck(const std::string& path) override;
    std::unique_ptr<ui::Progress> openWindow(const std::string& path, int64_t entries) override;
    void completed(ui::Progress& window) override;

private:
    CMainFrame& frame_;
    session::Kind kind_;
    KindCheckWindow window_;
    OpenHooks hooks_;
};

// The standalone check of a database of kind, chosen by the user, in the kind's window.
CheckEnd RunFrameCheck(CMainFrame& frame, session::Kind kind, ComparisonRun& run,
                       KindCheckWindow window, OpenHooks hooks = {});

} // namespace database
