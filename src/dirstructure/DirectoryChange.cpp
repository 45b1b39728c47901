#include "dirstructure/DirectoryChange.h"

#include "platform/RecordText.h"

#include <array>

namespace dirstructure {

namespace {

constexpr std::array<std::string_view, 10> kCodeTexts = {"A",  "R",  "B",  "DA", "DR",
                                                         "DB", "AA", "AR", "FN", "DN"};

} // namespace

std::string_view CodeText(DirectoryChangeCode code) {
    return kCodeTexts[static_cast<size_t>(code)];
}

bool ParseCodeText(std::string_view text, DirectoryChangeCode& code) {
    for (size_t i = 0; i < kCodeTexts.size(); ++i)
        if (kCodeTexts[i] == text) {
            code = static_cast<DirectoryChangeCode>(i);
            return true;
        }
    return false;
}

std::string DirectoryReportLine(const DirectoryChangeRecord& record) {
    return platform::JoinFieldsTerminated(
               {platform::EscapeRecordText(record.subject), std::string(CodeText(record.code))}) +
           std::string(platform::kCrLf);
}

database::ReportFormat<DirectoryChangeRecord> DirectoryReportFormat() {
    return {.change = DirectoryReportLine};
}

void DirectoryCounts::count(const DirectoryChangeRecord& record) {
    uint32_t* const counts[] = {&filesAdded,
                                &filesRemoved,
                                &filesMovedToBin,
                                &foldersAdded,
                                &foldersRemoved,
                                &foldersMovedToBin,
                                &streamsAdded,
                                &streamsRemoved,
                                &filesCreatedThenBinned,
                                &foldersCreatedThenBinned};
    ++*counts[static_cast<size_t>(record.code)];
}

} // namespace dirstructure
