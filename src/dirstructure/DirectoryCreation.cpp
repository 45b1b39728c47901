#include "dirstructure/DirectoryCreation.h"

#include "crypto/EncryptedFile.h"
#include "database/DeleteDatabase.h"
#include "dirstructure/DirectoryLists.h"
#include "platform/SafeFile.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"
#include "ui/PumpPacer.h"

#include <optional>
#include <vector>

namespace dirstructure {

namespace {

namespace ids = ui::progress_ids;

// Shows the walk in the window and hands it on to the lists' writer. The file and the counts are
// shown as often as the window is repainted, not for every file: each text costs more than the
// walk of the file.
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
        ++files_;
        if (shown_.due()) {
            shown_.restart();
            progress_.setText(ids::kScanFile, path);
            showCounts();
        }
        writer_.file(path);
    }
    void folder(const std::string& path) override { writer_.folder(path); }
    void stream(const std::string& owner, const std::string& name) override {
        ++streams_;
        writer_.stream(owner, name);
    }
    void streamsUnreadable(const platform::FileError& error) override {
        writer_.streamsUnreadable(error);
    }

    // The counts as they stand.
    void showCounts() {
        progress_.setText(ids::kScanTotal, std::to_string(files_));
        progress_.setText(ids::kStreamsAdded, std::to_string(streams_));
    }

private:
    DirectoryListWriter& writer_;
    ui::Progress& progress_;
    ui::PumpPacer shown_;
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
    // Whatever way the creation ends short, the plain copies go first, then every file made.
    const auto cleanUp = [&] {
        files.reset();
        companions.clear();
        database::CleanUpCreation(path, session::Kind::DirectoryStructure, store,
                                  context.settings);
        progress.finish();
    };
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder) {
        cleanUp();
        return CreationResult::Failed;
    }
    const crypto::DatabaseIndexAccess index =
        store::IndexAccess(*backupFolder, store, crypto::kComponentDecryptFile);
    const store::BackupCopySettings copies = store::ReadBackupCopySettings(context.settings);
    const DirectoryListPaths lists = StandaloneListPaths(path);
    const crypto::StoreCall call = crypto::CallFor(crypto::kComponentDecryptFile, &store.prompter);

    try {
        // Every file of the database exists before the walk, so the lists hold it and a check
        // right after finds nothing added.
        for (const std::string& list : {lists.folders, lists.streams, lists.trash})
            crypto::EncryptFromMemory(list, "", store.key, store.indexIv);
        if (copies.keepCopies) {
            for (const std::string& stored : {lists.files, lists.folders, lists.streams,
                                              lists.trash})
                if (const std::optional<std::string> copy = store::BackupCopyName(stored, copies))
                    platform::AtomicReplaceContents(*copy, "");
        }
        files.emplace(path, store.key, call);
        // Encrypted as the walk appends it, so the commit is left little of the largest list.
        files->encryptAsAppended();
        companions.reserve(3);
        for (const std::string& list : {lists.folders, lists.streams, lists.trash})
            companions.emplace_back(list, store.indexIv, store.key, call);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        cleanUp();
        return CreationResult::Failed;
    }

    progress.enableProceed(false);
    progress.setText(ids::kStreamsAdded, "0");
    DirectoryListWriter writer([&files](std::string_view lines) { files->append(lines); });
    CreationSink sink(writer, progress);
    try {
        if (!WalkDirectoryStructure(context.mounts, context.walk, sink)) {
            cleanUp();
            return CreationResult::Cancelled;
        }
        writer.flush();
        sink.showCounts();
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
        files->commit(index, copies, extras);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        cleanUp();
        return CreationResult::Failed;
    }

    progress.setStatusIcon(ui::Progress::StatusIcon::Complete);
    for (const int field : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        progress.setText(field, std::string(kCreationCompleteText));
    progress.setText(ids::kScanStatus, "");
    progress.enableCancel(false);
    progress.enableProceed(true);
    progress.waitForAnswer();
    progress.finish();
    return CreationResult::Created;
}

} // namespace dirstructure
