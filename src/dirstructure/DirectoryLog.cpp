#include "dirstructure/DirectoryLog.h"

#include "dirstructure/DirectoryCheckShow.h"
#include "platform/RecordText.h"

#include <array>
#include <string_view>

namespace dirstructure {

namespace {

// In the order of DirectoryChangeCode.
constexpr std::array<std::string_view, 10> kLogTexts = {
    "File added:   ",
    "File removed:   ",
    "File moved to Recycle Bin:   ",
    "Directory added:   ",
    "Directory removed:   ",
    "Directory moved to Recycle Bin:   ",
    "Alternate Data Stream added:   ",
    "Alternate Data Stream removed:   ",
    "File created then moved to Recycle Bin between database checks:   ",
    "Directory created then moved to Recycle Bin between database checks:   ",
};

} // namespace

std::string DirectoryLogLine(const DirectoryChangeRecord& change) {
    return std::string(kLogTexts[static_cast<size_t>(change.code)]) +
           platform::EscapeRecordText(change.subject);
}

std::vector<std::string> DirectoryLogTotals(const DirectoryCounts& counts) {
    const std::pair<uint32_t, std::string_view> lines[] = {
        {counts.filesAdded, " Files Added."},
        {counts.filesRemoved, " Files Removed."},
        {counts.filesMovedToBin, " Files moved to Recycle Bin."},
        {counts.filesCreatedThenBinned,
         " Files created then moved to Recycle Bin between database checks."},
        {counts.foldersAdded, " Directories Added."},
        {counts.foldersRemoved, " Directories Removed."},
        {counts.foldersMovedToBin, " Directories moved to Recycle Bin."},
        {counts.foldersCreatedThenBinned,
         " Directories created then moved to Recycle Bin between database checks."},
        {counts.streamsAdded, " Alternate Data Streams added."},
        {counts.streamsRemoved, " Alternate Data Streams removed."},
    };
    std::vector<std::string> totals;
    for (const auto& [count, label] : lines)
        totals.push_back(std::to_string(count) + std::string(label));
    return totals;
}

LoggedDirectoryPass::LoggedDirectoryPass(Setup setup)
    : comparison_(setup.store, setup.settings, setup.mounts, setup.bin,
                  {.fatAdjustment = setup.fatAdjustment, .watcher = &watcher_}),
      pass_({.kind = session::Kind::DirectoryStructure,
             .comparison = comparison_,
             .logChange =
                 [](const DirectoryChangeRecord& change, schedule::ScheduledLogEntry& entry) {
                     entry.addLine(DirectoryLogLine(change));
                 },
             .shownName = {},
             .totals =
                 [this](const schedule::LoggedCounts& counts) {
                     return counts.cancelled ? std::vector<std::string>{}
                                             : DirectoryLogTotals(comparison_.counts());
                 },
             .show = setup.show,
             .display = &watcher_,
             .holdChangeLines = true}) {}

} // namespace dirstructure
