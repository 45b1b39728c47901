#pragma once

#include "crypto/FileKey.h"
#include "schedule/LogLineImage.h"
#include "schedule/ShownLogLine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class StatusBar;
}

// A log file as the viewer holds it: its text decrypted once, where each row begins and each row's
// picture. A row's text is made only when it is asked for, so a kept log that has grown for years
// costs its text and a few bytes a row.
namespace schedule {

class LogDocument {
public:
    // A read gives at most this many characters, so a longer line is shown as several rows.
    static constexpr size_t kLongestRow = 999999;

    // Decrypts `stored` (whole cipher blocks), in place, with key and the log vector; the text
    // ends before its last LF. Rows are cut at ShownLogLine::kCutLength while cutLongValues holds.
    // The status bar shows "Analysing Log File..." while the rows are found and pictured.
    static LogDocument Load(std::string stored, const crypto::FileKey& key, const crypto::Iv& iv,
                            bool cutLongValues, bool invertedColours, ui::StatusBar& status);

    LogDocument() = default;

    // How much of an imported file tells whether it is a log: its first entry begins there.
    static constexpr size_t kHeadBytes = 64 * 1024;
    // Whether the first whole blocks of a stored log, decrypted with key and the log vector, hold
    // a line that begins with "Database", as every entry's database line does. wholeFile: the
    // blocks are the whole file, so the text ends before its last LF as a loaded log's does.
    static bool BeginsAsLog(std::string_view firstBlocks, bool wholeFile,
                            const crypto::FileKey& key, const crypto::Iv& iv);

    size_t rowCount() const { return images_.size(); }
    ShownLogLine row(size_t index) const;
    std::string rowText(size_t index) const { return row(index).text(); }
    LogImage rowImage(size_t index) const { return images_[index]; }
    // A row was longer than the cut and was shown cut.
    bool hadLongValues() const { return hadLongValues_; }
    // The text reads as a log its writers wrote (LogReadsAsWritten).
    bool readsAsWritten() const { return readsAsWritten_; }

private:
    void decryptInPlace(const crypto::FileKey& key, const crypto::Iv& iv);
    // Finds and pictures the rows, and reads whether the text reads as written; endsInLf: the
    // text ended in the LF taken off it.
    void analyseRows(bool invertedColours, bool endsInLf, ui::StatusBar& status);

    std::string text_;
    std::vector<uint64_t> rowStarts_; // one more than the rows: the text's end closes the last
    std::vector<LogImage> images_;
    bool cutLongValues_ = true;
    bool hadLongValues_ = false;
    bool readsAsWritten_ = true;
};

} // namespace schedule
