/*
 * Joins the registry check, creation and report view into one plug-in for the frames. One shared
 * registry source serves them: the comparison entries capture it, while the component and creation
 * entries receive it as the pointer that readMachine hands out. Standalone and component runs
 * share the same functions and differ in their target and in the window or ids they show in.
 */
#include "frames/ListKindPlugIn.h"
#include "platform/Registry.h"
#include "registry/CRegcheck.h"
#include "registry/CRegcreate.h"
#include "registry/CRegview.h"
#include "registry/RegistryCheck.h"
#include "registry/RegistryCreation.h"
#include "registry/RegistryKindEntries.h"

#include <memory>

namespace registry {

namespace {

// One pass's comparison of the settings store, shown in the check window.
struct CheckNow {
    explicit CheckNow(const platform::Registry& registry) : comparison(registry, &show) {}

    // Must stay declared before comparison, which is given its address: members are built in this
    // order and destroyed in reverse, so the show outlives its user.
    ProgressRegistryShow show{kCheckWindowIds};
    RegistryChecker comparison;
};

} // namespace

frames::KindPlugIn PlugIn(platform::Registry registry) {
    // The callbacks outlive this call, so those that need the source share its ownership. The bare
    // pointer from readMachine stays valid only while one of these copies exists.
    const auto source = std::make_shared<const platform::Registry>(std::move(registry));
    return frames::ListKindPlugIn<CheckNow, const platform::Registry*>(
        {.kind = session::Kind::Registry,
         .checkWindow = frames::WindowOf<CRegcheck>(kCheckTitle, 0, kCheckWindowCompletion),
         .compare =
             [source](const frames::KindRun&) { return std::make_unique<CheckNow>(*source); },
         // The report is paired once the comparison has written it.
         .reportRun =
             [source](const frames::KindRun&) {
                 // Unlike CheckNow, this run also builds the report text and pairs it, so a value
                 // removed and added again ends as one change or none.
                 return std::make_unique<RegistryReportRun>(*source, kCheckWindowIds);
             },
         .log = RegistryLogFormat(),
         .checkComponent =
             [](const frames::KindRun& run, const platform::Registry* registry,
                const session::ComponentContext& component) {
                 // The pointer is dereferenced unchecked; readMachine gives one that is not null,
                 // since make_shared made the object.
                 CheckCompleteRegistryComponent(
                     component,
                     {.store = run.store, .settings = run.settings, .registry = *registry});
             },
         .creationWindow = frames::WindowOf<CRegcreate>(kCreationTitle),
         .readMachine = [source](const frames::KindRun&) { return source.get(); },
         .createDatabase =
             [](const frames::KindRun& run, const platform::Registry* registry,
                const std::string& path, ui::Progress& window) {
                 CreateRegistryDatabase(
                     frames::CreationTarget::Database(path, session::Kind::Registry),
                     {run.store, run.settings, *registry, window});
             },
         .createComponent =
             [](const frames::KindRun& run, const platform::Registry* registry,
                const session::ComponentContext& component) {
                 // Same creation as above, but the target comes from the component and progress
                 // goes to the window of the complete-system run.
                 CreateRegistryDatabase(
                     frames::CreationTarget::Component(component, session::Kind::Registry),
                     {run.store, run.settings, *registry, component.progress});
             },
         .reportView = CRegview::Register});
}

} // namespace registry
