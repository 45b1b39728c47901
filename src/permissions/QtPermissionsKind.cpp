#include "permissions/QtPermissionsKind.h"

#include "app/CMainFrame.h"
#include "database/DeleteDatabase.h"
#include "permissions/CPermscreate.h"
#include "permissions/PermissionsCreation.h"
#include "platform/FileError.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <memory>
#include <optional>

namespace permissions {

namespace {

// The drives, or nothing once a table that cannot be read has been said and the database that
// was to be filled (path, of kind) is gone again.
std::optional<platform::MountTable> DrivesFor(CMainFrame& frame, const PermissionsMachine& machine,
                                              const std::string& path, session::Kind kind) {
    try {
        return machine.mounts();
    } catch (const platform::FileError& error) {
        const session::StoreContext store = frame.store();
        store.prompter.error(ui::CouldntText("read", error.path(), error.causeName()));
        database::CleanUpCreation(path, kind, store, frame.settings());
        return std::nullopt;
    }
}

} // namespace

void RegisterPermissionsKind(CMainFrame& frame, PermissionsMachine machine) {
    auto source = std::make_shared<const PermissionsMachine>(std::move(machine));
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Permissions);
    entries.create = [&frame, source](const std::string& path) {
        const std::optional<platform::MountTable> mounts =
            DrivesFor(frame, *source, path, session::Kind::Permissions);
        if (!mounts)
            return;
        CPermscreate window(&frame);
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreatePermissionsDatabase(path, {frame.store(), frame.settings(), *mounts}, window);
    };
    entries.componentCreate = [&frame, source](const session::ComponentContext& run) {
        const std::optional<platform::MountTable> mounts =
            DrivesFor(frame, *source, run.completeSystemPath, session::Kind::CompleteSystem);
        if (!mounts) {
            run.cancel.creationCancelled = true;
            run.progress.finish();
            return;
        }
        CreatePermissionsComponent(run, {frame.store(), frame.settings(), *mounts});
    };
    table.registerKind(session::Kind::Permissions, std::move(entries));
}

} // namespace permissions
