/*
 * Turns stored records into lines, fields and names, and back. Reading goes from the outside in:
 * text is cut at its line feeds, a line at its 0x7F separators, and only then is a field
 * unescaped, since a decoded byte may itself be a separator or a line feed. Writing runs the other
 * way: fields are escaped first, then joined. The splitting functions return views into the text
 * they were given, which must outlive them. Report lines pass one shared test of their ending, and
 * the functions that write or show names rest on the same escape and UTF-8 helpers.
 */
#include "platform/RecordText.h"

#include "platform/SafeFile.h"

#include <algorithm>
#include <cstring>

namespace platform {

// Both offsets begin together. From then on readOffset_ is ahead of offset_ by exactly the bytes
// held between start_ and end_. The descriptor stays the caller's to close.
LineReader::LineReader(int fd, std::string pathForErrors, uint64_t startOffset)
    : fd_(fd), path_(std::move(pathForErrors)), offset_(startOffset), readOffset_(startOffset) {}

bool LineReader::fill() {
    if (eof_)
        return false;
    // The line begun is moved to the front; the buffer is only ever grown, so a block is read
    // into it without clearing room first.
    const size_t held = end_ - start_;
    // The three positions move together, so scanned_ still marks the same byte. Views handed out
    // earlier are spoilt here, which is why a line is good only until the next call.
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, held);
        scanned_ -= start_;
        start_ = 0;
        end_ = held;
    }
    // A line still without its end keeps all its bytes, so the buffer grows by what is held plus
    // one block each time.
    if (buffer_.size() < held + kIoBlockSize)
        buffer_.resize(held + kIoBlockSize);
    const size_t n = ReadFullAt(fd_, buffer_.data() + held, kIoBlockSize, readOffset_, path_);
    readOffset_ += n;
    end_ = held + n;
    // A short block means the end of the file. When the file's length is an exact multiple of the
    // block, one more read, of 0 bytes, finds it.
    if (n < kIoBlockSize)
        eof_ = true;
    return n > 0;
}

// Copies the line out of the buffer, so it outlives the next call; at the end of the file the
// caller's string is left untouched.
bool LineReader::next(std::string& line) {
    std::string_view view;
    if (!next(view))
        return false;
    line.assign(view);
    return true;
}

bool LineReader::next(std::string_view& line) {
    for (;;) {
        // A line longer than a block is searched once: the search goes on where it stopped.
        const char* data = buffer_.data();
        const auto* nl =
            static_cast<const char*>(std::memchr(data + scanned_, '\n', end_ - scanned_));
        if (nl) {
            // Counted past the LF, so that offset_ takes in the line end although the returned
            // view does not.
            const size_t next = static_cast<size_t>(nl - data) + 1;
            const size_t length = next - start_;
            line = StripLineEnd(std::string_view(data + start_, length));
            start_ = scanned_ = next;
            offset_ += length;
            return true;
        }
        // Everything held has been searched; after fill() only the new block is looked through.
        scanned_ = end_;
        if (!fill()) {
            // Nothing is left over when the file ends with an LF, so no empty last line is made
            // up. Otherwise the remaining bytes are the last line.
            if (start_ >= end_)
                return false;
            line = std::string_view(buffer_.data() + start_, end_ - start_);
            offset_ += end_ - start_;
            start_ = scanned_ = end_;
            return true;
        }
    }
}

// The CR is taken only together with an LF, and only one of them: "a\r\r\n" gives "a\r", and "a\r"
// stays whole.
std::string_view StripLineEnd(std::string_view line) {
    if (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    }
    return line;
}

// "a\n\nb" gives "a", "" and "b", while "a\n" gives only "a": the loop stops once start reaches
// the end of the text.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(StripLineEnd(text.substr(start, nl + 1 - start)));
        start = nl + 1;
    }
    return lines;
}

// Only the pair ends a line; a CR or LF standing alone stays inside it. Empty text gives an empty
// list, not nullopt.
std::optional<std::vector<std::string_view>> SplitCrLfLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find(kCrLf);
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + kCrLf.size());
    }
    return lines;
}

std::optional<std::vector<std::string_view>> SplitReportLines(std::string_view text) {
    ReportLineSplit split = SplitReportLinesAsFarAsTheyEnd(text, ReportLineEnds::AnyLineFeed);
    // Fewer lines than counted means that one of them did not end as it should, and then the whole
    // text is refused.
    if (split.lines.size() != split.count)
        return std::nullopt;
    return std::move(split.lines);
}

