#pragma once

#include "frames/ReportWriter.h"
#include "platform/RecordText.h"
#include "ui/ChangeColours.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a check of a directory-structure database finds: one change per item, the line of the
// "DirChk" report written and read back, and the ten counts its windows show.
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
frames::ReportFormat<DirectoryChangeRecord> DirectoryReportFormat();

// A code as the report writes it, and what a report view shows of it: its words, its row and the
// picture of its status column.
struct DirectoryReportCode {
    enum class Picture { None, Bin, Stream };

    DirectoryChangeCode code;
    std::string_view text;
    std::string_view status;
    ui::ReportRowStyle row;
    Picture picture;
    bool folder; // the subject is a folder; else a file or, for a stream, its file
};
const DirectoryReportCode& ReportCodeOf(DirectoryChangeCode code);

// One line of a "DirChk" report as read back.
struct DirChkLine {
    std::string_view subject; // escaped, as the report holds it
    const DirectoryReportCode* code;

    DirectoryChangeRecord change() const;
};

// The lines of a report text: each the subject (an escaped absolute path, for a stream followed by
// ':' and its name), 0x7F, one of the codes and 0x7F; read as far as they have that shape. A line
// of another shape, wherever it stands, makes the report no directory-structure report.
platform::ReportLines<DirChkLine> ParseDirChkReport(std::string_view text);
// One such line without its line end; nothing when it is not of that shape.
std::optional<DirChkLine> ReadDirChkLine(std::string_view raw);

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
