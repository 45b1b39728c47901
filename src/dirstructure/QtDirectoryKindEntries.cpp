#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "database/FrameCheckWindows.h"
#include "dirstructure/CDirscheck.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryKindEntries.h"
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

// One comparison of the machine as it is now, shown in the window its run opens (none in a
// background pass): the standalone, component and scheduled runs all build it here.
struct ShownComparison {
    ShownComparison(const DirectoryMachine& source, const session::StoreContext& store,
                    bool statusLine = true)
        : machine(source, store), show([this] { return window; }, statusLine),
          comparison(store, machine.mounts, machine.bin,
                     {.fatAdjustment = machine.fat, .watcher = &show}) {}

    ui::Progress* window = nullptr;
    MachineNow machine;
    DirectoryCheckShow show;
    DirectoryComparison comparison;
};

std::unique_ptr<CDirscheck> OpenCheckWindow(CMainFrame& frame, QWidget* owner,
                                            const std::string& path,
                                            const database::OpenHooks& hooks) {
    auto window = std::make_unique<CDirscheck>(owner, frame.state().m_xpStyleProgressBars == 1);
    window->setWindowTitle(QString::fromStdString(std::string(kCheckTitle) + path));
    if (hooks.openHelp)
        window->setHelpHandler(hooks.openHelp);
    ShowDirectoryCheckStart(*window);
    window->showProgress();
    return window;
}

void RunCheck(CMainFrame& frame, const DirectoryMachine& source) {
    const database::OpenHooks hooks =
        frame.idleView() ? frame.idleView()->m_openHooks : database::OpenHooks{};
    const session::StoreContext store = frame.store();
    ShownComparison check(source, store);
    database::KindComparisonRun<DirectoryChangeRecord> run(check.comparison,
                                                           DirectoryReportFormat());
    database::RunFrameCheck(
        frame, session::Kind::DirectoryStructure, run,
        {.open = [&](const std::string& path, int64_t) -> std::unique_ptr<ui::Progress> {
             auto window = OpenCheckWindow(frame, &frame, path, hooks);
             check.window = window.get();
             return window;
         },
         .itemId = ui::progress_ids::kScanFile,
         .completed = ShowWalkComplete},
        hooks);
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const DirectoryMachine& source) {
    CMainFrame& frame = context.frame;
    const session::StoreContext store = frame.store();
    ShownComparison check(source, store);
    // The background pass makes no window.
    schedule::WindowPassShow show(context.showSetup(
        ui::progress_ids::kScanFile, [&frame, &context, &check](const std::string& database) {
            auto window = OpenCheckWindow(frame, &context.view, database, {});
            check.window = window.get();
            return std::unique_ptr<ui::Progress>(std::move(window));
        }));
    schedule::ComparisonPass<DirectoryChangeRecord> kind(
        {.kind = session::Kind::DirectoryStructure,
         .comparison = check.comparison,
         .logChange = LogDirectoryChange,
         .shownName = {},
         .totals =
             [&check](const schedule::LoggedCounts&) {
                 return DirectoryLogTotals(check.comparison.counts());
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
