#include "app/CMainFrame.h"
#include "app/KindPassEntries.h"
#include "app/VIVerozave.h"
#include "database/FilledCreation.h"
#include "database/FrameCheckWindows.h"
#include "dirstructure/CDirscheck.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "dirstructure/DirectoryLog.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "schedule/ComparisonPass.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "ui/SoundPlayer.h"

#include <memory>
#include <optional>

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
                    session::Settings& settings)
        : machine(source, store), show([this] { return window; }),
          comparison(store, settings, machine.mounts, machine.bin,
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
    ShownComparison check(source, store, frame.settings());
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
    const MachineNow machine(source, store);
    // The background pass makes no window.
    schedule::WindowPassShow show(context.showSetup(
        ui::progress_ids::kScanFile, [&frame, &context](const std::string& databasePath) {
            return std::unique_ptr<ui::Progress>(
                OpenCheckWindow(frame, &context.view, databasePath, {}));
        }));
    LoggedDirectoryPass kind({.store = store,
                              .settings = frame.settings(),
                              .mounts = machine.mounts,
                              .bin = machine.bin,
                              .fatAdjustment = machine.fat,
                              .show = show});
    context.run(path, kind);
}

// The machine as it is now, for a component; nothing once a mount table that can't be read has
// been told.
std::optional<MachineNow> ComponentMachine(const DirectoryMachine& source,
                                           const session::StoreContext& store) {
    try {
        return std::optional<MachineNow>(std::in_place, source, store);
    } catch (const platform::FileError& error) {
        store.prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
        return std::nullopt;
    }
}

void CreateComponent(CMainFrame& frame, const DirectoryMachine& source,
                     const session::ComponentContext& run) {
    const session::StoreContext store = frame.store();
    std::optional<MachineNow> machine;
    // Without the drives the complete system can't be whole.
    if (!database::ReadCreationMachine(
            database::CreationTarget::Component(run, session::Kind::DirectoryStructure), store,
            frame.settings(), [&] { machine.emplace(source, store); }))
        return;
    CreateCompleteDirectoryComponent(
        run, {store, frame.settings(), machine->mounts, machine->bin, machine->fat});
}

void CheckComponent(CMainFrame& frame, const DirectoryMachine& source,
                    const session::ComponentContext& run) {
    const session::StoreContext store = frame.store();
    // Without the drives this component is not checked; the others still are.
    if (const std::optional<MachineNow> machine = ComponentMachine(source, store))
        CheckCompleteDirectoryComponent(
            run, {store, frame.settings(), machine->mounts, machine->bin, machine->fat});
}

} // namespace

void RegisterDirectoryKind(CMainFrame& frame, DirectoryMachine machine) {
    auto source = std::make_shared<const DirectoryMachine>(std::move(machine));
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::DirectoryStructure);
    entries.check = [&frame, source] { RunCheck(frame, *source); };
    entries.componentCreate = [&frame, source](const session::ComponentContext& run) {
        CreateComponent(frame, *source, run);
    };
    entries.componentCheck = [&frame, source](const session::ComponentContext& run) {
        CheckComponent(frame, *source, run);
    };
    table.registerKind(session::Kind::DirectoryStructure, std::move(entries));
    RegisterKindPasses(frame, session::Kind::DirectoryStructure,
                       {.logged = [source](LoggedPassContext& context, const std::string& path) {
                           RunLoggedPass(context, path, *source);
                       }});
}

} // namespace dirstructure
