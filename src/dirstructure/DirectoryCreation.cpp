#include "dirstructure/DirectoryCreation.h"

#include "crypto/EncryptedFile.h"
#include "database/ComponentFile.h"
#include "database/CreationSteps.h"
#include "database/DeleteDatabase.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryLists.h"
#include "platform/SafeFile.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "store/StoredDatabase.h"
#include "ui/Completion.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"
#include "ui/PumpPacer.h"

#include <functional>
#include <optional>
#include <vector>

namespace dirstructure {

namespace {

namespace ids = ui::progress_ids;

// Shows the walk in the window and hands it on to the lists' writer. The file and the counts reach
// the window at the pace of its pumps, not once per entry, and in full once the walk is over.
class CreationSink : public DirectoryWalkSink {
public:
    CreationSink(DirectoryListWriter& writer, ui::Progress& progress, int barId,
                 int64_t expectedFiles)
        : writer_(writer), progress_(progress), barId_(barId) {
        // The bar is spread over the files expected; without a count it stays still.
        if (barId != 0 && expectedFiles > 0)
            meter_.emplace(
                nullptr,
                ui::BarScale{.range = ui::kProgressUpper, .minimumMove = ui::kProgressStep},
                static_cast<uint64_t>(expectedFiles));
    }

    bool stopRequested() override { return progress_.checkCancel(); }
    void driveStarted(const std::string& mountPoint) override {
        progress_.setText(ids::kScanDrive, mountPoint);
        writer_.driveStarted(mountPoint);
    }
    void file(const std::string& path) override {
        ++files_;
        if (meter_ && meter_->advance(1))
            progress_.setBarPosition(barId_, meter_->position());
        if (pacer_.due()) {
            pacer_.restart();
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

    void showCounts() {
        progress_.setText(ids::kScanTotal, std::to_string(files_));
        progress_.setText(ids::kStreamsAdded, std::to_string(streams_));
    }

private:
    DirectoryListWriter& writer_;
    ui::Progress& progress_;
    ui::PumpPacer pacer_;
    int barId_;
    std::optional<ui::ProgressMeter> meter_;
    uint64_t files_ = 0;
    uint64_t streams_ = 0;
};

// What a standalone database and a complete system's component tell apart in their creation.
struct ListsPlan {
    DirectoryListPaths lists;
    // The file list is made here (a standalone one was made by the create command).
    bool makeFileList = false;
    // The bar the walk moves, over this many files; 0: the window has none.
    int barId = 0;
    int64_t expectedFiles = 0;
    // After the walk, before the lists go into place.
    std::function<void()> walked = {};
    // Puts the file list and its companions into place with the seal and the copies, in one
    // commit.
    std::function<void(store::StoredDatabase& files, std::vector<store::StoredDatabase*>& lists,
                       const crypto::DatabaseIndexAccess& index,
                       const store::BackupCopySettings& copies)>
        commit;
    // Removes whatever of the database is there, once the creation ends short.
    std::function<void()> cleanUp;
};

// The one creation of the four lists: every file of the database made empty before the walk (so
// the lists hold them as a later check finds them), the walk, the lists, and their commit. Cleans
// up and closes the window whenever it ends short; the window's completion is the caller's.
CreationResult CreateLists(const ListsPlan& plan, const DirectoryCreationContext& context) {
    const session::StoreContext& store = context.store;
    ui::Progress& progress = context.progress;
    const DirectoryListPaths& lists = plan.lists;
    std::optional<store::StoredDatabase> files;
    std::vector<store::StoredDatabase> companions;
    // Whatever way the creation ends short, the plain copies go first, then every file made.
    const auto cleanUp = [&] {
        files.reset();
        companions.clear();
        plan.cleanUp();
        progress.finish();
    };
    const std::optional<database::CreationCommitPlace> place =
        database::CreationCommitPlaceOf(store, context.settings);
    if (!place) {
        cleanUp();
        return CreationResult::Failed;
    }
    const store::BackupCopySettings& copies = place->copies;
    const crypto::StoreCall call = crypto::CallFor(crypto::kComponentDecryptFile, &store.prompter);

    try {
        if (plan.makeFileList)
            platform::AtomicReplaceContents(lists.files, "");
        for (const std::string& list : {lists.folders, lists.streams, lists.trash})
            crypto::EncryptFromMemory(list, "", store.key, store.indexIv);
        if (copies.keepCopies) {
            for (const std::string& stored :
                 {lists.files, lists.folders, lists.streams, lists.trash})
                if (const std::optional<std::string> copy = store::BackupCopyName(stored, copies))
                    platform::AtomicReplaceContents(*copy, "");
        }
        files.emplace(lists.files, store.key, call);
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

    progress.setText(ids::kStreamsAdded, "0");
    DirectoryListWriter writer([&files](std::string_view lines) { files->append(lines); });
    CreationSink sink(writer, progress, plan.barId, plan.expectedFiles);
    try {
        if (!WalkDirectoryStructure(context.mounts, context.walk, sink)) {
            cleanUp();
            return CreationResult::Cancelled;
        }
        writer.flush();
        sink.showCounts();
        progress.setText(ids::kScanDrive, std::string(database::kCreationAllDrivesText));
        if (plan.walked)
            plan.walked();
        progress.pump();
        writer.trashItems(context.bin.items());
        companions[0].rewrite(writer.folders());
        companions[1].rewrite(writer.streams());
        companions[2].rewrite(writer.trash());
        std::vector<store::StoredDatabase*> besideFiles;
        for (store::StoredDatabase& list : companions)
            besideFiles.push_back(&list);
        plan.commit(*files, besideFiles, place->index, copies);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        cleanUp();
        return CreationResult::Failed;
    }
    return CreationResult::Created;
}

} // namespace

CreationResult CreateDirectoryStructureDatabase(const std::string& path,
                                                const DirectoryCreationContext& context) {
    ui::Progress& progress = context.progress;
    progress.enableProceed(false);
    const CreationResult result = CreateLists(
        {.lists = StandaloneListPaths(path),
         .walked =
             [&progress] {
                 progress.setText(ids::kScanStatus, std::string(database::kCreationCompletingText));
             },
         .commit =
             [](store::StoredDatabase& files, std::vector<store::StoredDatabase*>& lists,
                const crypto::DatabaseIndexAccess& index, const store::BackupCopySettings& copies) {
                 store::StoredDatabase::CommitExtras extras;
                 extras.companions = lists;
                 files.commit(index, copies, extras);
             },
         .cleanUp =
             [&] {
                 database::CleanUpCreation(path, session::Kind::DirectoryStructure, context.store,
                                           context.settings);
             }},
        context);
    if (result != CreationResult::Created)
        return result;

    database::ShowCreationComplete(progress, {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
                                   ids::kScanStatus);
    database::AwaitCreationOk(progress);
    return CreationResult::Created;
}

CreationResult CreateCompleteDirectoryComponent(const session::ComponentContext& run,
                                                const DirectoryComponentSetup& setup) {
    const std::string& completeSystem = run.completeSystemPath;
    ui::Progress& section = run.progress;
    const CreationResult result = CreateLists(
        {.lists = ComponentListPaths(completeSystem),
         .makeFileList = true,
         .barId = ids::kDirectoryCreationBar,
         .expectedFiles = run.preScanFiles,
         .commit =
             [](store::StoredDatabase& files, std::vector<store::StoredDatabase*>& lists,
                const crypto::DatabaseIndexAccess& index, const store::BackupCopySettings& copies) {
                 database::FinishComponentFile(files, CompleteSystemComponent(), index, copies,
                                               lists);
             },
         // The complete system is not whole without this component: all of it goes, and the
         // driver creates nothing more.
         .cleanUp =
             [&] {
                 database::CleanUpCreation(completeSystem, session::Kind::CompleteSystem,
                                           setup.store, setup.settings);
                 run.cancel.creationCancelled = true;
             }},
        {setup.store, setup.settings, setup.mounts, setup.bin, section, setup.walk});
    if (result != CreationResult::Created)
        return result;

    section.setBarPosition(ids::kDirectoryCreationBar, ui::kProgressUpper);
    ui::ShowCompletion(
        section, {.fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal, ids::kStreamsAdded},
                  .markId = ids::kDirectoryMark});
    return CreationResult::Created;
}

} // namespace dirstructure
