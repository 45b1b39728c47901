#pragma once

#include "dirstructure/DirectoryChange.h"
#include "dirstructure/DirectoryComparison.h"
#include "frames/CreationSteps.h"
#include "ui/Completion.h"
#include "ui/Progress.h"
#include "ui/PumpPacer.h"
#include "ui/WindowShow.h"

#include <string>
#include <string_view>

// What a directory-structure check shows in its window beside the report or the log: the drive
// walked, the files examined, the ten counts, the phase and the end. The standalone, component and
// scheduled runs all show it through this one watcher of the comparison.
namespace dirstructure {

// The check window's caption, followed by the database's path.
inline constexpr std::string_view kCheckTitle = "Checking directory structure database: ";
inline constexpr std::string_view kAllDrivesText = frames::kCreationAllDrivesText;
inline constexpr std::string_view kStreamsPhaseText =
    "Checking For Alternate Data Stream Differences...";
inline constexpr std::string_view kRecycleBinPhaseText =
    "Checking For Files Created Then Moved To Recycle Bin Between Database Checks...";
inline constexpr std::string_view kFatPhaseText = "Adjusting For FAT32 Files...";

// The lines of the ten counts, in the order of DirectoryCounts.
inline constexpr int kCountIds[] = {
    ui::progress_ids::kFilesAdded,     ui::progress_ids::kFilesRemoved,
    ui::progress_ids::kFilesTrashed,   ui::progress_ids::kFilesMadeTrashed,
    ui::progress_ids::kFoldersAdded,   ui::progress_ids::kFoldersRemoved,
    ui::progress_ids::kFoldersTrashed, ui::progress_ids::kFoldersMadeTrashed,
    ui::progress_ids::kStreamsAdded,   ui::progress_ids::kStreamsRemoved};

// The counts in their lines of the check's window.
void ShowDirectoryCounts(ui::Progress& window, const DirectoryCounts& counts);

// The window of a check that has just opened: every count and the files examined at "0".
void ShowDirectoryCheckStart(ui::Progress& window);

// The end of a check that ran through: the completion in the drive, file and files lines of the
// check window, and its phase emptied, in a standalone check and a window pass alike; in the file,
// files and drive lines of the complete-system section, with its tick.
extern const ui::Completion kCheckWindowCompletion;
extern const ui::Completion kComponentCompletion;

// Shows the check in the window the frame hands over; with none (a background pass) it shows
// nothing.
class DirectoryCheckShow : public DirectoryCheckWatcher, public ui::WindowShow {
public:
    // statusLine: the window has a phase line (a complete-system section has none).
    explicit DirectoryCheckShow(bool statusLine = true, ui::PumpPacer pacer = ui::PumpPacer());

    void driveStarted(const std::string& mountPoint) override;
    // The count of files goes to the window at the pace of its pumps, and in full before the
    // passes.
    void fileExamined(int64_t examined) override;
    void counted(const DirectoryCounts& counts) override;
    void phaseStarted(DirectoryCheckPhase phase) override;

private:
    void showExamined(ui::Progress& window);

    bool statusLine_;
    ui::PumpPacer pacer_;
    int64_t examined_ = 0;
};

} // namespace dirstructure
