/*
 * Turns directory changes into report lines and back, and counts them by kind. One constant table,
 * indexed by the change code, holds each code's text, wording and row style, and both writing and
 * reading go through it. A line read back keeps its subject escaped and points into that table;
 * change() makes an unescaped record of it.
 */
#include "dirstructure/DirectoryChange.h"

#include "platform/RecordText.h"

#include <algorithm>

namespace dirstructure {

namespace {

namespace colours = ui::colours;

using Picture = DirectoryReportCode::Picture;

using ui::RowOnGrey;
using ui::RowOnList;

// Each code as the report writes it and as the view shows it, in the order of DirectoryChangeCode.
constexpr DirectoryReportCode kReportCodes[] = {
    {DirectoryChangeCode::FileAdded, "A", "File added.", RowOnList(3, colours::kBlue),
     Picture::None, false},
    {DirectoryChangeCode::FileRemoved, "R", "File removed.", RowOnGrey(2, colours::kRed),
     Picture::None, false},
    {DirectoryChangeCode::FileMovedToBin, "B", "File moved to Recycle Bin.",
     RowOnGrey(1, colours::kDarkRed), Picture::Bin, false},
    {DirectoryChangeCode::FolderAdded, "DA", "Directory added.", RowOnList(6, colours::kBlue),
     Picture::None, true},
    {DirectoryChangeCode::FolderRemoved, "DR", "Directory removed.", RowOnGrey(5, colours::kRed),
     Picture::None, true},
    {DirectoryChangeCode::FolderMovedToBin, "DB", "Directory moved to Recycle Bin.",
     RowOnGrey(4, colours::kDarkRed), Picture::Bin, true},
    {DirectoryChangeCode::StreamAdded, "AA", "Alternate Data Stream Added.",
     RowOnList(10, colours::kRowGreen), Picture::Stream, false},
    {DirectoryChangeCode::StreamRemoved, "AR", "Alternate Data Stream Removed.",
     RowOnGrey(9, colours::kDarkGreen), Picture::Stream, false},
    {DirectoryChangeCode::FileCreatedThenBinned, "FN",
     "File created then moved to Recycle Bin between database checks.",
     RowOnList(7, colours::kViolet), Picture::Bin, false},
    {DirectoryChangeCode::FolderCreatedThenBinned, "DN",
     "Directory created then moved to Recycle Bin between database checks.",
     RowOnList(8, colours::kViolet), Picture::Bin, true},
};

// The table is looked up by code.
constexpr bool InCodeOrder() {
    for (size_t i = 0; i < std::size(kReportCodes); ++i)
        if (static_cast<size_t>(kReportCodes[i].code) != i)
            return false;
    return true;
}
// Stops the build when a row is out of place, since ReportCodeOf indexes without searching. With
// the rows of FolderAdded (3) and FolderRemoved (4) swapped, an added directory would be written
// as "DR".
static_assert(InCodeOrder());

} // namespace

// The code must be one of the enumerators, as it becomes the index without a range test. The
// reference stays valid for the whole run.
const DirectoryReportCode& ReportCodeOf(DirectoryChangeCode code) {
    return kReportCodes[static_cast<size_t>(code)];
}

std::string_view CodeText(DirectoryChangeCode code) {
    return ReportCodeOf(code).text;
}

// Only the exact text matches, so "a" or "AAA" finds nothing. On false, code keeps the value it
// had.
bool ParseCodeText(std::string_view text, DirectoryChangeCode& code) {
    for (const DirectoryReportCode& known : kReportCodes)
        if (known.text == text) {
            code = known.code;
            return true;
        }
    return false;
}

std::string DirectoryReportLine(const DirectoryChangeRecord& record) {
    return platform::JoinFieldsTerminated(
               {platform::EscapeRecordText(record.subject), std::string(CodeText(record.code))}) +
           std::string(platform::kCrLf);
}

frames::ReportFormat<DirectoryChangeRecord> DirectoryReportFormat() {
    return {.change = DirectoryReportLine};
}

DirectoryChangeRecord DirChkLine::change() const {
    return {platform::UnescapeRecordText(subject), code->code};
}

platform::ReportLines<DirChkLine> ParseDirChkReport(std::string_view text) {
    return platform::ReadReportLines<DirChkLine>(text, ReadDirChkLine);
}

std::optional<DirChkLine> ReadDirChkLine(std::string_view raw) {
    // One separator follows the subject and one the code. A line torn inside its code, such as
    // "/a", 0x7F, "D", has just one and is refused here.
    if (std::count(raw.begin(), raw.end(), platform::kFieldSeparator) != 2)
        return std::nullopt;
    const std::string_view subject = platform::FieldAt(raw, 0);
    DirectoryChangeCode code{};
    if (!platform::IsEscapedAbsolutePath(subject) ||
        !ParseCodeText(platform::FieldAt(raw, 1), code))
        return std::nullopt;
    // The subject is a view, not a copy, so the text behind raw must outlive the line.
    return DirChkLine{subject, &ReportCodeOf(code)};
}

void DirectoryCounts::count(const DirectoryChangeRecord& record) {
    // The pointers follow the order of the enumerators, not that of the struct's fields:
    // FileCreatedThenBinned is 8, so counts[8] raises filesCreatedThenBinned, although that is the
    // fourth field. A new or moved enumerator needs the same change here.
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
