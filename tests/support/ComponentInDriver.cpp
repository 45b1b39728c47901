/*
 * Runs a complete-system creation in which one component is real. Each kind gets an entry of its
 * own, so the driver can call any of them, and the one for the chosen kind wraps the test's
 * component. The driver's result and the component's cancel flag come back together.
 */
#include "support/ComponentInDriver.h"

#include "completesystem/CompleteSystemCreation.h"

namespace testsupport {

DriverRun CreateThroughDriver(Installation& inst, const std::string& sys, session::Kind kind,
                              const session::KindEntryPoints::ComponentStep& component,
                              ui::Progress& window, int64_t preScanFiles) {
    DriverRun run;
    session::KindEntryPointTable kinds;
    for (const session::DatabaseKind& row : session::DatabaseKinds()) {
        session::KindEntryPoints entries;
        // This lambda refers to run and component, which both outlive the driver call below.
        if (row.kind == kind)
            entries.componentCreate = [&](const session::ComponentContext& context) {
                component(context);
                // Read once the component has returned, since the flag is set while it runs; an
                // exception skips this line and leaves componentStopped false.
                run.componentStopped = context.cancel.creationCancelled;
            };
        else
            entries.componentCreate = [](const session::ComponentContext&) {};
        kinds.registerKind(row.kind, std::move(entries));
    }
    const session::StoreContext store = inst.store();
    run.result = completesystem::CreateCompleteSystemDatabase(
        sys, {.store = store,
              .settings = inst.settings,
              .kinds = kinds,
              .progress = window,
              .choose =
                  [preScanFiles] {
                      return completesystem::CreationChoices{.preScanFiles = preScanFiles};
                  },
              .showWindow = [] {}});
    return run;
}

} // namespace testsupport
