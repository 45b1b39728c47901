#pragma once

#include "database/CreationSteps.h"
#include "dirstructure/DirectoryChange.h"
#include "dirstructure/DirectoryComparison.h"
#include "ui/PumpPacer.h"

#include <functional>
#include <string>
#include <string_view>

namespace ui {
class Progress;
}

// What a directory-structure check shows in its window beside the report or the log: the drive
// walked, the files examined, the ten counts, the phase and the end. The standalone, component and
// scheduled runs all show it through this one watcher of the comparison; a creation ends its
// window the same way.
namespace dirstructure {

// The check window's caption, followed by the database's path.
inline constexpr std::string_view kCheckTitle = "Checking directory structure database: ";
inline constexpr std::string_view kAllDrivesText = database::kCreationAllDrivesText;
inline constexpr std::string_view kCompleteText = database::kCreationCompleteText;
inline constexpr std::string_view kStreamsPhaseText =
    "Checking For Alternate Data Stream Differences...";
inline constexpr std::string_view kRecycleBinPhaseText =
    "Checking For Files Created Then Moved To Recycle Bin Between Database Checks...";
inline constexpr std::string_view kFatPhaseText = "Adjusting For FAT32 Files...";

// The counts in their lines of the check's window.
void ShowDirectoryCounts(ui::Progress& window, const DirectoryCounts& counts);

// The window of a check that has just opened: every count and the files examined at "0".
void ShowDirectoryCheckStart(ui::Progress& window);

// The window of a walk that has ended, a creation's or a check's: "Complete." in the drive, file
// and files lines, and the phase emptied.
void ShowWalkComplete(ui::Progress& window);

class DirectoryCheckShow : public DirectoryCheckWatcher {
public:
    // window: where the check is shown, asked each time, since it opens after the comparison is
    // prepared; none (a background pass) shows nothing. statusLine: the window has a phase line
    // (a complete-system section has none).
    explicit DirectoryCheckShow(std::function<ui::Progress*()> window, bool statusLine = true,
                                ui::PumpPacer pacer = ui::PumpPacer());

    void driveStarted(const std::string& mountPoint) override;
    // The count of files goes to the window at the pace of its pumps, and in full before the
    // passes.
    void fileExamined(int64_t examined) override;
    void counted(const DirectoryCounts& counts) override;
    void phaseStarted(DirectoryCheckPhase phase) override;

private:
    void showExamined(ui::Progress& window);

    std::function<ui::Progress*()> window_;
    bool statusLine_;
    ui::PumpPacer pacer_;
    int64_t examined_ = 0;
};

} // namespace dirstructure
