#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The plain text of stored records: lines, 0x7F-separated fields and the %XX escape.
namespace platform {

inline constexpr char kFieldSeparator = '\x7F';

// Reads lines of any length from a descriptor in large blocks, from a given offset on, without
// moving the descriptor's own position. A trailing "\r\n" or "\n" is stripped when present; the
// last line need not end with one.
class LineReader {
public:
    LineReader(int fd, std::string pathForErrors, uint64_t startOffset = 0);
    // False at end of file.
    bool next(std::string& line);
    // The same without a copy: the line as a view into the reader's buffer, good until the next
    // call.
    bool next(std::string_view& line);
    // Where the next line starts: the start offset and the bytes consumed since, line ends
    // included.
    uint64_t offset() const { return offset_; }

private:
    bool fill();

    int fd_;
    std::string path_;
    std::string buffer_;
    size_t start_ = 0;   // where the next line starts in buffer_
    size_t scanned_ = 0; // searched for a line end up to here
    size_t end_ = 0;     // the bytes read into buffer_
    bool eof_ = false;
    uint64_t offset_ = 0;
    uint64_t readOffset_ = 0; // where the next block is read from
};

// Splits text held in memory into lines by the same rule.
std::vector<std::string_view> SplitLines(std::string_view text);

// Splits text whose every line its writer ended CR LF: the lines without their line ends, or
// nothing when a line, the last one too, does not end so.
std::optional<std::vector<std::string_view>> SplitCrLfLines(std::string_view text);

// Splits a report whose writer ended every field with the separator and every line with a line
// feed: the lines without their line ends (a CR before the LF included, which a reader that cut
// the final line feed leaves), or nothing when a line is empty or its last field is not ended.
std::optional<std::vector<std::string_view>> SplitReportLines(std::string_view text);

// How a report's writer ends its lines: with a line feed, a CR before it taken too and the last
// line's allowed to be missing (as SplitReportLines takes them), or with a line feed alone, the
// last line's too.
enum class ReportLineEnds { AnyLineFeed, LineFeedOnly };

// The length of the UTF-8 sequence whose lead byte (0x80 or above) is text[at]: two to four bytes
// at its shortest, below U+110000 and no surrogate; 0 when no such sequence starts there.
size_t Utf8SequenceLength(std::string_view text, size_t at);

// Whether a stored text (a report, a log, the checking schedule) is text as its writers write it:
// UTF-8 holding no control byte but the field separator and the line ends (LF, with CRs before
// it). A text decrypted under another key, or a block of it spoilt, is not, even where the block
// lies wholly inside a name; the lines of another kind's report are. Every reader of those files
// requires it.
bool IsStoredText(std::string_view text);

// A report's lines, without their line ends, as far as they end as its writer ends them (each
// with its last field ended by the separator), and how many lines the text holds in all.
struct ReportLineSplit {
    std::vector<std::string_view> lines;
    size_t count = 0;
};
ReportLineSplit SplitReportLinesAsFarAsTheyEnd(std::string_view text, ReportLineEnds ends);

// One line of a report as its writer ends it: piece is the line as the text holds it up to its
// LF, and lineFeed whether an LF followed. Gives the line without its line end, or nothing when
// it does not end so.
std::optional<std::string_view> ReportLineAsEnded(std::string_view piece, bool lineFeed,
                                                  ReportLineEnds ends);

// Cuts text that comes a piece at a time into its lines, as SplitReportLinesAsFarAsTheyEnd cuts
// text held whole: each line up to its LF, and whether an LF followed (only the last line may
// have none, and an empty last line is no line). A line that runs across pieces is joined; the
// others are handed on where they lie.
class PieceLines {
public:
    using TakeLine = std::function<void(std::string_view piece, bool lineFeed)>;
    explicit PieceLines(TakeLine take) : take_(std::move(take)) {}
    void push(std::string_view text);
    // After the last piece: hands on a last line without an LF.
    void finish();

private:
    TakeLine take_;
    std::string partial_;
};

// A report's lines as far as they read as its writer writes them: those before the first line
// that does not, and how many lines the text holds in all.
template <class Line> struct ReportLines {
    std::vector<Line> lines;
    size_t count = 0;

    bool whole() const { return lines.size() == count; }
};

// Reads a report's lines in their order: readLine takes each line without its line end, in turn,
// and gives the line read, or nothing when the line is not one of the report's.
template <class Line, class ReadLine>
ReportLines<Line> ReadReportLines(std::string_view text, ReadLine readLine,
                                  ReportLineEnds ends = ReportLineEnds::AnyLineFeed) {
    const ReportLineSplit split = SplitReportLinesAsFarAsTheyEnd(text, ends);
    ReportLines<Line> read;
    read.count = split.count;
    for (const std::string_view raw : split.lines) {
        std::optional<Line> line = readLine(raw);
        if (!line)
            break;
        read.lines.push_back(std::move(*line));
    }
    return read;
}

// What a read of a report's lines found: the lines it holds, those that read before the first
// that does not, and whether all of it is text as its writers write it (IsStoredText).
struct ReportReadCounts {
    size_t count = 0;
    size_t readable = 0;
    bool text = true;

