#include "schedule/LogDocument.h"

#include "crypto/EncryptedFile.h"
#include "platform/HugePageRoom.h"
#include "schedule/LogLayout.h"
#include "schedule/LogWords.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace schedule {

namespace {

constexpr const char* kAnalysingText = "Analysing Log File...";
// The status bar moves in at most this many steps, each over an equal share of the text: as
// smoothly as a bar can show, at no cost beside the rows' own work however large the log.
constexpr size_t kMostSteps = 256;

} // namespace

LogDocument LogDocument::Load(std::string stored, const crypto::FileKey& key, const crypto::Iv& iv,
                              bool cutLongValues, bool invertedColours, ui::StatusBar& status) {
    if (stored.size() % 16 != 0)
        throw std::invalid_argument("cipher text is not whole blocks");
    LogDocument log;
    log.text_ = std::move(stored);
    log.decryptInPlace(key, iv);
    log.cutLongValues_ = cutLongValues;
    // The rows end before the last LF.
    const bool endsInLf = !log.text_.empty() && log.text_.back() == '\n';
    if (endsInLf)
        log.text_.pop_back();
    log.analyseRows(invertedColours, endsInLf, status);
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

void LogDocument::decryptInPlace(const crypto::FileKey& key, const crypto::Iv& iv) {
    text_.resize(static_cast<size_t>(
        crypto::DecryptInPlace(reinterpret_cast<uint8_t*>(text_.data()), text_.size() / 16, key, iv,
                               crypto::EndRule::LineEnd)));
}

void LogDocument::analyseRows(bool invertedColours, bool endsInLf, ui::StatusBar& status) {
    const char* const begin = text_.data();
    const size_t size = text_.size();
    // Lines of a log run to some thirty characters; the guess spares most regrowth of the index.
    // Megabytes filled in this pass: made present at once rather than a page fault at a time.
    rowStarts_.reserve(size / 24 + 2);
    images_.reserve(size / 24 + 1);
    platform::PrepareRoom(rowStarts_.data(), rowStarts_.capacity() * sizeof(uint64_t));
    platform::PrepareRoom(images_.data(), images_.capacity() * sizeof(LogImage));
    // The rows are found and pictured in one pass over the text, so the bar moves by the share of
    // the text done.
    const size_t most = std::min(size, kMostSteps);
    const size_t bytesPerStep = most == 0 ? 1 : (size + most - 1) / most;
    // A step is taken at the end of each whole share, so that many make the bar full.
    const size_t steps = size / bytesPerStep;
    status.beginProgress(kAnalysingText, static_cast<int64_t>(steps));
    size_t nextStep = bytesPerStep;

    // Whether the text reads as written is read in the same pass, a whole line at a time: a row
    // cut at kLongestRow is part of its line.
    LogLayoutCheck layout;
    size_t lineStart = 0;
    ShownLogLine previous;
    size_t at = 0;
    while (at < size) {
        const size_t room = std::min(kLongestRow, size - at);
        const void* lineEnd = std::memchr(begin + at, '\n', room);
        const size_t end = lineEnd
                               ? static_cast<size_t>(static_cast<const char*>(lineEnd) - begin) + 1
                               : at + room;
        const ShownLogLine line(std::string_view(begin + at, end - at), cutLongValues_);
        hadLongValues_ |= line.wasCut();
        rowStarts_.push_back(at);
        images_.push_back(LogLineImage(line, previous, invertedColours));
        previous = line;
        if (lineEnd) {
            layout.take(std::string_view(begin + lineStart, end - 1 - lineStart));
            lineStart = end;
        }
        at = end;
        for (; at >= nextStep && nextStep <= size; nextStep += bytesPerStep)
            status.stepProgress(1);
    }
    rowStarts_.push_back(size);
    // The LF taken off the end closed the last line; a text without it is no log, unless empty.
    readsAsWritten_ =
        endsInLf
            ? layout.take(std::string_view(begin + lineStart, size - lineStart)) && layout.whole()
            : size == 0;
    status.endProgress("Ready");
}

ShownLogLine LogDocument::row(size_t index) const {
    const uint64_t begin = rowStarts_[index];
    const uint64_t end = rowStarts_[index + 1];
    return ShownLogLine(std::string_view(text_).substr(begin, end - begin), cutLongValues_);
}

} // namespace schedule
