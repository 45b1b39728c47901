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

    size_t rowCount() const { return images_.size(); }
    ShownLogLine row(size_t index) const;
    std::string rowText(size_t index) const { return row(index).text(); }
    LogImage rowImage(size_t index) const { return images_[index]; }
    // A row begins with "Database", as every entry's first row does.
    bool looksLikeLog() const { return looksLikeLog_; }
    // A row was longer than the cut and was shown cut.
    bool hadLongValues() const { return hadLongValues_; }

private:
    void decryptInPlace(const crypto::FileKey& key, const crypto::Iv& iv);
    void analyseRows(bool invertedColours, ui::StatusBar& status);

    std::string text_;
    std::vector<uint64_t> rowStarts_; // one more than the rows: the text's end closes the last
    std::vector<LogImage> images_;
    bool cutLongValues_ = true;
    bool looksLikeLog_ = false;
    bool hadLongValues_ = false;
};

} // namespace schedule
