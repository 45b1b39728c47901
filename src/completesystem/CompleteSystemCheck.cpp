#include "completesystem/CompleteSystemCheck.h"

#include "database/FallBackToBackupDatabase.h"
#include "platform/SafeFile.h"
#include "session/ComponentReport.h"
#include "store/DatabaseAccess.h"
#include "ui/Progress.h"

namespace completesystem {

namespace {

// Every current report goes, so none left from an earlier check is taken for this one's.
void DeleteCurrentReports(const std::string& installFolder) {
    for (const std::string& report : session::CurrentReportFiles(installFolder))
        platform::RemoveIfExists(report);
}

// The window comes down on every way out, an exception included.
class WindowUp {
public:
    explicit WindowUp(std::unique_ptr<ui::Progress> window) : window_(std::move(window)) {}
    ~WindowUp() { close(); }
    WindowUp(const WindowUp&) = delete;
    WindowUp& operator=(const WindowUp&) = delete;

    ui::Progress& operator*() const { return *window_; }
    ui::Progress* operator->() const { return window_.get(); }
    void close() {
        if (window_)
            window_->finish();
        window_.reset();
    }

private:
    std::unique_ptr<ui::Progress> window_;
};

} // namespace

std::optional<session::Kind> FirstChosen(const ComponentChoice& chosen) {
    for (size_t i = 0; i < kComponents.size(); ++i)
        if (chosen[i])
            return kComponents[i];
    return std::nullopt;
}

CompleteCheckEnd CheckCompleteSystemDatabase(const CompleteCheck& check) {
    const std::optional<std::string> chosenPath = check.windows.choose();
    if (!chosenPath)
        return CompleteCheckEnd::NotChosen;
    // The components' files are named from the database's own path, also after a restore.
    const std::string path = *chosenPath;
    const database::SelfCheckResult result = check.windows.selfCheck(path);
    if (result != database::SelfCheckResult::Intact) {
        const database::FallBackOutcome fallBack = database::FallBackToBackupDatabase(
            check.store, path, result, store::ReadBackupCopySettings(check.settings),
            database::FallBackUse::Restore);
        if (!fallBack.goesOn)
            return CompleteCheckEnd::Refused;
    }

    const std::optional<std::string> installFolder = check.store.installFolder();
    if (!installFolder)
        return CompleteCheckEnd::NotOpened;
    const std::optional<ComponentChoice> chosen = check.windows.selectComponents();
    if (!chosen || !FirstChosen(*chosen))
        return CompleteCheckEnd::NotSelected;
    DeleteCurrentReports(*installFolder);

    WindowUp window(check.windows.openWindow(path, *chosen));
    session::ComponentCancelState cancel;
    for (size_t i = 0; i < kComponents.size() && !cancel.completeCheckCancelled; ++i) {
        if (!(*chosen)[i])
            continue;
        const session::KindEntryPoints::ComponentStep& step =
            check.entryPoints.of(kComponents[i]).componentCheck;
        if (step)
            step({.completeSystemPath = path, .progress = *window, .cancel = cancel});
    }

    bool view = false;
    if (!cancel.completeCheckCancelled) {
        // View Report is the window's second button; a Cancel left pending by a component that
        // does not poll is the answer.
        window->enableProceed(true);
        view = !window->checkCancel() && window->waitForAnswer();
    }
    window.close();
    if (!view) {
        // The times of the components already checked stay recorded.
        DeleteCurrentReports(*installFolder);
        return CompleteCheckEnd::Cancelled;
    }
    check.windows.showReports(*FirstChosen(*chosen));
    return CompleteCheckEnd::ReportShown;
}

} // namespace completesystem
