#include "permissions/PermissionsCreation.h"

#include "crypto/StorePaths.h"
#include "database/ComponentFile.h"
#include "database/CreationSteps.h"
#include "database/DeleteDatabase.h"
#include "permissions/PermissionsRecord.h"
#include "platform/DriveWalk.h"
#include "platform/FileError.h"
#include "session/StoreContext.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/Prompter.h"
#include "ui/PumpPacer.h"

#include <functional>
#include <optional>
#include <set>

namespace permissions {

namespace {

namespace ids = ui::progress_ids;

// Lines are handed to the stored database in batches of about this size.
constexpr size_t kBatchBytes = 1u << 20;

// What tells a database of its own from a complete system's component.
struct CreationTarget {
    std::string file; // where the lines are stored
    // The creation command made the file empty; a component's file does not exist yet.
    bool fileMade = true;
    CreationWindowIds ids;
    uint64_t expectedFiles = 0;
    // The database whose every part goes when the creation does not complete.
    std::string family;
    session::Kind familyKind;
    // Stores the lines, sealed, with the backup copy.
    std::function<void(store::StoredDatabase&, const crypto::DatabaseIndexAccess&,
                       const store::BackupCopySettings&)>
        commit;
    // A creation on its own waits for OK, and its window goes with it.
    bool ownWindow = true;
};

// Records every folder and file the walk meets, shows the walk, and hands the lines on in batches.
class CreationWalk final : public platform::DriveWalkVisitor {
public:
    CreationWalk(store::StoredDatabase& database, ui::Progress& progress,
                 const CreationTarget& target, const platform::MountTable& mounts)
        : database_(database), progress_(progress), ids_(target.ids),
          meter_(target.ids.bar != 0 ? &progress : nullptr,
                 {.minimumMove = ui::kProgressStep, .barId = target.ids.bar}, target.expectedFiles,
                 0, {.dataUnit = std::nullopt}) {
        const std::vector<std::string> points = mounts.realMountPoints();
        drives_.insert(points.begin(), points.end());
    }

    bool stopRequested() override { return progress_.checkCancel(); }

    void driveStarted(const std::string& mountPoint) override {
        drive_ = mountPoint;
        progress_.setText(ids_.drive, mountPoint);
    }

    void folder(const platform::WalkEntry& entry) override {
        // Another drive's root gets its line first in that drive's own walk.
        if (entry.path != drive_ && drives_.count(entry.path))
            return;
        record(entry);
    }

    void file(const platform::WalkEntry& entry) override { record(entry); }

    void driveFinished(const platform::DriveFolders&) override { flush(); }

    void flush() {
        if (lines_.empty())
            return;
        database_.append(lines_);
        lines_.clear();
    }

private:
    void record(const platform::WalkEntry& entry) {
        lines_ += PermissionsRecordLine(entry.path,
                                        BuildPermissionsRecord(reader_, entry.path, entry.facts));
        ++count_;
        meter_.advance(1);
        // The path and count are shown as often as the window repaints, not for every line.
        if (shown_.due()) {
            shown_.restart();
            progress_.setText(ids_.file, entry.path);
            progress_.setText(ids_.count, std::to_string(count_));
        }
        if (lines_.size() >= kBatchBytes)
            flush();
    }

