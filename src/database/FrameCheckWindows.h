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

// The open command's dialog and self-check, and the kind's window.
class FrameCheckWindows : public StandaloneCheckWindows {
public:
    FrameCheckWindows(CMainFrame& frame, session::Kind kind, KindWindowOpener openWindow,
                      OpenHooks hooks = {})
        : frame_(frame), kind_(kind), openWindow_(std::move(openWindow)), hooks_(std::move(hooks)) {
    }

    std::optional<std::string> choose() override;
    SelfCheckResult selfCheck(const std::string& path) override;
    std::unique_ptr<ui::Progress> openWindow(const std::string& path, int64_t entries) override;

private:
    CMainFrame& frame_;
    session::Kind kind_;
    KindWindowOpener openWindow_;
    OpenHooks hooks_;
};

// The standalone check of a database of kind, chosen by the user, in the kind's window.
CheckEnd RunFrameCheck(CMainFrame& frame, session::Kind kind, ComparisonRun& run,
                       KindWindowOpener openWindow, int itemId = ui::progress_ids::kCheckFile,
                       OpenHooks hooks = {});

} // namespace database
