/*
 * Puts the two creation steps into the permissions row of the frame's kind table. Each step reads
 * the drives when it runs, not at registration, and stops there if it gets none; otherwise it
 * passes them by reference to the creation. The frame is captured by reference too, so it must
 * outlive the registered steps.
 */
#include "permissions/QtPermissionsKind.h"

#include "frames/FilledCreation.h"
#include "permissions/CPermscreate.h"
#include "permissions/PermissionsCreation.h"
#include "windows/KindHost.h"

#include <memory>
#include <optional>

namespace permissions {

namespace {

// The drives, or nothing once a table that cannot be read has been told and the creation of
// target ended.
std::optional<platform::MountTable> DrivesFor(KindHost& frame, const PermissionsMachine& machine,
                                              const frames::CreationTarget& target) {
    std::optional<platform::MountTable> mounts;
    // The optional is filled only after mounts() has returned, so a throw from it leaves the
    // result empty.
    frames::ReadCreationMachine(target, frame.store(), frame.settings(),
                                [&] { mounts.emplace(machine.mounts()); });
    return mounts;
}

} // namespace

void RegisterPermissionsKind(KindHost& frame, PermissionsMachine machine) {
    auto source = std::make_shared<const PermissionsMachine>(std::move(machine));
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    // The row is taken as a copy, changed and registered again, which keeps its other steps as
    // they were.
    session::KindEntryPoints entries = table.of(session::Kind::Permissions);
    entries.create = [&frame, source](const std::string& path) {
        const std::optional<platform::MountTable> mounts = DrivesFor(
            frame, *source, frames::CreationTarget::Database(path, session::Kind::Permissions));
        if (!mounts)
            return;
        // Made only once the drives are known, and destroyed when the step returns, after the
        // creation has finished with it.
        CPermscreate window(&frame.ownerWindow());
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreatePermissionsDatabase(path, {frame.store(), frame.settings(), *mounts}, window);
    };
    entries.componentCreate = [&frame, source](const session::ComponentContext& run) {
        const std::optional<platform::MountTable> mounts = DrivesFor(
            frame, *source, frames::CreationTarget::Component(run, session::Kind::Permissions));
        if (mounts)
            CreatePermissionsComponent(run, {frame.store(), frame.settings(), *mounts});
    };
    table.registerKind(session::Kind::Permissions, std::move(entries));
}

} // namespace permissions
