#include "completesystem/CompleteSystemCheck.h"

#include "completesystem/ComponentsBeside.h"
#include "platform/Process.h"
#include "platform/SafeFile.h"
#include "session/KindReport.h"
#include "ui/Progress.h"

namespace completesystem {

namespace {

// Every current report goes, so none left from an earlier check is taken for this one's.
void DeleteCurrentReports(const std::string& installFolder) {
    for (const std::string& report : session::CurrentReportFiles(installFolder))
        platform::RemoveIfExists(report);
}

// The chosen components in the check's window, each through its kind's component check.
class ComponentsInWindow : public frames::CheckInWindow {
public:
    ComponentsInWindow(const CompleteCheck& check, const std::string& path,
                       const ComponentChoice& chosen)
        : check_(check), path_(path), chosen_(chosen) {}

    std::unique_ptr<ui::Progress> openWindow() override {
        return check_.windows.openWindow(path_, chosen_);
    }
    bool run(ui::Progress& window) override {
        session::ComponentCancelState cancel;
        std::vector<session::Kind> besideKinds;
        for (size_t i = 0; i < kComponents.size(); ++i)
            if (chosen_[i] && RunsBeside(kComponents[i]))
                besideKinds.push_back(kComponents[i]);
        ComponentsBeside beside(besideKinds, [this](session::Kind kind, ui::HeldWindow& held,
                                                    session::ComponentCancelState& run) {
            check(kind, held, run, &held);
        });
        // The first writes nothing as it walks: the others walk beside it from the start.
        beside.start();
        cancel.turn = beside.driverTurn(window);
        if (chosen_[0])
            check(kComponents[0], window, cancel, nullptr);
        beside.handOn(window, check_.store.prompter, cancel);
        // A Cancel left pending by a component that does not poll ends the check too.
        return !cancel.completeCheckCancelled && !window.checkCancel();
    }

private:
    // The component of kind through its kind's component check.
    void check(session::Kind kind, ui::Progress& window, session::ComponentCancelState& cancel,
               ui::Prompter* prompter) const {
        const session::KindEntryPoints::ComponentStep& step =
            check_.entryPoints.of(kind).componentCheck;
        if (!step)
            return;
        step({.completeSystemPath = path_,
              .progress = window,
              .cancel = cancel,
              .prompter = prompter});
        // What it used is freed: none of it stays beside the components still running.
        platform::ReleaseFreeMemory();
    }

    const CompleteCheck& check_;
    const std::string& path_;
    const ComponentChoice& chosen_;
};

} // namespace

std::optional<session::Kind> FirstChosen(const ComponentChoice& chosen) {
    for (size_t i = 0; i < kComponents.size(); ++i)
        if (chosen[i])
            return kComponents[i];
    return std::nullopt;
}

namespace {

CompleteCheckEnd CompleteCheckSteps(const CompleteCheck& check) {
    // The components' files are named from the database's own path, which a restore keeps.
    const frames::ProvedChoice proved =
        frames::ChooseAndProve(check.windows, check.store, check.settings);
    if (!proved.path)
        return proved.end == frames::CheckEnd::Refused ? CompleteCheckEnd::Refused
                                                       : CompleteCheckEnd::NotChosen;
    const std::optional<std::string> installFolder = check.store.installFolder();
    if (!installFolder)
        return CompleteCheckEnd::NotOpened;
    const std::optional<ComponentChoice> chosen = check.windows.selectComponents();
    if (!chosen)
        return CompleteCheckEnd::NotSelected;
    DeleteCurrentReports(*installFolder);

    ComponentsInWindow components(check, *proved.path, *chosen);
    if (frames::RunInWindow(components, check.hooks) != frames::WindowEnd::ViewReport) {
        // The times of the components already checked stay recorded.
        DeleteCurrentReports(*installFolder);
        return CompleteCheckEnd::Cancelled;
    }
    check.windows.showReports(FirstChosen(*chosen));
    return CompleteCheckEnd::ReportShown;
}

} // namespace

CompleteCheckEnd CheckCompleteSystemDatabase(const CompleteCheck& check) {
    const CompleteCheckEnd end = CompleteCheckSteps(check);
    if (end != CompleteCheckEnd::ReportShown)
        frames::ClearVerdictOfACheckWithoutReport(end == CompleteCheckEnd::NotChosen, check.hooks);
    return end;
}

} // namespace completesystem
