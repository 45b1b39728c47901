#include "schedule/LogDocument.h"

#include "crypto/EncryptedFile.h"
#include "schedule/LogWords.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <cstring>

namespace schedule {

namespace {

constexpr const char* kAnalysingText = "Analysing Log File...";
// The status bar moves in at most this many steps, each over an equal share of the rows: as
// smoothly as a bar can show, at no cost beside the rows' own work however many there are.
constexpr size_t kMostSteps = 256;

} // namespace

LogDocument LogDocument::Load(std::string stored, const crypto::FileKey& key, const crypto::Iv& iv,
                              bool cutLongValues, bool invertedColours, ui::StatusBar& status) {
    LogDocument log;
    log.stored_ = std::move(stored);
    log.text_ = crypto::DecryptBytes(log.stored_, key, iv, crypto::EndRule::Trimmed);
    log.cutLongValues_ = cutLongValues;
    log.indexRows();
    log.chooseImages(invertedColours, status);
    return log;
}

void LogDocument::indexRows() {
    const char* const begin = text_.data();
    const size_t size = text_.size();
    size_t at = 0;
    while (at < size) {
        rowStarts_.push_back(at);
        const size_t room = std::min(kLongestRow, size - at);
        const void* lineEnd = std::memchr(begin + at, '\n', room);
        at = lineEnd ? static_cast<size_t>(static_cast<const char*>(lineEnd) - begin) + 1
                     : at + room;
    }
    rowStarts_.push_back(size);
}

void LogDocument::chooseImages(bool invertedColours, ui::StatusBar& status) {
    const size_t rows = rowStarts_.size() - 1;
    images_.resize(rows);
    const size_t steps = std::min(rows, kMostSteps);
    const size_t rowsPerStep = steps == 0 ? 1 : (rows + steps - 1) / steps;
    status.beginProgress(kAnalysingText,
                         static_cast<int64_t>((rows + rowsPerStep - 1) / rowsPerStep));
    ShownLogLine previous;
    for (size_t index = 0; index < rows; ++index) {
        const ShownLogLine line = row(index);
        hadLongValues_ |= line.wasCut();
        looksLikeLog_ |= line.startsWith(logwords::starts::kDatabase);
        images_[index] = LogLineImage(line, previous, invertedColours);
        previous = line;
        if ((index + 1) % rowsPerStep == 0 || index + 1 == rows)
            status.stepProgress(1);
    }
    status.endProgress("Ready");
}

ShownLogLine LogDocument::row(size_t index) const {
    const uint64_t begin = rowStarts_[index];
    const uint64_t end = rowStarts_[index + 1];
    return ShownLogLine(std::string_view(text_).substr(begin, end - begin), cutLongValues_);
}

} // namespace schedule
