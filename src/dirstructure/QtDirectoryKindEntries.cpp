#include "dirstructure/DirectoryKindEntries.h"

#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "database/FrameCheckWindows.h"
#include "dirstructure/CDirscheck.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryLog.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "schedule/ComparisonPass.h"
#include "ui/SoundPlayer.h"

#include <memory>

namespace dirstructure {

namespace {

// The comparison's view of the machine as it is now: the real mount table, the invoking user's
// trash, and whether the install folder lies on FAT.
struct MachineNow {
    MachineNow(const DirectoryMachine& machine, const session::StoreContext& store)
        : mounts(machine.mounts()), bin(machine.bin(mounts)),
          fat(NeedsFatAdjustment(mounts, store.installFolder().value_or(""))) {}

    platform::MountTable mounts;
    platform::RecycleBin bin;
    bool fat;
};

std::unique_ptr<CDirscheck> OpenCheckWindow(CMainFrame& frame, QWidget* owner,
                                            const database::OpenHooks& hooks) {
    auto window =
        std::make_unique<CDirscheck>(owner, frame.state().m_xpStyleProgressBars == 1);
    if (hooks.openHelp)
        window->setHelpHandler(hooks.openHelp);
    ShowDirectoryCounts(*window, {});
    window->showProgress();
    return window;
}

void RunCheck(CMainFrame& frame, const DirectoryMachine& source) {
    const database::OpenHooks hooks =
        frame.idleView() ? frame.idleView()->m_openHooks : database::OpenHooks{};
    const session::StoreContext store = frame.store();
    const MachineNow machine(source, store);
    DirectoryComparison comparison(store, machine.mounts, machine.bin,
                                   {.fatAdjustment = machine.fat});
    ui::Progress* shown = nullptr;
    database::KindComparisonRun<DirectoryChangeRecord> run(
        comparison, CountsShownReportFormat(comparison.counts(), [&shown] { return shown; }));
    database::RunFrameCheck(
        frame, session::Kind::DirectoryStructure, run,
        {.open =
             [&](const std::string&, int64_t) -> std::unique_ptr<ui::Progress> {
                 auto window = OpenCheckWindow(frame, &frame, hooks);
                 shown = window.get();
                 return window;
             },
         .itemId = ui::progress_ids::kScanFile,
         .completed = {}},
        hooks);
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const DirectoryMachine& source) {
    CMainFrame& frame = context.frame;
    const session::StoreContext store = frame.store();
    const MachineNow machine(source, store);
    DirectoryComparison comparison(store, machine.mounts, machine.bin,
                                   {.fatAdjustment = machine.fat});
    ui::Progress* shown = nullptr;
    schedule::WindowPassShow::Setup setup = context.showSetup(ui::progress_ids::kScanFile);
    // The background pass makes no window.
    if (!context.background)
        setup.openWindow = [&frame, &context, &shown](const std::string&) {
            auto window = OpenCheckWindow(frame, &context.view, {});
            shown = window.get();
            return std::unique_ptr<ui::Progress>(std::move(window));
        };
    schedule::WindowPassShow show(std::move(setup));
    schedule::ComparisonPass<DirectoryChangeRecord> kind(
        {.kind = session::Kind::DirectoryStructure,
         .comparison = comparison,
         .logChange =
             [&comparison, &shown](const DirectoryChangeRecord& change,
                                   schedule::ScheduledLogEntry& entry) {
                 LogDirectoryChange(change, entry);
                 if (shown)
                     ShowDirectoryCounts(*shown, comparison.counts());
             },
         .shownName = {},
         .totals =
             [&comparison](const schedule::LoggedCounts&) {
                 return DirectoryLogTotals(comparison.counts());
             },
         .show = show});
    context.run(path, kind);
}

} // namespace

void RegisterDirectoryKind(CMainFrame& frame, DirectoryMachine machine) {
    auto source = std::make_shared<const DirectoryMachine>(std::move(machine));
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::DirectoryStructure);
    entries.check = [&frame, source] { RunCheck(frame, *source); };
    table.registerKind(session::Kind::DirectoryStructure, std::move(entries));
    RegisterKindPasses(frame, session::Kind::DirectoryStructure,
                       {.logged = [source](LoggedPassContext& context, const std::string& path) {
                           RunLoggedPass(context, path, *source);
                       }});
}

} // namespace dirstructure
