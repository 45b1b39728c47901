#include "dirstructure/DirectoryCreation.h"

#include "crypto/EncryptedFile.h"
#include "database/FilledCreation.h"
#include "dirstructure/DirectoryLists.h"
#include "platform/SafeFile.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <optional>
#include <vector>

namespace dirstructure {

namespace {

namespace ids = ui::progress_ids;

// Shows the walk in the window and hands it on to the lists' writer.
class CreationSink : public DirectoryWalkSink {
public:
    CreationSink(DirectoryListWriter& writer, ui::Progress& progress)
        : writer_(writer), progress_(progress) {}

    bool stopRequested() override { return progress_.checkCancel(); }
    void driveStarted(const std::string& mountPoint) override {
        progress_.setText(ids::kScanDrive, mountPoint);
        writer_.driveStarted(mountPoint);
    }
    void file(const std::string& path) override {
        progress_.setText(ids::kScanFile, path);
        progress_.setText(ids::kScanTotal, std::to_string(++files_));
        writer_.file(path);
    }
    void folder(const std::string& path) override { writer_.folder(path); }
    void stream(const std::string& owner, const std::string& name) override {
        progress_.setText(ids::kStreamsAdded, std::to_string(++streams_));
        writer_.stream(owner, name);
    }
    void streamsUnreadable(const platform::FileError& error) override {
        writer_.streamsUnreadable(error);
    }

private:
    DirectoryListWriter& writer_;
    ui::Progress& progress_;
    uint64_t files_ = 0;
    uint64_t streams_ = 0;
};

} // namespace

CreationResult CreateDirectoryStructureDatabase(const std::string& path,
                                                const DirectoryCreationContext& context) {
    const session::StoreContext& store = context.store;
    ui::Progress& progress = context.progress;
    std::optional<store::StoredDatabase> files;
    std::vector<store::StoredDatabase> companions;
    const auto fill = [&](const database::CreationCommitTarget& target) {
        const DirectoryListPaths lists = StandaloneListPaths(path);
        const crypto::StoreCall call =
            crypto::CallFor(crypto::kComponentDecryptFile, &store.prompter);
        // Every file of the database exists before the walk, so the lists hold it and a check
        // right after finds nothing added.
        for (const std::string& list : {lists.folders, lists.streams, lists.trash})
            crypto::EncryptFromMemory(list, "", store.key, store.indexIv);
        if (target.copies.keepCopies) {
            for (const std::string& stored :
                 {lists.files, lists.folders, lists.streams, lists.trash})
                if (const std::optional<std::string> copy =
                        store::BackupCopyName(stored, target.copies))
                    platform::AtomicReplaceContents(*copy, "");
        }
        files.emplace(path, store.key, call);
        companions.reserve(3);
        for (const std::string& list : {lists.folders, lists.streams, lists.trash})
            companions.emplace_back(list, store.indexIv, store.key, call);

        progress.enableProceed(false);
        progress.setText(ids::kStreamsAdded, "0");
        DirectoryListWriter writer([&files](std::string_view lines) { files->append(lines); });
        CreationSink sink(writer, progress);
        if (!WalkDirectoryStructure(context.mounts, context.walk, sink))
            return false;
        writer.flush();
        progress.setText(ids::kScanDrive, std::string(kCreationAllDrivesText));
        progress.setText(ids::kScanStatus, std::string(kCreationCompletingText));
        progress.pump();
        writer.trashItems(context.bin.items());
        companions[0].rewrite(writer.folders());
        companions[1].rewrite(writer.streams());
        companions[2].rewrite(writer.trash());
        store::StoredDatabase::CommitExtras extras;
        for (store::StoredDatabase& list : companions)
            extras.companions.push_back(&list);
        files->commit(target.index, target.copies, extras);
        progress.setText(ids::kScanStatus, "");
        return true;
    };
    return database::RunFilledCreation(
        path, session::Kind::DirectoryStructure, store, context.settings, progress,
        {.fill = fill,
         .dropPlainCopies =
             [&] {
                 files.reset();
                 companions.clear();
             },
         .completeFields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal}});
}

} // namespace dirstructure
