#include "filecontents/add/QtFilesComponent.h"

#include "filecontents/add/FilesComponent.h"
#include "store/EncryptedDatabaseStore.h"
#include "ui/Progress.h"
#include "windows/KindHost.h"

#include <optional>

namespace filecontents {

namespace {

void CreateComponent(KindHost& frame, const std::function<platform::MountTable()>& drives,
                     const session::ComponentContext& run) {
    const session::StoreContext store = frame.store();
    const std::optional<std::string> backupFolder = store.backupFolder();
    // Without the backup folder the complete system can't be whole: the driver removes it.
    if (!backupFolder) {
        run.cancel.creationCancelled = true;
        return;
    }
    const platform::MountTable mounts = drives();
    store::EncryptedDatabaseStore storage(store, *backupFolder);
    const std::string& digit = frame.state().m_digestType;
    CreateCompleteFilesComponent(run,
                                 {store, frame.settings(), storage, mounts,
                                  crypto::DigestAlgorithmFromDigit(digit.empty() ? '0' : digit[0])
                                      .value_or(crypto::DigestAlgorithm::Md5)});
}

} // namespace

void RegisterFilesComponent(KindHost& frame, std::function<platform::MountTable()> mounts) {
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    session::KindEntryPoints entries = table.of(session::Kind::FileContents);
    entries.componentCreate = [&frame, mounts](const session::ComponentContext& run) {
        CreateComponent(frame, mounts, run);
    };
    table.registerKind(session::Kind::FileContents, std::move(entries));
}

} // namespace filecontents
