#include "dirstructure/DirectoryCheckShow.h"

#include "ui/Progress.h"

#include <string>
#include <utility>

namespace dirstructure {

void ShowDirectoryCounts(ui::Progress& window, const DirectoryCounts& counts) {
    namespace ids = ui::progress_ids;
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

database::ReportFormat<DirectoryChangeRecord>
CountsShownReportFormat(const DirectoryCounts& counts, std::function<ui::Progress*()> window) {
    database::ReportFormat<DirectoryChangeRecord> format = DirectoryReportFormat();
    format.change = [line = std::move(format.change), &counts,
                     window = std::move(window)](const DirectoryChangeRecord& change) {
        if (ui::Progress* shown = window())
            ShowDirectoryCounts(*shown, counts);
        return line(change);
    };
    return format;
}

} // namespace dirstructure
