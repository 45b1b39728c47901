/*
 * Words the outcome of a directory check for the scheduled log. Each change becomes one line, its
 * fixed text picked by change code and followed by the escaped subject, and the counts become ten
 * closing lines. DirectoryLogFormat bundles both as callbacks, so the logging pass decides when
 * they run.
 */
#include "dirstructure/DirectoryLog.h"

#include "platform/RecordText.h"
#include "schedule/LogWords.h"

#include <array>
#include <string_view>

namespace dirstructure {

namespace {

namespace words = schedule::logwords;

// In the order of DirectoryChangeCode.
constexpr std::array<std::string_view, 10> kLogTexts = {
    words::kFileAddedLine,
    words::kFileRemovedLine,
    words::kFileToRecycleLine,
    words::kDirectoryAddedLine,
    words::kDirectoryRemovedLine,
    words::kDirectoryToRecycleLine,
    words::kStreamAddedLine,
    words::kStreamRemovedLine,
    words::kFileCreatedToRecycleLine,
    words::kDirectoryCreatedToRecycleLine,
};

} // namespace

// The code is used directly as an index with no range check. A new DirectoryChangeCode therefore
// needs its text at the same position in kLogTexts and a larger array size; if only the size grew,
// the missing entry would be an empty text.
std::string DirectoryLogLine(const DirectoryChangeRecord& change) {
    return std::string(kLogTexts[static_cast<size_t>(change.code)]) +
           platform::EscapeRecordText(change.subject);
}

std::vector<std::string> DirectoryLogTotals(const DirectoryCounts& counts) {
    // The order here is the order in the log, and it differs from that of kLogTexts: the
    // created-then-binned totals stand with their files or folders, not at the end.
    const std::pair<uint32_t, std::string_view> lines[] = {
        {counts.filesAdded, words::kFilesAddedTotal},
        {counts.filesRemoved, words::kFilesRemovedTotal},
        {counts.filesMovedToBin, words::kFilesToRecycleTotal},
        {counts.filesCreatedThenBinned, words::kFilesCreatedToRecycleTotal},
        {counts.foldersAdded, words::kDirectoriesAddedTotal},
        {counts.foldersRemoved, words::kDirectoriesRemovedTotal},
        {counts.foldersMovedToBin, words::kDirectoriesToRecycleTotal},
        {counts.foldersCreatedThenBinned, words::kDirectoriesCreatedToRecycleTotal},
        {counts.streamsAdded, words::kStreamsAddedTotal},
        {counts.streamsRemoved, words::kStreamsRemovedTotal},
    };
    std::vector<std::string> totals;
    // Number and label are joined with nothing between, so a label must bring its own spacing. A
    // zero count still gets its line, which keeps the block at ten lines.
    for (const auto& [count, label] : lines)
        totals.push_back(std::to_string(count) + std::string(label));
    return totals;
}

schedule::LogFormat<DirectoryChangeRecord, DirectoryComparison> DirectoryLogFormat() {
    // The change callback adds its line to the entry it is given, while the totals callback
    // returns lines for the pass to place. A cancelled check returns an empty list, not ten lines
    // of partial counts.
    return {.change =
                [](const DirectoryChangeRecord& change, schedule::ScheduledLogEntry& entry) {
                    entry.addLine(DirectoryLogLine(change));
                },
            .totals =
                [](const DirectoryComparison& comparison, const schedule::LoggedCounts& counts) {
                    return counts.cancelled ? std::vector<std::string>{}
                                            : DirectoryLogTotals(comparison.counts());
                },
            .holdChangeLines = true};
}

} // namespace dirstructure
