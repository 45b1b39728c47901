#include "store/OpenForWork.h"

#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "store/DatabaseAccess.h"

namespace store {

namespace {

// The steps after the backup folder, in their order: why the open stops, or nothing with the
// database opened as needs asks. Throws platform::FileError.
std::optional<OpenStop> OpenSteps(OpenedDatabase& opened, const session::StoreContext& store,
                                  const OpenNeeds& needs) {
    // What a commit left pending leaves is what the seal test and the work must meet.
    crypto::CompletePendingCommit(opened.backupFolder);
    opened.record = crypto::FindDatabaseIndexRecord(opened.index, opened.path);
    if (!opened.record) {
        if (needs.record || needs.backupNumber)
            return OpenStop::NoRecord;
    } else {
        opened.backupNumber = opened.record->backupNumber();
        if (needs.backupNumber && !opened.backupNumber)
            return OpenStop::NoBackupNumber;
        if (needs.sealTest && crypto::SealOfFile(opened.path) != opened.record->seal)
            return OpenStop::SealBroken;
    }
    if (needs.copy != OpenNeeds::Copy::None)
        opened.stored.emplace(opened.path, store.key,
                              crypto::CallFor(needs.copyEntryPoint, &store.prompter));
    return std::nullopt;
}

} // namespace

std::optional<OpenedDatabase> OpenForWork(const session::StoreContext& store,
                                          const std::string& path, const OpenNeeds& needs,
                                          const OpenStopTeller& tell) {
    const std::optional<std::string> folder =
        needs.backupFolder ? needs.backupFolder : store.backupFolder();
    if (!folder)
        return std::nullopt;
    std::optional<OpenedDatabase> opened(
        std::in_place,
        OpenedDatabase{path, *folder, IndexAccess(*folder, store, needs.indexEntryPoint),
                       std::nullopt, std::nullopt, std::nullopt});
    std::optional<OpenStop> stop;
    try {
        stop = OpenSteps(*opened, store, needs);
    } catch (const platform::FileError& error) {
        opened.reset(); // a plain copy made so far is wiped
        if (tell)
            tell(OpenStop::FileError, &error);
        return std::nullopt;
    }
    if (stop) {
        opened.reset();
        if (tell)
            tell(*stop, nullptr);
        return std::nullopt;
    }
    return opened;
}

} // namespace store
