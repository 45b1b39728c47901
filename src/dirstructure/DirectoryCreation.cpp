#include "dirstructure/DirectoryCreation.h"

#include "dirstructure/DirectoryComponent.h"
#include "dirstructure/DirectoryLists.h"
#include "frames/ComponentFile.h"
#include "frames/FilledCreation.h"
#include "store/StoredDatabase.h"
#include "ui/Completion.h"
#include "ui/Progress.h"
#include "ui/ProgressMeter.h"
#include "ui/PumpPacer.h"

#include <optional>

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

// The walk of every drive into the four lists: the file list appended as the walk goes, the
// folder, stream and trash lists written once it is done. False when the user cancelled.
bool FillLists(frames::CreationFiles& files, const DirectoryCreationContext& context, int barId,
               int64_t expectedFiles) {
    ui::Progress& progress = context.progress;
    progress.setText(ids::kStreamsAdded, "0");
    store::StoredDatabase& fileList = files.database;
    DirectoryListWriter writer([&fileList](std::string_view lines) { fileList.append(lines); });
    CreationSink sink(writer, progress, barId, expectedFiles);
    if (!WalkDirectoryStructure(context.mounts, context.walk, sink))
        return false;
    writer.flush();
    sink.showCounts();
    progress.setText(ids::kScanDrive, std::string(frames::kCreationAllDrivesText));
    writer.trashItems(context.bin.items());
    // The companions in the kind row's order: folders, streams, trash.
    files.companions.at(0).rewrite(writer.folders());
    files.companions.at(1).rewrite(writer.streams());
    files.companions.at(2).rewrite(writer.trash());
    return true;
}

} // namespace

CreationResult CreateDirectoryStructureDatabase(const std::string& path,
                                                const DirectoryCreationContext& context) {
    return frames::RunFilledCreation(
        frames::CreationTarget::Database(path, session::Kind::DirectoryStructure), context.store,
        context.settings, context.progress,
        {.fill = [&](frames::CreationFiles& files) { return FillLists(files, context, 0, 0); },
         .end = {.completeFields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal},
                 .statusId = ids::kScanStatus}});
}

CreationResult CreateCompleteDirectoryComponent(const session::ComponentContext& run,
                                                const DirectoryComponentSetup& setup) {
    const DirectoryCreationContext context{
        setup.store, setup.settings, setup.mounts,
        setup.bin,   run.progress,   frames::WalkBesideTheRun(setup.walk, run.completeSystemPath)};
    return frames::RunFilledCreation(
        frames::CreationTarget::Component(run, session::Kind::DirectoryStructure), setup.store,
        setup.settings, run.progress,
        {.fill =
             [&](frames::CreationFiles& files) {
                 return FillLists(files, context, ids::kDirectoryCreationBar, run.preScanFiles);
             },
         .end = {.completeFields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal,
                                    ids::kStreamsAdded},
                 .markId = ids::kDirectoryMark,
                 .barId = ids::kDirectoryCreationBar}});
}

} // namespace dirstructure
