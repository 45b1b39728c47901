/*
 * Builds a permissions database by walking the drives and storing a line for each folder and file
 * met. A visitor turns walk entries into lines, gathers them in memory and appends them to the
 * database in batches, while it moves the progress display and passes on a cancel. The standalone
 * and the component creation share this path; they differ in the target, the window ids, the walk
 * settings and the number of files expected.
 */
#include "permissions/PermissionsCreation.h"

#include "frames/ComponentFile.h"
#include "frames/FilledCreation.h"
#include "permissions/PermissionsRecord.h"
#include "platform/DriveWalk.h"
#include "store/StoredDatabase.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/PumpPacer.h"

#include <optional>
#include <set>

namespace permissions {

namespace {

namespace ids = ui::progress_ids;

// Lines are handed to the stored database in batches of about this size.
constexpr size_t kBatchBytes = 1u << 20;

// Records every folder and file the walk meets, shows the walk, and hands the lines on in batches.
class CreationWalk final : public platform::DriveWalkVisitor {
public:
    // Keeps references to the database, progress and ids, so all three must outlive the walk. A
    // bar id of 0 means the window has no bar, and the meter then gets no window to draw in.
    CreationWalk(store::StoredDatabase& database, ui::Progress& progress,
                 const CreationWindowIds& ids, uint64_t expectedFiles,
                 const platform::MountTable& mounts)
        : database_(database), progress_(progress), ids_(ids),
          meter_(ids.bar != 0 ? &progress : nullptr,
                 {.minimumMove = ui::kProgressStep, .barId = ids.bar}, expectedFiles, 0,
                 {.dataUnit = std::nullopt}) {
        const std::vector<std::string> points = mounts.realMountPoints();
        drives_.insert(points.begin(), points.end());
    }

    // The walk learns of a cancel only through this answer.
    bool stopRequested() override { return progress_.checkCancel(); }

    void driveStarted(const std::string& mountPoint) override {
        // folder compares against this, so it has to be set before the drive's root is met.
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

    // Empties the batch at the end of each drive, so no lines wait in memory while the next drive
    // starts.
    void driveFinished(const platform::DriveFolders&) override { flush(); }

    void flush() {
        if (lines_.empty())
            return;
        database_.append(lines_);
        lines_.clear();
    }

private:
    void record(const platform::WalkEntry& entry) {
        // The one reader_ serves every entry of the walk.
        lines_ += PermissionsRecordLine(
            entry.path,
            BuildPermissionsRecord(reader_, entry.path, entry.facts, entry.folder, entry.name));
        ++count_;
        meter_.advance(1);
        // The path and count are shown as often as the window repaints, not for every line.
        if (shown_.due()) {
            shown_.restart();
            progress_.setText(ids_.file, entry.path);
            progress_.setText(ids_.count, std::to_string(count_));
        }
        // Tested after the line is added, so a batch reaches 1048576 bytes or passes them by less
        // than one line, and no line is split between batches.
        if (lines_.size() >= kBatchBytes)
            flush();
    }

    store::StoredDatabase& database_;
    ui::Progress& progress_;
    const CreationWindowIds& ids_;
    ui::ProgressMeter meter_;
    ui::PumpPacer shown_;
    PermissionsRecordReader reader_;
    std::set<std::string, std::less<>> drives_;
    std::string drive_;
    std::string lines_;
    uint64_t count_ = 0;
};

// The walk of every drive, a line for each folder and file: false when the user cancelled.
bool FillLines(store::StoredDatabase& database, const PermissionsCreationContext& context,
               ui::Progress& progress, const CreationWindowIds& shown, uint64_t expectedFiles) {
    CreationWalk visitor(database, progress, shown, expectedFiles, context.mounts);
    // On a cancel the lines still gathered are dropped with the visitor, and false tells the
    // creation that the filling did not complete.
    if (!platform::WalkDrives(context.mounts, context.walk, visitor))
        return false;
    // Hands on anything still gathered once the walk has ended; with nothing left it does nothing.
    visitor.flush();
    progress.setText(shown.drive, std::string(frames::kCreationAllDrivesText));
    return true;
}

// The creation of target, shown at the ids of its window.
CreationResult RunCreation(const frames::CreationTarget& target,
                           const PermissionsCreationContext& context, ui::Progress& progress,
                           const CreationWindowIds& shown, uint64_t expectedFiles) {
    // The filling runs inside the shared creation, which supplies the database to fill; the ids
    // under end are the same ones the walk wrote to, so the closing display replaces the walk's
    // last texts.
    return frames::RunFilledCreation(
        target, context.store, context.settings, progress,
        {.fill =
             [&](frames::CreationFiles& files) {
                 return FillLines(files.database, context, progress, shown, expectedFiles);
             },
         .end = {.completeFields = {shown.drive, shown.file, shown.count},
                 .statusId = shown.status,
                 .markId = shown.mark,
                 .barId = shown.bar}});
}

} // namespace

CreationResult CreatePermissionsDatabase(const std::string& path,
                                         const PermissionsCreationContext& context,
                                         ui::Progress& window) {
    // This window has no bar, so no bar or mark id is named and the expected number of files is
    // given as 0.
    return RunCreation(frames::CreationTarget::Database(path, session::Kind::Permissions), context,
                       window,
                       {.drive = ids::kScanDrive,
                        .file = ids::kScanFile,
                        .count = ids::kScanTotal,
                        .status = ids::kScanStatus},
                       0);
}

CreationResult CreatePermissionsComponent(const session::ComponentContext& run,
                                          const PermissionsCreationContext& context) {
    // A copy, because the walk settings are changed for this run alone and the caller's context
    // must stay as it is.
    PermissionsCreationContext beside = context;
    beside.walk = frames::WalkBesideTheRun(context.walk, run.completeSystemPath);
    return RunCreation(frames::CreationTarget::Component(run, session::Kind::Permissions), beside,
                       run.progress, kComponentCreationIds,
                       static_cast<uint64_t>(run.preScanFiles));
}

} // namespace permissions
