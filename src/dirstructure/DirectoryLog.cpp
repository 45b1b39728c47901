#include "dirstructure/DirectoryLog.h"

#include "dirstructure/DirectoryCheckShow.h"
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

std::string DirectoryLogLine(const DirectoryChangeRecord& change) {
    return std::string(kLogTexts[static_cast<size_t>(change.code)]) +
           platform::EscapeRecordText(change.subject);
}

std::vector<std::string> DirectoryLogTotals(const DirectoryCounts& counts) {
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
    for (const auto& [count, label] : lines)
        totals.push_back(std::to_string(count) + std::string(label));
    return totals;
}

LoggedDirectoryPass::LoggedDirectoryPass(Setup setup)
    : show_(setup.show), watcher_([this] { return window_; }),
      comparison_(setup.store, setup.settings, setup.mounts, setup.bin,
                  {.fatAdjustment = setup.fatAdjustment, .watcher = &watcher_}),
      pass_({.kind = session::Kind::DirectoryStructure,
             .comparison = comparison_,
             .logChange =
                 [this](const DirectoryChangeRecord& change, schedule::ScheduledLogEntry&) {
                     lines_.push_back(DirectoryLogLine(change));
                 },
             .shownName = {},
             .totals = {},
             .show = *this}) {}

schedule::PassFeedback::Setup LoggedDirectoryPass::open(const std::string& databasePath,
                                                        int64_t entries) {
    schedule::PassFeedback::Setup setup = show_.open(databasePath, entries);
    window_ = setup.window;
    return setup;
}

schedule::KindOutcome LoggedDirectoryPass::check(schedule::ScheduledLogEntry& entry) {
    lines_.clear();
    schedule::KindOutcome outcome = pass_.check(entry);
    window_ = nullptr; // closed with the comparison
    if (outcome.cancelled && !outcome.sessionEnded) {
        outcome.changes = 0; // no change line was written
        return outcome;
    }
    entry.addLine({});
    for (const std::string& line : lines_)
        entry.addLine(line);
    if (!outcome.cancelled)
        outcome.totals = DirectoryLogTotals(comparison_.counts());
    return outcome;
}

} // namespace dirstructure
