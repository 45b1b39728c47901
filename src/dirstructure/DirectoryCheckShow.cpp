#include "dirstructure/DirectoryCheckShow.h"

#include "ui/Progress.h"

#include <string>
#include <utility>

namespace dirstructure {

namespace ids = ui::progress_ids;

void ShowDirectoryCounts(ui::Progress& window, const DirectoryCounts& counts) {
    const std::pair<int, uint32_t> lines[] = {
        {ids::kFilesAdded, counts.filesAdded},
        {ids::kFilesRemoved, counts.filesRemoved},
        {ids::kFilesTrashed, counts.filesMovedToBin},
        {ids::kFilesMadeTrashed, counts.filesCreatedThenBinned},
        {ids::kFoldersAdded, counts.foldersAdded},
        {ids::kFoldersRemoved, counts.foldersRemoved},
        {ids::kFoldersTrashed, counts.foldersMovedToBin},
        {ids::kFoldersMadeTrashed, counts.foldersCreatedThenBinned},
        {ids::kStreamsAdded, counts.streamsAdded},
        {ids::kStreamsRemoved, counts.streamsRemoved},
    };
    for (const auto& [id, count] : lines)
        window.setText(id, std::to_string(count));
}

void ShowDirectoryCheckStart(ui::Progress& window) {
    ShowDirectoryCounts(window, {});
    window.setText(ids::kScanTotal, "0");
}

const ui::Completion kCheckWindowCompletion = {
    .fields = {ids::kScanDrive, ids::kScanFile, ids::kScanTotal}, .emptiedId = ids::kScanStatus};
const ui::Completion kComponentCompletion = {
    .fields = {ids::kScanFile, ids::kScanTotal, ids::kScanDrive}, .markId = ids::kDirectoryMark};

DirectoryCheckShow::DirectoryCheckShow(bool statusLine, ui::PumpPacer pacer)
    : statusLine_(statusLine), pacer_(std::move(pacer)) {}

void DirectoryCheckShow::driveStarted(const std::string& mountPoint) {
    if (ui::Progress* window = this->window())
        window->setText(ids::kScanDrive, mountPoint);
}

void DirectoryCheckShow::fileExamined(int64_t examined) {
    examined_ = examined;
    if (!pacer_.due())
        return;
    if (ui::Progress* window = this->window()) {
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
        break;
    case DirectoryCheckPhase::FatPairing:
        text = kFatPhaseText;
        break;
    }
    window->setText(ids::kScanStatus, std::string(text));
    window->pump();
}

} // namespace dirstructure
