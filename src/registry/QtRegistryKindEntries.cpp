#include "registry/QtRegistryKindEntries.h"

#include "app/CMainFrame.h"
#include "platform/Registry.h"
#include "registry/CRegcreate.h"
#include "registry/RegistryCreation.h"

namespace registry {

void RegisterRegistryKind(CMainFrame& frame) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Registry);
    entries.create = [&frame](const std::string& path) {
        const session::StoreContext store = frame.store();
        const platform::Registry registry;
        CRegcreate window(&frame);
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateRegistryDatabaseFile(path, {store, frame.settings(), registry, window});
    };
    entries.componentCreate = [&frame](const session::ComponentContext& run) {
        const session::StoreContext store = frame.store();
        const platform::Registry registry;
        CreateRegistryComponentFile(run, {store, frame.settings(), registry});
    };
    table.registerKind(session::Kind::Registry, std::move(entries));
}

} // namespace registry
