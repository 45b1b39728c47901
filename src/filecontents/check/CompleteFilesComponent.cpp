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

} // namespace

frames::ComponentOutcome CheckCompleteFilesComponent(const session::ComponentContext& run,
                                                     const FilesComponentCheckSetup& setup) {
    ui::Progress& section = run.progress;
    std::optional<frames::ComponentCheck> frame =
        frames::ComponentCheckOf(run, setup.store, setup.settings, session::Kind::FileContents);
    if (!frame)
        return {};
    for (const int field : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        section.setText(field, "");
    section.setText(ids::kFilesChanged, "0");

    // The section counts the changes as the report takes them.
    auto changed = std::make_shared<int64_t>(0);
    frames::ReportFormat<FileContentsChange> format = FileChkReportFormat();
    format.change = [&section, changed, lines = format.change](const FileContentsChange& change) {
        section.setText(ids::kFilesChanged, platform::FormatInteger(++*changed));
        return lines(change);
    };
    FileContentsComparison comparison({setup.store.prompter, setup.settings, setup.digestWorkers});
    frames::KindComparisonRun<FileContentsChange> compared(comparison, std::move(format));
    frame->itemId = ids::kScanFile;
    frame->countId = ids::kScanTotal;
    frame->barId = ids::kFilesCheckBar;
    frame->completion = {.fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
                         .markId = ids::kFilesMark};
    frame->open = setup.open;
    frame->sealTested = true;
    return frames::RunComponentCheck(*frame, compared);
}

} // namespace filecontents
