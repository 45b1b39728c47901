#include "schedule/LogDocument.h"

#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "platform/SpreadJobs.h"
#include "schedule/LogWords.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace schedule {

namespace {

constexpr const char* kAnalysingText = "Analysing Log File...";
// How far past a part's planned start an entry's rule is looked for, for the part to begin behind.
constexpr size_t kRuleSearchBytes = 64 * 1024;

// The start of the first line that begins at or after `at`; npos when none does.
size_t LineStartFrom(std::string_view text, size_t at) {
    if (at == 0)
        return 0;
    const size_t lf = text.find('\n', at - 1);
    return lf == std::string_view::npos ? lf : lf + 1;
}

// An entry's closing rule, with its line end but the LF.
bool IsRuleLine(std::string_view line) {
    while (line.ends_with('\r'))
        line.remove_suffix(1);
    return line.size() == logwords::kRuleLength &&
           line.find_first_not_of(logwords::kRuleCharacter) == std::string_view::npos;
}

// Where a part planned to begin at `at` begins: right behind the first entry's rule a little way
// on, where a check of the layout starts as it would after the lines before it (and so the part's
// own check holds for the whole), else at the next line's start; npos when no line begins there.
size_t PartStart(std::string_view text, size_t at) {
    const size_t first = LineStartFrom(text, at);
    if (first == std::string_view::npos)
        return first;
    const size_t limit = std::min(text.size(), first + kRuleSearchBytes);
    for (size_t line = first; line < limit;) {
        const size_t lf = text.find('\n', line);
        if (lf == std::string_view::npos)
            break;
        if (IsRuleLine(text.substr(line, lf - line)))
            return lf + 1;
        line = lf + 1;
    }
    return first;
}

} // namespace

LogDocument LogDocument::Load(std::string_view stored, const crypto::FileKey& key,
                              const crypto::Iv& iv, bool cutLongValues, bool invertedColours,
                              ui::StatusBar& status, const Spread& spread) {
    if (stored.size() % 16 != 0)
        throw std::invalid_argument("cipher text is not whole blocks");
    return Loaded(
        stored.size(),
        [stored](uint64_t offset, uint8_t* out, size_t size) {
            std::memcpy(out, stored.data() + offset, size);
        },
        key, iv, cutLongValues, invertedColours, status, spread);
}

LogDocument LogDocument::Read(int fd, uint64_t size, const std::string& path,
                              const crypto::FileKey& key, const crypto::Iv& iv, bool cutLongValues,
                              bool invertedColours, ui::StatusBar& status, const Spread& spread) {
    if (size % 16 != 0)
        platform::ThrowFileCause(platform::kCauseEndOfFile, path);
    return Loaded(
        size,
        [fd, &path](uint64_t offset, uint8_t* out, size_t bytes) {
            if (platform::ReadFullAt(fd, out, bytes, offset, path) != bytes)
                platform::ThrowFileCause(platform::kCauseEndOfFile, path);
        },
        key, iv, cutLongValues, invertedColours, status, spread);
}

LogDocument LogDocument::Loaded(uint64_t size,
                                const std::function<void(uint64_t, uint8_t*, size_t)>& read,
                                const crypto::FileKey& key, const crypto::Iv& iv,
                                bool cutLongValues, bool invertedColours, ui::StatusBar& status,
                                const Spread& spread) {
    LogDocument log;
    // Not cleared first: each piece is written once, by the thread that reads it.
    log.room_ = platform::HugePageRoom(static_cast<size_t>(size));
    const uint64_t length =
        crypto::DecryptInPieces(log.room_.data(), size / 16, key, iv, crypto::EndRule::LineEnd,
                                read, {spread.workers, spread.pieceBytes});
    log.text_ = std::string_view(reinterpret_cast<const char*>(log.room_.data()),
                                 static_cast<size_t>(length));
    log.cutLongValues_ = cutLongValues;
    // The rows end before the last LF.
    const bool endsInLf = log.text_.ends_with('\n');
    if (endsInLf)
        log.text_.remove_suffix(1);
    log.analyseRows(invertedColours, endsInLf, spread, status);
    return log;
}

bool LogDocument::BeginsAsLog(std::string_view firstBlocks, bool wholeFile,
                              const crypto::FileKey& key, const crypto::Iv& iv) {
    const std::string text =
        crypto::DecryptBytes(firstBlocks.substr(0, firstBlocks.size() / 16 * 16), key, iv,
                             wholeFile ? crypto::EndRule::Trimmed : crypto::EndRule::WholeBlocks);
    const std::string_view database = logwords::starts::kDatabase;
    return std::string_view(text).starts_with(database) ||
           text.find("\n" + std::string(database)) != std::string::npos;
}

