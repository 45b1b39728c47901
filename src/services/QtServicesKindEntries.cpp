#include "services/ServicesKindEntries.h"

#include "app/CMainFrame.h"
#include "services/CServcreate.h"
#include "services/ServiceCreation.h"

namespace services {

void RegisterServicesKind(CMainFrame& frame, ServiceSourceMaker makeSource) {
    if (!makeSource)
        makeSource = [] { return platform::MakeServiceSource(); };
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::Services);
    entries.create = [&frame, makeSource](const std::string& path) {
        const session::StoreContext store = frame.store();
        const std::unique_ptr<platform::ServiceSource> source = makeSource();
        CServcreate window(&frame);
        window.setWindowTitle(QString::fromStdString(std::string(kCreationTitle) + path));
        window.showProgress();
        CreateServicesDatabase(path, {store, frame.settings(), *source, window});
    };
    table.registerKind(session::Kind::Services, std::move(entries));
}

} // namespace services