    store::StoredDatabase& database_;
    ui::Progress& progress_;
    const CreationWindowIds& ids_;
    ui::ProgressMeter meter_;
    ui::PumpPacer shown_;
    platform::AclReader reader_{std::string(kUnnamedAccount)};
    std::set<std::string, std::less<>> drives_;
    std::string drive_;
    std::string lines_;
    uint64_t count_ = 0;
};

// The run's own files, which exist before the walk and are replaced by its commit, get no line.
platform::WalkOptions LeavingOut(platform::WalkOptions walk, const CreationTarget& target,
                                 const store::BackupCopySettings& copies) {
    for (const std::string& file : database::FamilyFiles(target.familyKind, target.family)) {
        walk.skipPath(file);
        if (const std::optional<std::string> copy = store::BackupCopyName(file, copies))
            walk.skipPath(*copy);
    }
    return walk;
}

CreationResult RunCreation(const CreationTarget& target, const PermissionsCreationContext& context,
                           ui::Progress& progress) {
    const session::StoreContext& store = context.store;
    const CreationWindowIds& shown = target.ids;
    std::optional<store::StoredDatabase> database;
    // Whatever way the creation ends short, the plain copy goes first, then every file made.
    const auto cleanUp = [&] {
        database.reset();
        database::CleanUpCreation(target.family, target.familyKind, store, context.settings);
        progress.finish();
    };
    const std::optional<database::CreationCommitPlace> place =
        database::CreationCommitPlaceOf(store, context.settings);
    if (!place) {
        cleanUp();
        return CreationResult::Failed;
    }
    const platform::WalkOptions walk = LeavingOut(context.walk, target, place->copies);

    try {
        if (target.fileMade)
            database.emplace(target.file, store.key,
                             crypto::CallFor(crypto::kComponentDecryptFile, &store.prompter));
        else
            database.emplace(
                target.file,
                crypto::PlainCopy::Create(crypto::DatabaseWorkingCopyName(target.file), 0),
                store.key);
        database->encryptAsAppended();
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        cleanUp();
        return CreationResult::Failed;
    }

    if (target.ownWindow)
        progress.enableProceed(false);
    CreationWalk visitor(*database, progress, target, context.mounts);
    try {
        if (!platform::WalkDrives(context.mounts, walk, visitor)) {
            cleanUp();
            return CreationResult::Cancelled;
        }
        visitor.flush();
        progress.setText(shown.drive, std::string(database::kCreationAllDrivesText));
        if (shown.status != 0)
            progress.setText(shown.status, std::string(database::kCreationCompletingText));
        progress.pump();
        target.commit(*database, place->index, place->copies);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
        cleanUp();
        return CreationResult::Failed;
    }

    if (shown.bar != 0)
        progress.setBarPosition(shown.bar, ui::kProgressUpper);
    database::ShowCreationComplete(progress, {shown.drive, shown.file, shown.count}, shown.status,
                                   shown.mark);
    if (target.ownWindow)
        database::AwaitCreationOk(progress);
    return CreationResult::Created;
}

} // namespace

CreationResult CreatePermissionsDatabase(const std::string& path,
                                         const PermissionsCreationContext& context,
                                         ui::Progress& window) {
    return RunCreation(
        {.file = path,
         .fileMade = true,
         .ids = {.drive = ids::kScanDrive,
                 .file = ids::kScanFile,
                 .count = ids::kScanTotal,
                 .status = ids::kScanStatus},
         .expectedFiles = 0,
         .family = path,
         .familyKind = session::Kind::Permissions,
         .commit = [](store::StoredDatabase& database, const crypto::DatabaseIndexAccess& index,
                      const store::BackupCopySettings& copies) { database.commit(index, copies); },
         .ownWindow = true},
        context, window);
}

CreationResult CreatePermissionsComponent(const session::ComponentContext& run,
                                          const PermissionsCreationContext& context) {
    const session::Component& part = session::ComponentOf(session::Kind::Permissions);
    const CreationResult result = RunCreation(
        {.file = run.completeSystemPath + std::string(part.letter),
         .fileMade = false,
         .ids = kComponentCreationIds,
         .expectedFiles = static_cast<uint64_t>(run.preScanFiles),
         .family = run.completeSystemPath,
         .familyKind = session::Kind::CompleteSystem,
         .commit =
             [&part](store::StoredDatabase& database, const crypto::DatabaseIndexAccess& index,
                     const store::BackupCopySettings& copies) {
                 database::FinishComponentFile(database, part, index, copies);
             },
         .ownWindow = false},
        context, run.progress);
    if (result != CreationResult::Created)
        run.cancel.creationCancelled = true;
    return result;
}

} // namespace permissions
