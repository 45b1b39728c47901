#include "dirstructure/QtDirectoryCreation.h"

#include "app/CMainFrame.h"
#include "dirstructure/CDirscreate.h"
#include "dirstructure/DirectoryCreation.h"

namespace dirstructure {

void RegisterDirectoryCreation(CMainFrame& frame) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::DirectoryStructure);
    entries.create = [&frame](const std::string& path) {
        const session::StoreContext store = frame.store();
        const platform::MountTable mounts = platform::MountTable::Load();
        const platform::RecycleBin bin = platform::RecycleBin::OfInvokingUser(mounts);
        CDirscreate window(&frame);
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateDirectoryStructureDatabase(path, {store, frame.settings(), mounts, bin, window});
    };
    table.registerKind(session::Kind::DirectoryStructure, std::move(entries));
}

} // namespace dirstructure