    bool whole() const { return readable == count; }
};

// Takes a report's lines one at a time, in order, as PieceLines hands them on.
class ReportLineTaker {
public:
    virtual ~ReportLineTaker() = default;
    virtual void take(std::string_view piece, bool lineFeed) = 0;
    virtual const ReportReadCounts& counts() const = 0;
};

// One page of a report, its lines first .. first + size - 1, read through the whole report once:
// every line is read in turn, as ReadReportLines reads them, so the counts are the whole
// report's, yet only the page's lines that read are kept, with the text they view. So a page of
// a report of any length takes the room of a page. readLine takes each line until the first that
// does not read.
template <class Line> class ReportPage : public ReportLineTaker {
public:
    using ReadLine = std::function<std::optional<Line>(std::string_view raw)>;

    ReportPage(ReadLine readLine, ReportLineEnds ends, size_t first, size_t size)
        : readLine_(std::move(readLine)), ends_(ends), first_(first), size_(size) {}

    void take(std::string_view piece, bool lineFeed) override {
        const size_t index = counts_.count++;
        if (counts_.text && !IsStoredText(piece))
            counts_.text = false;
        if (counts_.readable != index)
            return; // an earlier line did not read
        std::optional<std::string_view> raw = ReportLineAsEnded(piece, lineFeed, ends_);
        if (!raw)
            return;
        const bool onPage = index >= first_ && index - first_ < size_;
        if (onPage)
            raw = kept_.emplace_back(*raw); // a deque's strings stay where they are
        std::optional<Line> line = readLine_(*raw);
        if (!line)
            return;
        ++counts_.readable;
        if (onPage)
            lines_.push_back(std::move(*line));
    }
    const ReportReadCounts& counts() const override { return counts_; }
    // The page's lines that read, from its first on.
    const std::vector<Line>& lines() const { return lines_; }
    size_t first() const { return first_; }

private:
    ReadLine readLine_;
    ReportLineEnds ends_;
    size_t first_;
    size_t size_;
    ReportReadCounts counts_;
    std::deque<std::string> kept_;
    std::vector<Line> lines_;
};

// Strips one trailing "\r\n" or "\n".
std::string_view StripLineEnd(std::string_view line);

// Fields separated by 0x7F. A trailing separator does not make an extra empty field.
std::vector<std::string_view> SplitFields(std::string_view line);
// Field n (0-based) of a line, empty when the line has fewer fields.
std::string_view FieldAt(std::string_view line, size_t index);

// Writes each field followed by 0x7F (the common record shape).
std::string JoinFieldsTerminated(const std::vector<std::string>& fields);
// Writes fields with 0x7F between them and none after the last.
std::string JoinFieldsSeparated(const std::vector<std::string>& fields);

inline constexpr std::string_view kCrLf = "\r\n";

// Escapes bytes 0x00-0x1F, 0x7F and '%' as "%XX" (upper-case hex), so no path can split a field or
// a line. Every other byte is unchanged.
std::string EscapeRecordText(std::string_view text);
// The same, appended to out: for writers of many lines, which then make no text for each.
void AppendEscapedRecordText(std::string& out, std::string_view text);
// Escaped text as the writers of stored texts write it (see IsStoredText): each byte that starts
// no UTF-8 sequence escaped as "%XX" too, so a name that is not UTF-8 still decodes to its bytes.
std::string Utf8RecordText(std::string_view text);
// Decodes "%XX"; a '%' not followed by two hex digits stays as it is.
std::string UnescapeRecordText(std::string_view text);
// Text that holds escaped names, as a person reads it: "%XX" decoded, and each control character
// that decodes (0x00-0x1F, 0x7F) drawn as its picture (U+2400-U+241F, U+2421, in UTF-8), so that
// a name shows as it is on the disk yet can neither break the line it stands in nor pass for
// blanks. Bytes that were not escaped, line ends included, stay as they are. Never longer than
// the text.
std::string ShownRecordText(std::string_view text);
// A name as a report shows it: as ShownRecordText, with each byte that starts no UTF-8 sequence
// shown as the escape the stored text holds ("%XX"), so that two names that differ only there
// still look different.
std::string ShownNameText(std::string_view escaped);

// Whether text reads as EscapeRecordText writes it: no byte 0x00-0x1F or 0x7F, and every '%' the
// start of a "%XX" escape. Stored files carry no check of their own, so this is how a reader
// tells a damaged field from data.
bool IsEscapedRecordText(std::string_view text);
// An escaped field that holds an absolute path: escaped text that begins with '/'.
bool IsEscapedAbsolutePath(std::string_view text);

} // namespace platform
