#pragma once

#include "database/ReportWriter.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a check of a directory-structure database finds: one change per item, the line of the
// "DirChk" report, and the ten counts its windows show.
namespace dirstructure {

// The report's name for the directory-structure check.
inline constexpr std::string_view kDirectoryReportName = "DirChk";

enum class DirectoryChangeCode {
    FileAdded,               // A
    FileRemoved,             // R
    FileMovedToBin,          // B
    FolderAdded,             // DA
    FolderRemoved,           // DR
    FolderMovedToBin,        // DB
    StreamAdded,             // AA
    StreamRemoved,           // AR
    FileCreatedThenBinned,   // FN
    FolderCreatedThenBinned, // DN
};

// The code as the report writes it ("A", "R", "B", "DA", "DR", "DB", "AA", "AR", "FN", "DN").
std::string_view CodeText(DirectoryChangeCode code);
// The code a report's text names; nothing for another text.
bool ParseCodeText(std::string_view text, DirectoryChangeCode& code);

struct DirectoryChangeRecord {
    // A full path; for a stream, its owner's path, ':' and its name.
    std::string subject;
    DirectoryChangeCode code = DirectoryChangeCode::FileAdded;

    bool operator==(const DirectoryChangeRecord&) const = default;
};

// The report line: the subject escaped, 0x7F, the code, 0x7F, CR LF.
std::string DirectoryReportLine(const DirectoryChangeRecord& record);
database::ReportFormat<DirectoryChangeRecord> DirectoryReportFormat();

// The counts of a check's window, one per code.
struct DirectoryCounts {
    uint32_t filesAdded = 0;
    uint32_t filesRemoved = 0;
    uint32_t filesMovedToBin = 0;
    uint32_t filesCreatedThenBinned = 0;
    uint32_t foldersAdded = 0;
    uint32_t foldersRemoved = 0;
    uint32_t foldersMovedToBin = 0;
    uint32_t foldersCreatedThenBinned = 0;
    uint32_t streamsAdded = 0;
    uint32_t streamsRemoved = 0;

    void count(const DirectoryChangeRecord& record);
    bool operator==(const DirectoryCounts&) const = default;
};

} // namespace dirstructure
