/*
 * Turns changes found by the check into report text, turns that text back into lines, and turns a
 * line into the display texts of a view row. Writing passes both halves of a change through
 * FormatFileChkLine; reading passes each line through one FileChkLineReader. Whether a line is
 * recorded or found is never written out: it follows from the line's position alone, so writer and
 * reader depend on the same order, recorded first.
 */
#include "filecontents/check/FileChkReport.h"

#include "crypto/DigestAlgorithm.h"
#include "filecontents/check/FileContentsChecker.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "ui/ByteUnits.h"
#include "ui/TimeText.h"
#include "windows/PictureNumbers.h"

#include <algorithm>

namespace filecontents {

namespace {

constexpr size_t kReportFields = 8;

std::string ReportLine(const FileChkLine& line) {
    return FormatFileChkLine(line) + std::string(filecontents::kEntryLineEnd);
}

// The report's own rule, stricter than the list's: a unit only strictly between its bounds, so
// exactly 1048576 or 1073741824 bytes shows its digits alone.
std::string ReportSizeText(uint64_t size) {
    return platform::FormatUnsigned(size) +
           ui::SizeBracket(static_cast<double>(size), 1, ui::UnitEdges::Between);
}

} // namespace

// One bad line rejects the whole text, with no partial result. Splitting that yields no lines
// gives an engaged, empty vector, which callers must tell apart from nullopt.
std::optional<std::vector<FileChkLine>> ParseFileChkReport(std::string_view text) {
    const std::optional<std::vector<std::string_view>> raws = platform::SplitReportLines(text);
    if (!raws)
        return std::nullopt;
    std::vector<FileChkLine> lines;
    // One reader serves the whole text because it counts lines to tell the halves of a pair apart;
    // a new one per line would mark every line as recorded.
    FileChkLineReader readLine;
    for (const std::string_view raw : *raws) {
        std::optional<FileChkLine> line = readLine(raw);
        if (!line)
            return std::nullopt;
        lines.push_back(std::move(*line));
    }
    if (!FileChkPairsWhole(lines.size()))
        return std::nullopt;
    return lines;
}

// Zero lines count as whole: 0 and 4 pass, 3 fails.
bool FileChkPairsWhole(size_t lineCount) {
    return lineCount % 2 == 0;
}

std::optional<FileChkLine> FileChkLineReader::operator()(std::string_view raw) {
    // Eight fields, each ended by the separator, and nothing after the last.
    if (std::count(raw.begin(), raw.end(), platform::kFieldSeparator) != kReportFields)
        return std::nullopt;
    // The path is stored escaped, absolute and UTF-8 text; anything else is a damaged report
    // (the attribute code beside it is a raw byte, so only the path is held to text).
    const std::string_view storedPath = raw.substr(0, raw.find(platform::kFieldSeparator));
    // The count above guarantees a separator, so storedPath is exactly the first field as stored,
    // tested before the line is parsed.
    if (!platform::IsEscapedAbsolutePath(storedPath) || !platform::IsStoredText(storedPath))
        return std::nullopt;
    const std::optional<filecontents::FileContentsEntry> entry = filecontents::ParseEntryLine(raw);
    if (!entry || !crypto::IsDigestText(entry->digest))
        return std::nullopt;
    FileChkLine line;
    line.path = entry->path;
    line.digest = entry->digest;
    line.size = entry->size;
    line.attributeCode = entry->attributeCode;
    line.modified = entry->modified;
    line.created = entry->created;
    // The count moves only for accepted lines, as the rejections return earlier. From 0 it gives
    // false, true, false, true: lines one and two form the first pair.
    line.current = read_++ % 2 == 1;
    return line;
}

// Borrows the list's own entry format, so ParseEntryLine can read the line back. The current flag
// is not written.
std::string FormatFileChkLine(const FileChkLine& line) {
    filecontents::FileContentsEntry entry;
    entry.path = line.path;
    entry.digest = line.digest;
    entry.size = line.size;
    entry.attributeCode = line.attributeCode;
    entry.modified = line.modified;
    entry.created = line.created;
    // A name's bytes that are no UTF-8 go out escaped, so the reader can hold the path to text.
    const std::string formatted = filecontents::FormatEntryLine(entry);
    // The second part starts at the separator itself, so the path keeps its ending 0x7F. The
    // remaining fields are passed on untouched, since the attribute code is a raw byte.
    const size_t pathEnd = formatted.find(platform::kFieldSeparator);
    return platform::Utf8RecordText(std::string_view(formatted).substr(0, pathEnd)) +
           formatted.substr(pathEnd);
}

frames::ReportFormat<FileContentsChange> FileChkReportFormat() {
    return {.change = [](const FileContentsChange& change) {
        FileChkLine recorded;
        recorded.path = change.path;
        recorded.digest = change.recordedDigest;
        // Without a parsed entry the recorded line keeps FileChkLine's defaults, such as attribute
        // code 8, and takes the size scanned separately from the database line, which is 0 when
        // none could be read. The digest comes from the change itself, so it is there either way.
        if (change.entry) {
            recorded.size = change.entry->size;
            recorded.attributeCode = change.entry->attributeCode;
            recorded.modified = change.entry->modified;
            recorded.created = change.entry->created;
        } else {
            recorded.size = static_cast<uint64_t>(change.recordedSize);
        }
        const platform::FileFacts& now = change.now.facts;
        const FileChkLine found{.path = change.path,
                                .digest = change.now.hex,
                                .size = now.size,
                                .attributeCode = filecontents::AttributeCode(now.attributes),
                                .modified = now.lastWrite,
                                .created = now.creation,
                                .current = true};
        // Both lines leave as one string in this order; swapped, the reader would take the found
        // values for the recorded ones.
        return ReportLine(recorded) + ReportLine(found);
    }};
}

FileChkRow MakeFileChkRow(const FileChkLine& line, bool inverted) {
    FileChkRow row;
    // The base name is cut from the unescaped path and only then escaped, so escape sequences
    // cannot affect where the name begins.
    row.fileName =
        platform::ShownNameText(platform::EscapeRecordText(platform::BaseName(line.path)));
    row.digest = line.digest;
    row.size = ReportSizeText(line.size);
    row.sizeImage = SizeImage(line.size, inverted);
    row.location = platform::ShownNameText(platform::EscapeRecordText(line.path));
    row.attributes = std::string(filecontents::AttributeText(line.attributeCode));
    const std::optional<std::string> modified = ui::TimeText(line.modified);
    const std::optional<std::string> created = ui::TimeText(line.created);
    // The flags are set from the same missing values that put kIndeterminate in the texts below,
    // so the view need not compare strings.
    row.modifiedIndeterminate = !modified;
    row.createdIndeterminate = !created;
    row.modified = modified.value_or(ui::kIndeterminate);
    row.created = created.value_or(ui::kIndeterminate);
    return row;
}

} // namespace filecontents