ReportLineSplit SplitReportLinesAsFarAsTheyEnd(std::string_view text, ReportLineEnds ends) {
    ReportLineSplit split;
    bool ended = true; // every line so far ends as the writer ends it
    size_t start = 0;
    while (start < text.size()) {
        ++split.count;
        const size_t nl = text.find('\n', start);
        const std::string_view piece =
            text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        // After the first line that ends wrongly the rest are only counted, so lines is an
        // unbroken run from the start. With "|" for the separator, "a|\nb\nc|\n" gives one line
        // and a count of 3.
        if (!ended)
            continue;
        const std::optional<std::string_view> line =
            ReportLineAsEnded(piece, nl != std::string_view::npos, ends);
        ended = line.has_value();
        if (ended)
            split.lines.push_back(*line);
    }
    return split;
}

std::optional<std::string_view> ReportLineAsEnded(std::string_view line, bool lineFeed,
                                                  ReportLineEnds ends) {
    if (ends == ReportLineEnds::AnyLineFeed) {
        // A CR before the LF, and one that a reader cutting the final LF leaves.
        if (lineFeed && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
    } else if (!lineFeed) {
        return std::nullopt;
    }
    // Under LineFeedOnly a CR before the LF was not removed, so it is the last byte here and the
    // line is refused. The separator stays on the line that is returned; SplitFields makes no
    // extra field of it.
    if (line.empty() || line.back() != kFieldSeparator)
        return std::nullopt;
    return line;
}

// Pieces "ab" and "c\nd" hand on "abc" and keep "d". A joined line is a view of partial_, which is
// cleared right after the call, so take_ must use or copy it before returning.
void PieceLines::push(std::string_view text) {
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            partial_.append(text);
            return;
        }
        if (partial_.empty()) {
            take_(text.substr(0, nl), true);
        } else {
            partial_.append(text.substr(0, nl));
            take_(partial_, true);
            partial_.clear();
        }
        text.remove_prefix(nl + 1);
    }
}

// partial_ is empty when the text ended with an LF, so no extra line is handed on. Clearing it
// leaves the object ready for another text.
void PieceLines::finish() {
    if (!partial_.empty())
        take_(partial_, false);
    partial_.clear();
}

// The caller must pass an at that lies inside the text, since the lead byte is read before any
// length is checked.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char lead = bytes[at];
    // At its shortest, below U+110000 and no surrogate.
    size_t length = 0;
    // The range allowed for the second byte; the later ones are always 0x80 to 0xBF. The narrower
    // ranges shut out what the lead byte alone cannot: E0 80 80 would be an overlong U+0000, ED A0
    // 80 the surrogate U+D800, and F4 90 80 80 is U+110000.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused without
    // reading past it.
    if (text.size() - at < length || bytes[at + 1] < low || bytes[at + 1] > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (bytes[at + k] < 0x80 || bytes[at + k] > 0xBF)
            return 0;
    return length;
}

namespace {

// Whether the eight bytes at bytes are all printable ASCII or DEL (0x20 to 0x7F), as nearly all
// of a stored text's bytes are: one test for them all. A byte of 0x80 or above sets its top bit in
// the word, one below 0x20 in the word less 0x20 in each byte; a borrow, which only such a byte
// starts, can only add to a verdict already reached.
bool EightPlainBytes(const unsigned char* bytes) {
    constexpr uint64_t kTopBits = 0x8080808080808080;
    constexpr uint64_t kBlanks = 0x2020202020202020;
    // Copied rather than read through a cast pointer, as the bytes may lie at any alignment. For
    // one byte, 0x1F less 0x20 gives 0xFF, top bit set, while 0x7F gives 0x5F, top bit clear.
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return ((word | (word - kBlanks)) & kTopBits) == 0;
}

} // namespace

bool IsStoredText(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        // Tried again after each byte or sequence taken singly, so one accented letter does not
        // slow the rest. The last bytes, fewer than eight, go through the single tests below.
        if (i + 8 <= size && EightPlainBytes(bytes + i)) {
            i += 8;
            continue;
        }
        const unsigned char byte = bytes[i];
        if (byte >= 0x20 && byte < 0x80) {
            ++i;
            continue;
        }
        if (byte < 0x20) {
            // A CR ends a line where only CRs stand between it and the LF (or the text's end).
            const bool lineEnd =
                byte == '\n' ||
                (byte == '\r' && (i + 1 == size || bytes[i + 1] == '\n' || bytes[i + 1] == '\r'));
            if (!lineEnd)
                return false;
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Empty fields between separators are kept, so positions hold. Only what follows a final separator
// is dropped, and an empty line has no fields.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (start < line.size()) {
        const size_t sep = line.find(kFieldSeparator, start);
        if (sep == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, sep - start));
        start = sep + 1;
    }
    return fields;
}

