/*
 * Connects the complete-system check to the main window: RunCompleteSystemCheck builds one adapter
 * over the host and gives it to CheckCompleteSystemDatabase, which asks it for each dialog and
 * window. The adapter keeps a reference to the host and one set of open hooks, used for both
 * choosing the database and the selection's help. An empty optional from either choice means that
 * nothing was chosen.
 */
#include "completesystem/CCompcheck.h"
#include "completesystem/CScanselection.h"
#include "completesystem/CompleteSystemCheck.h"
#include "completesystem/CompleteSystemCheckEntries.h"
#include "database/OpenDatabaseCommand.h"
#include "frames/FrameCheckWindows.h"
#include "windows/KindHost.h"

#include <QDialog>

namespace completesystem {

namespace {

constexpr const char* kWindowTitle = "Checking Complete System Database: ";

// The open command's dialog and self-check, the scan selection, CCompcheck and the report chain
// in the main window.
class FrameCompleteCheckWindows : public CompleteCheckWindows {
public:
    explicit FrameCompleteCheckWindows(KindHost& host) : frame_(host), hooks_(host.openHooks()) {}

    std::optional<std::string> choose() override {
        return database::ChooseDatabase(frame_, session::Kind::CompleteSystem, hooks_);
    }
    database::SelfCheckResult selfCheck(const std::string& path) override {
        return database::SelfCheckChosen(frame_, path);
    }
    // The dialog is a local, so it is gone by the time the caller has the choice.
    std::optional<ComponentChoice> selectComponents() override {
        CScanselection selection(&frame_.ownerWindow(), hooks_.openHelp);
        if (selection.exec() != QDialog::Accepted)
            return std::nullopt;
        return selection.chosen();
    }
    std::unique_ptr<ui::Progress> openWindow(const std::string& path,
                                             const ComponentChoice& chosen) override {
        // The caller owns the window, which already shows the chosen components when handed over.
        // For /data/a its title text is "Checking Complete System Database: /data/a".
        auto window = frames::MakeKindWindow<CCompcheck>(frame_, &frame_.ownerWindow(),
                                                         std::string(kWindowTitle) + path);
        window->showChosen(chosen);
        return window;
    }
    // The first report's view puts the report toolbar in place.
    void showReports(std::optional<session::Kind> first) override {
        frame_.StartReportChain(first);
    }

private:
    KindHost& frame_;
    OpenHooks hooks_;
};

} // namespace

void RunCompleteSystemCheck(KindHost& host) {
    // A local is enough, as the adapter is needed only until the check returns.
    FrameCompleteCheckWindows windows(host);
    CheckCompleteSystemDatabase({.store = host.store(),
                                 .settings = host.settings(),
                                 .windows = windows,
                                 .entryPoints = host.kindEntryPoints(),
                                 .hooks = frames::FrameWindowHooks(host)});
}

} // namespace completesystem
