#pragma once

#include "frames/ReportWriter.h"
#include "platform/FileTime.h"
#include "ui/ChangeColours.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The file-contents report ("FileChk") as the check writes it and its view reads it: pairs of
// lines, the entry as the database recorded it and then the values the check found, each line
// eight fields each ended by 0x7F, its digest in lower-case hexadecimal of a digest's length. A
// report is judged by that structure alone; whether its files still exist says nothing about it.
namespace filecontents {

struct FileContentsChange;

struct FileChkLine {
    std::string path;
    std::string digest;
    uint64_t size = 0;
    uint8_t attributeCode = 8;
    platform::FileTime modified;
    platform::FileTime created;
    bool current = false; // the second line of its pair: the values found by the check

    // Recorded lines as the list draws its own, those found in red on light grey.
    ui::ReportRowStyle row() const { return ui::PairedLineRow(current); }
};

// The lines of a report text; empty when any line does not have the report's shape, or when the
// last pair lacks its found line (FileChkPairsWhole).
std::optional<std::vector<FileChkLine>> ParseFileChkReport(std::string_view text);
// Whether a report of lineCount lines that each read holds whole pairs: a report cut where a line
// ends reads line by line, yet one cut inside a pair is damaged all the same.
bool FileChkPairsWhole(size_t lineCount);
// Reads its lines one at a time, in the report's order, each without its line end: nothing for a
// line that does not have the report's shape. Every second line is the found one of its pair.
class FileChkLineReader {
public:
    std::optional<FileChkLine> operator()(std::string_view raw);

private:
    size_t read_ = 0;
};

// The report's own line: its fields each followed by 0x7F (the writer ends it CR LF).
std::string FormatFileChkLine(const FileChkLine& line);

// The report's record of a changed file: the entry as the database recorded it, then the values
// found, each line ended CR LF.
frames::ReportFormat<FileContentsChange> FileChkReportFormat();

// The texts of one row of the report view; names as a person reads them (platform::ShownNameText).
struct FileChkRow {
    std::string fileName; // after the last "/"
    std::string digest;
    std::string size; // the digits and the KB/MB/GB bracket
    int sizeImage = 0;
    std::string location;   // the whole path
    std::string attributes; // "R", "A+H", ... or empty
    std::string modified;   // "Indeterminate" before 1980
    std::string created;
    bool modifiedIndeterminate = false;
    bool createdIndeterminate = false;
};
FileChkRow MakeFileChkRow(const FileChkLine& line, bool inverted);

} // namespace filecontents