// Walks past index separators and makes no list, so it suits reading one field of a line. An empty
// result does not tell an empty field from a missing one.
std::string_view FieldAt(std::string_view line, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        const size_t sep = line.find(kFieldSeparator, start);
        if (sep == std::string_view::npos)
            return {};
        start = sep + 1;
    }
    const size_t end = line.find(kFieldSeparator, start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Fields are written as they stand, so a name must be escaped beforehand. SplitFields gives back
// the same list, empty last fields included.
std::string JoinFieldsTerminated(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& f : fields) {
        out += f;
        out += kFieldSeparator;
    }
    return out;
}

// An empty last field does not survive SplitFields: "a" and "" are written as "a" and one
// separator, which reads back as "a" alone.
std::string JoinFieldsSeparated(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += kFieldSeparator;
        out += fields[i];
    }
    return out;
}

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

// Lower-case digits are taken in decoding too, although AppendHexEscape writes upper case; -1
// marks any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The "%" must be escaped as well, or a name that holds "%41" would come back as "A".
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '%';
}

void AppendHexEscape(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}
} // namespace

std::string EscapeRecordText(std::string_view text) {
    std::string out;
    AppendEscapedRecordText(out, text);
    return out;
}

void AppendEscapedRecordText(std::string& out, std::string_view text) {
    // Most text needs no escape: it is copied whole, not byte by byte.
    const auto first = std::find_if(text.begin(), text.end(), [](char ch) {
        // Where char is signed, a byte of 0x80 or above would be negative and pass for a control
        // byte without the cast.
        return NeedsEscape(static_cast<unsigned char>(ch));
    });
    out.append(text.begin(), first);
    if (first == text.end())
        return;
    for (const char ch : text.substr(static_cast<size_t>(first - text.begin()))) {
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c))
            AppendHexEscape(out, c);
        else
            out += ch;
    }
}

// Expects text that is already escaped: "%" and control bytes are copied unchanged here, so that
// no escape is doubled.
std::string Utf8RecordText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : Utf8SequenceLength(text, i);
        if (length == 0) {
            // Only the one byte is escaped and the next is tried afresh: E2 82 41 becomes
            // "%E2%82A", and the "A" is not lost to the broken sequence.
            AppendHexEscape(out, c);
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

namespace {

// Decodes "%XX", handing each decoded byte to `decoded` and appending every other byte as it is.
template <typename Decoded> std::string Unescaped(std::string_view text, Decoded decoded) {
    // Text without a "%" is copied whole.
    const size_t first = std::min(text.find('%'), text.size());
    std::string out(text.substr(0, first));
    if (first == text.size())
        return out;
    out.reserve(text.size());
    for (size_t i = first; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded(out, static_cast<unsigned char>((hi << 4) | lo));
                // With the loop's own step this passes the whole escape, so a decoded byte is
                // never decoded again: "%2541" gives "%41", not "A".
                i += 2;
                continue;
            }
        }
        // A "%" that starts no escape is copied alone, and what follows is still looked at: "%%41"
        // gives "%A".
        out += text[i];
    }
    return out;
}

// The UTF-8 of the control picture of c: U+2400 + c, and U+2421 for DEL. Three bytes, as many as
// the escape it replaces.
void AppendControlPicture(std::string& out, unsigned char c) {
    // A line feed, 0x0A, becomes U+240A, written E2 90 8A by the three lines below.
    const unsigned codePoint = c == 0x7F ? 0x2421 : 0x2400 + c;
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
}

} // namespace

// The result can hold any byte, NUL and line feeds included, so it must be escaped again before it
// goes into a record.
std::string UnescapeRecordText(std::string_view text) {
    return Unescaped(text, [](std::string& out, unsigned char c) { out += static_cast<char>(c); });
}

std::string ShownRecordText(std::string_view text) {
    return Unescaped(text, [](std::string& out, unsigned char c) {
        if (c < 0x20 || c == 0x7F)
            AppendControlPicture(out, c);
        else
            out += static_cast<char>(c);
    });
}

// Decoding comes first, so that "%C3%A9" joins into one readable letter, while a lone "%FF"
// becomes a raw byte that Utf8RecordText turns back into "%FF".
std::string ShownNameText(std::string_view escaped) {
    // The pictures of control characters are UTF-8 and stay; a "%" of the name shows as it is.
    return Utf8RecordText(ShownRecordText(escaped));
}

// Stricter than the decoder: lower-case digits and a stray "%" are refused. An escape of any byte
// passes, such as the "%FF" that Utf8RecordText writes.
bool IsEscapedRecordText(std::string_view text) {
    const auto isUpperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        if (c == '%') {
            if (i + 2 >= text.size() || !isUpperHex(text[i + 1]) || !isUpperHex(text[i + 2]))
                return false;
            i += 2;
        }
    }
    return true;
}

bool IsEscapedAbsolutePath(std::string_view text) {
    return text.starts_with('/') && IsEscapedRecordText(text);
}

} // namespace platform
