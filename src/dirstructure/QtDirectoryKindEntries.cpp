/*
 * Assembles the directory-structure plug-in from callbacks for checking, logging, creating and
 * viewing. The machine's state is read afresh for each run, by CheckNow for a standalone check and
 * by readMachine for creations and component work. Those callbacks share one DirectoryMachine,
 * which holds only the functions that do the reading, so the plug-in itself keeps no mount table
 * or trash.
 */
#include "dirstructure/CDirscheck.h"
#include "dirstructure/CDirscreate.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryCreation.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "dirstructure/DirectoryLog.h"
#include "frames/ListKindPlugIn.h"

#include <memory>

namespace dirstructure {

namespace {

// The machine as it is now: the real mount table, the invoking user's trash, and whether the
// install folder lies on FAT.
struct MachineNow {
    // With no install folder known, an empty path goes to NeedsFatAdjustment.
    MachineNow(const DirectoryMachine& machine, const session::StoreContext& store)
        : mounts(machine.mounts()), bin(machine.bin(mounts)),
          fat(NeedsFatAdjustment(mounts, store.installFolder().value_or(""))) {}

    // Members are initialised in this order, whatever the constructor's list says. Both bin and
    // fat are computed from mounts, so mounts has to stay first.
    platform::MountTable mounts;
    platform::RecycleBin bin;
    bool fat;
};

// One check's comparison over the machine as it is now, shown in the check window.
struct CheckNow {
    // The comparison is handed the address of show, so a CheckNow must stay where it was built;
    // the compare callback creates it on the heap and passes on only the pointer.
    CheckNow(const frames::KindRun& run, const DirectoryMachine& source)
        : machine(source, run.store),
          comparison(run.store, run.settings, machine.mounts, machine.bin,
                     {.fatAdjustment = machine.fat, .watcher = &show}) {}

    // The comparison comes last because it is built from the other two members; being last, it is
    // also destroyed first, while they still exist.
    MachineNow machine;
    DirectoryCheckShow show;
    DirectoryComparison comparison;
};

// Checking and creating a component both take their setup from here, so the two work with the same
// FAT setting and the same view of the machine.
DirectoryComponentSetup ComponentSetup(const frames::KindRun& run, const MachineNow& machine) {
    return {run.store, run.settings, machine.mounts, machine.bin, machine.fat};
}

} // namespace

frames::KindPlugIn PlugIn(DirectoryMachine machine) {
    // Two callbacks need the source after PlugIn has returned. Sharing it keeps it alive as long
    // as either exists, and const stops one run from changing it for the next.
    const auto source = std::make_shared<const DirectoryMachine>(std::move(machine));
    return frames::ListKindPlugIn<CheckNow, MachineNow>(
        {.kind = session::Kind::DirectoryStructure,
         .checkWindow =
             frames::WindowOf<CDirscheck>(kCheckTitle, ui::progress_ids::kScanFile,
                                          kCheckWindowCompletion, ShowDirectoryCheckStart),
         .compare =
             [source](const frames::KindRun& run) {
                 // The source's functions are called here, once per check, so drives mounted since
                 // the last check are seen.
                 return std::make_unique<CheckNow>(run, *source);
             },
         .report = DirectoryReportFormat(),
         .log = DirectoryLogFormat(),
         .checkComponent =
             [](const frames::KindRun& run, const MachineNow& now,
                const session::ComponentContext& component) {
                 CheckCompleteDirectoryComponent(component, ComponentSetup(run, now));
             },
         .creationWindow = frames::WindowOf<CDirscreate>(kCreationTitle),
         .readMachine =
             [source](const frames::KindRun& run) { return MachineNow(*source, run.store); },
         .createDatabase =
             [](const frames::KindRun& run, const MachineNow& now, const std::string& path,
                ui::Progress& window) {
                 // Unlike the component callbacks, this passes no FAT flag. The walk options are
                 // left at their defaults.
                 CreateDirectoryStructureDatabase(
                     path, {run.store, run.settings, now.mounts, now.bin, window});
             },
         .createComponent =
             [](const frames::KindRun& run, const MachineNow& now,
                const session::ComponentContext& component) {
                 CreateCompleteDirectoryComponent(component, ComponentSetup(run, now));
             },
         .reportView = CDirview::Register});
}

} // namespace dirstructure
