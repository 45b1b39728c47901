#include "dirstructure/CDirscheck.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "dirstructure/DirectoryLog.h"
#include "dirstructure/QtDirectoryCreation.h"
#include "frames/FilledCreation.h"
#include "frames/FrameCheckWindows.h"
#include "frames/KindPassEntries.h"
#include "platform/MountTable.h"
#include "platform/RecycleBin.h"
#include "schedule/ComparisonPass.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "ui/SoundPlayer.h"
#include "windows/KindHost.h"
#include "windows/KindPlugIn.h"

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

// The check window, of the standalone check and of the window pass.
frames::KindCheckWindow CheckWindowOf(KindHost& frame) {
    return frames::CheckWindowOf<CDirscheck>(frame, kCheckTitle, ui::progress_ids::kScanFile,
                                             kCheckWindowCompletion, ShowDirectoryCheckStart);
}

void RunCheck(KindHost& frame, const DirectoryMachine& source) {
    const session::StoreContext store = frame.store();
    const MachineNow machine(source, store);
    DirectoryCheckShow show;
    DirectoryComparison comparison(store, frame.settings(), machine.mounts, machine.bin,
                                   {.fatAdjustment = machine.fat, .watcher = &show});
    frames::KindComparisonRun<DirectoryChangeRecord> run(comparison, DirectoryReportFormat(),
                                                         &show);
    frames::RunFrameCheck(frame, session::Kind::DirectoryStructure, run, CheckWindowOf(frame));
}

void RunLoggedPass(LoggedPassContext& context, const std::string& path,
                   const DirectoryMachine& source) {
    KindHost& frame = context.frame;
    const session::StoreContext store = frame.store();
    const MachineNow machine(source, store);
    schedule::WindowPassShow show(context.showSetup(CheckWindowOf(frame)));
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

void CreateComponent(KindHost& frame, const DirectoryMachine& source,
                     const session::ComponentContext& run) {
    const session::StoreContext store = frame.store();
    std::optional<MachineNow> machine;
    // Without the drives the complete system can't be whole.
    if (!frames::ReadCreationMachine(
            frames::CreationTarget::Component(run, session::Kind::DirectoryStructure), store,
            frame.settings(), [&] { machine.emplace(source, store); }))
        return;
    CreateCompleteDirectoryComponent(
        run, {store, frame.settings(), machine->mounts, machine->bin, machine->fat});
}

void CheckComponent(KindHost& frame, const DirectoryMachine& source,
                    const session::ComponentContext& run) {
    const session::StoreContext store = frame.store();
    // Without the drives this component is not checked; the others still are.
    if (const std::optional<MachineNow> machine = ComponentMachine(source, store))
        CheckCompleteDirectoryComponent(
            run, {store, frame.settings(), machine->mounts, machine->bin, machine->fat});
}

} // namespace

void RegisterDirectoryKind(KindHost& frame, DirectoryMachine machine) {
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

const KindPlugIn kPlugIn{.registerView = CDirview::Register, .registerWork = [](KindHost& host) {
                             RegisterDirectoryCreation(host);
                             RegisterDirectoryKind(host);
                         }};

} // namespace dirstructure
