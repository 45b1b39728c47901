/*
 * Gathers the store, drives and digest from the host and runs the file-contents component with
 * them, or marks the creation as cancelled when there is no backup folder.
 */
#include "filecontents/add/QtFilesComponent.h"

#include "filecontents/add/FilesComponent.h"
#include "store/EncryptedDatabaseStore.h"
#include "ui/Progress.h"
#include "windows/KindHost.h"

#include <optional>

namespace filecontents {

void CreateFilesComponent(KindHost& host, const std::function<platform::MountTable()>& mounts,
                          const session::ComponentContext& run) {
    const session::StoreContext store = host.store();
    const std::optional<std::string> backupFolder = store.backupFolder();
    // Without the backup folder the complete system can't be whole: the driver removes it.
    if (!backupFolder) {
        run.cancel.creationCancelled = true;
        return;
    }
    const platform::MountTable drives = mounts();
    store::EncryptedDatabaseStore storage(store, *backupFolder);
    const std::string& digit = host.openDatabase().m_digestType;
    // An empty digest type reads as '0', and a digit that names no algorithm gives Md5. The setup
    // refers to the locals above, which live until this call returns.
    CreateCompleteFilesComponent(run,
                                 {store, host.settings(), storage, drives,
                                  crypto::DigestAlgorithmFromDigit(digit.empty() ? '0' : digit[0])
                                      .value_or(crypto::DigestAlgorithm::Md5)});
}

} // namespace filecontents
