/*
 * Runs the file-contents comparison in its section of the complete-system window by wrapping it
 * rather than changing it. The comparison is put inside one that wraps the observer it is handed,
 * so each file passes through the drive display on its way to the frame's observer. The count of
 * changes is hooked into the report's change formatter instead. The wrappers hold plain
 * references, so what they wrap must outlive the run.
 */
#include "filecontents/check/CompleteFilesComponent.h"

#include "filecontents/check/FileChkReport.h"
#include "filecontents/check/ScheduledFilePasses.h"
#include "frames/FilledCreation.h"
#include "platform/Numbers.h"
#include "session/KindReport.h"
#include "ui/Progress.h"

#include <memory>

namespace filecontents {

namespace {

namespace ids = ui::progress_ids;

// Shows in "Scanning Drive:" the drive of each file as it is taken up, once the drive changes.
class DriveShowingObserver : public ui::ForwardingCheckObserver<FileContentsChange> {
public:
    DriveShowingObserver(ui::CheckObserver<FileContentsChange>& to, ui::Progress& section,
                         const platform::MountTable& drives)
        : ForwardingCheckObserver(to), section_(section), drives_(drives) {}

    // Entries are compared by address, so the mount table must not be rebuilt during a check. A
    // path with no known drive leaves the last text standing, and the item is forwarded in every
    // case so that the wrapped observer misses none.
    void onItem(const std::string& path) override {
        const platform::MountEntry* drive = drives_.find(path);
        if (drive && drive != shown_) {
            shown_ = drive;
            section_.setText(ids::kScanDrive, drive->mountPoint);
        }
        ForwardingCheckObserver::onItem(path);
    }

private:
    ui::Progress& section_;
    const platform::MountTable& drives_;
    const platform::MountEntry* shown_ = nullptr;
};

// The component's comparison, the drive of the file in hand shown as it goes.
class DriveShowingComparison : public store::Comparison<FileContentsChange> {
public:
    DriveShowingComparison(store::Comparison<FileContentsChange>& compared, ui::Progress& section,
                           const platform::MountTable& drives)
        : compared_(compared), section_(section), drives_(drives) {}

    store::Companions companions(const std::string& path) override {
        return compared_.companions(path);
    }
    int64_t prepare(store::OpenedDatabase& opened) override { return compared_.prepare(opened); }
    // The observer lives for this one call, so it starts with no drive shown and the first file on
    // a known drive sets the text.
    void compare(ui::CheckObserver<FileContentsChange>& observer) override {
        DriveShowingObserver shown(observer, section_, drives_);
        compared_.compare(shown);
    }

private:
    store::Comparison<FileContentsChange>& compared_;
    ui::Progress& section_;
    const platform::MountTable& drives_;
};

} // namespace

const frames::ComponentSection kComponentSection = {
    .kind = session::Kind::FileContents,
    .emptied = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
    .counts = {ids::kFilesChanged},
    .itemId = ids::kScanFile,
    .countId = ids::kScanTotal,
    .barId = ids::kFilesCheckBar,
    .completion = {.fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
                   .markId = ids::kFilesMark},
    .sealTested = true};

frames::ComponentOutcome CheckCompleteFilesComponent(const session::ComponentContext& run,
                                                     const FilesComponentCheckSetup& setup) {
    ui::Progress& section = run.progress;
    // The section counts the changes as the report takes them.
    auto changed = std::make_shared<int64_t>(0);
    frames::ReportFormat<FileContentsChange> format = FileChkReportFormat();
    // The capture copies the previous formatter before the assignment replaces it; calling
    // format.change inside would recurse. The counter is held by shared pointer so that copies of
    // the closure go on counting together, and it is raised before it is shown, so the first
    // change reads 1.
    format.change = [&section, changed, lines = format.change](const FileContentsChange& change) {
        section.setText(ids::kFilesChanged, platform::FormatInteger(++*changed));
        return lines(change);
    };
    // The order of these declarations matters: the drive wrapper refers to the comparison, and
    // locals are destroyed in reverse, so the wrapped object goes last. The format is moved into
    // the run and is not to be used afterwards.
    FileContentsComparison comparison({setup.store.prompter, setup.settings, setup.digestWorkers});
    DriveShowingComparison shown(comparison, section, setup.drives);
    frames::KindComparisonRun<FileContentsChange> compared(shown, std::move(format));
    return frames::CheckComponentInSection(run, {setup.store, setup.settings, setup.open},
                                           kComponentSection, compared);
}

} // namespace filecontents
