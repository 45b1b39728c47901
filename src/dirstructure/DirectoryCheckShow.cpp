/*
 * Puts the progress of a directory-structure check into its window: the drive being walked, the
 * files examined, the difference counts and the phase. Updates are dropped while there is no
 * window, but the number of files examined is kept. That number is shown at the pacer's rate
 * during the walk, and once more when the first pass starts.
 */
#include "dirstructure/DirectoryCheckShow.h"

#include "ui/Progress.h"

#include <iterator>
#include <string>
#include <utility>

namespace dirstructure {

namespace ids = ui::progress_ids;

void ShowDirectoryCounts(ui::Progress& window, const DirectoryCounts& counts) {
    // Values and ids are paired by index, so this order must be that of kCountIds. The assertion
    // below compares only the lengths; two swapped values would still build and show under each
    // other's label.
    const uint32_t values[] = {counts.filesAdded,        counts.filesRemoved,
                               counts.filesMovedToBin,   counts.filesCreatedThenBinned,
                               counts.foldersAdded,      counts.foldersRemoved,
                               counts.foldersMovedToBin, counts.foldersCreatedThenBinned,
                               counts.streamsAdded,      counts.streamsRemoved};
    static_assert(std::size(values) == std::size(kCountIds));
    for (size_t i = 0; i < std::size(values); ++i)
        window.setText(kCountIds[i], std::to_string(values[i]));
}

void ShowDirectoryCheckStart(ui::Progress& window) {
    ShowDirectoryCounts(window, {});
    window.setText(ids::kScanTotal, "0");
}

const ui::Completion kCheckWindowCompletion = {
    .fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal}, .emptiedId = ids::kScanStatus};

DirectoryCheckShow::DirectoryCheckShow(bool statusLine, ui::PumpPacer pacer)
    : statusLine_(statusLine), pacer_(std::move(pacer)) {}

void DirectoryCheckShow::driveStarted(const std::string& mountPoint) {
    if (ui::Progress* window = this->window())
        window->setText(ids::kScanDrive, mountPoint);
}

void DirectoryCheckShow::fileExamined(int64_t examined) {
    // Stored before the pacer is asked, so a skipped update loses nothing: if 4000 was the last
    // number shown and the walk ends at 4321, phaseStarted still shows 4321.
    examined_ = examined;
    if (!pacer_.due())
        return;
    if (ui::Progress* window = this->window()) {
        // Restarted only when there is a window to show the number in, so updates without one
        // don't use up the interval.
        pacer_.restart();
        showExamined(*window);
    }
}

void DirectoryCheckShow::showExamined(ui::Progress& window) {
    window.setText(ids::kScanTotal, std::to_string(examined_));
}

void DirectoryCheckShow::counted(const DirectoryCounts& counts) {
    if (ui::Progress* window = this->window())
        ShowDirectoryCounts(*window, counts);
}

void DirectoryCheckShow::phaseStarted(DirectoryCheckPhase phase) {
    ui::Progress* window = this->window();
    if (!window)
        return;
    // The walk is over once the first pass starts: every drive is done.
    if (phase == DirectoryCheckPhase::Streams) {
        showExamined(*window);
        window->setText(ids::kScanDrive, std::string(kAllDrivesText));
    }
    if (!statusLine_)
        return;
    std::string_view text;
    switch (phase) {
    case DirectoryCheckPhase::Streams:
        text = kStreamsPhaseText;
        break;
    case DirectoryCheckPhase::RecycleBin:
        text = kRecycleBinPhaseText;
        break;
    case DirectoryCheckPhase::PassesDone:
        // The text stays empty, which clears the words of the phase before from the status line.
        break;
    case DirectoryCheckPhase::FatPairing:
        text = kFatPhaseText;
        break;
    }
    window->setText(ids::kScanStatus, std::string(text));
    window->pump();
}

} // namespace dirstructure
