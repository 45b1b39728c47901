/*
 * Installs the create step of the directory-structure kind in the frame's entry point table. When
 * run, the step reads the mount table, then the trash that depends on it, opens the window and
 * fills the database. If the machine cannot be read for the creation, it ends before a window
 * appears.
 */
#include "dirstructure/QtDirectoryCreation.h"

#include "dirstructure/CDirscreate.h"
#include "dirstructure/DirectoryCreation.h"
#include "frames/FilledCreation.h"
#include "windows/KindHost.h"

#include <optional>

namespace dirstructure {

void RegisterDirectoryCreation(KindHost& frame, DirectoryMachine machine) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    // The row is copied, changed and registered again, so the kind's other steps survive.
    session::KindEntryPoints entries = table.of(session::Kind::DirectoryStructure);
    // The frame is captured by reference and must outlive the table's entry; machine is moved in,
    // so the step owns its sources.
    entries.create = [&frame, machine = std::move(machine)](const std::string& path) {
        const session::StoreContext store = frame.store();
        std::optional<platform::MountTable> read;
        if (!frames::ReadCreationMachine(
                frames::CreationTarget::Database(path, session::Kind::DirectoryStructure), store,
                frame.settings(), [&] { read.emplace(machine.mounts()); }))
            return;
        const platform::MountTable& mounts = *read;
        const platform::RecycleBin bin = machine.bin(mounts);
        CDirscreate window(&frame.ownerWindow());
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateDirectoryStructureDatabase(path, {store, frame.settings(), mounts, bin, window});
    };
    table.registerKind(session::Kind::DirectoryStructure, std::move(entries));
}

} // namespace dirstructure