void LogDocument::analyseRows(bool invertedColours, bool endsInLf, const Spread& spread,
                              ui::StatusBar& status) {
    const size_t size = text_.size();
    // The parts begin where lines begin, as evenly as that allows.
    std::vector<uint64_t> starts{0};
    const size_t planned = std::max<size_t>(1, size / std::max<size_t>(1, spread.partBytes));
    for (size_t k = 1; k < planned; ++k) {
        const size_t plannedAt = static_cast<size_t>(uint64_t{size} * k / planned);
        // A long line may hold several planned starts: the first settles them all.
        if (plannedAt <= starts.back())
            continue;
        const size_t at = PartStart(text_, plannedAt);
        if (at != std::string_view::npos && at > starts.back() && at < size)
            starts.push_back(at);
    }
    parts_.resize(starts.size());
    for (size_t i = 0; i < parts_.size(); ++i) {
        parts_[i].from = starts[i];
        parts_[i].to = i + 1 < starts.size() ? starts[i + 1] : size;
    }

    // The bar moves as parts are done.
    status.beginProgress(kAnalysingText, static_cast<int64_t>(parts_.size()));
    size_t stepped = 0;
    platform::SpreadJobs(
        parts_.size(), spread.workers,
        [this, invertedColours](size_t i) { analysePart(parts_[i], invertedColours); },
        [&status, &stepped](size_t done) {
            status.stepProgress(static_cast<int64_t>(done - stepped));
            stepped = done;
        });

    // Each part checked its lines as if an entry ended where it begins. Where the lines before it
    // did end an entry, that is the check of the whole from there on; where they did not, its
    // lines are checked again, going on from the lines before.
    LogLayoutCheck layout;
    for (Part& part : parts_) {
        part.firstRow = rowCount_;
        rowCount_ += part.starts.size();
        hadLongValues_ |= part.hadLongValues;
        if (layout.whole())
            layout = part.layout;
        else if (layout.sound())
            layout.takeLines(text_.substr(part.from, part.to - part.from));
    }
    // The LF taken off the end closed the last line; a text without it is no log, unless empty.
    const size_t lastLf = text_.rfind('\n');
    const size_t lastLine = lastLf == std::string_view::npos ? 0 : lastLf + 1;
    readsAsWritten_ =
        endsInLf ? layout.take(text_.substr(lastLine)) && layout.whole() : size == 0;
    status.endProgress("Ready");
}

void LogDocument::analysePart(Part& part, bool invertedColours) const {
    const char* const begin = text_.data();
    // Lines of a log run to some thirty characters; the guess spares most regrowth of the index.
    part.starts.reserve((part.to - part.from) / 24 + 1);
    part.images.reserve((part.to - part.from) / 24 + 1);
    // The row before the part's first, which some pictures look back to: the last row of the
    // line that ends where the part begins.
    ShownLogLine previous;
    if (part.from > 0) {
        const size_t lf = part.from >= 2 ? text_.rfind('\n', part.from - 2) : std::string_view::npos;
        const size_t lineStart = lf == std::string_view::npos ? 0 : lf + 1;
        const size_t rowStart = lineStart + (part.from - 1 - lineStart) / kLongestRow * kLongestRow;
        previous = ShownLogLine(text_.substr(rowStart, part.from - rowStart), cutLongValues_);
    }
    // Whether the text reads as written is read in the same pass, a whole line at a time: a row
    // cut at kLongestRow is part of its line.
    size_t lineStart = part.from;
    size_t at = part.from;
    while (at < part.to) {
        const size_t room = std::min<size_t>(kLongestRow, part.to - at);
        const void* lineEnd = std::memchr(begin + at, '\n', room);
        const size_t end = lineEnd
                               ? static_cast<size_t>(static_cast<const char*>(lineEnd) - begin) + 1
                               : at + room;
        const ShownLogLine line(std::string_view(begin + at, end - at), cutLongValues_);
        part.hadLongValues |= line.wasCut();
        part.starts.push_back(at);
        part.images.push_back(LogLineImage(line, previous, invertedColours));
        previous = line;
        if (lineEnd) {
            part.layout.take(std::string_view(begin + lineStart, end - 1 - lineStart));
            lineStart = end;
        }
        at = end;
    }
}

const LogDocument::Part& LogDocument::partOf(size_t& index) const {
    const auto after = std::upper_bound(
        parts_.begin(), parts_.end(), index,
        [](size_t row, const Part& part) { return row < part.firstRow; });
    const Part& part = *std::prev(after);
    index -= part.firstRow;
    return part;
}

ShownLogLine LogDocument::row(size_t index) const {
    const Part& part = partOf(index);
    const uint64_t begin = part.starts[index];
    const uint64_t end = index + 1 < part.starts.size() ? part.starts[index + 1] : part.to;
    return ShownLogLine(text_.substr(begin, end - begin), cutLongValues_);
}

LogImage LogDocument::rowImage(size_t index) const {
    const Part& part = partOf(index);
    return part.images[index];
}

} // namespace schedule
