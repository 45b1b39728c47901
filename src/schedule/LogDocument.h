#pragma once

#include "crypto/FileKey.h"
#include "platform/HugePageRoom.h"
#include "schedule/LogLayout.h"
#include "schedule/LogLineImage.h"
#include "schedule/ShownLogLine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class StatusBar;
}

// A log file as the viewer holds it: its text decrypted once, where each row begins and each row's
// picture. A row's text is made only when it is asked for, so a kept log that has grown for years
// costs its text and a few bytes a row. A large log is read, decrypted and cut into rows by several
// threads at once, each over a part of it; what it shows is what one pass over the whole would.
namespace schedule {

// How a load is shared out: the stored bytes are read and decrypted in pieces of pieceBytes, and
// the rows found in parts of about partBytes, on up to `workers` threads (0: one per online CPU).
// A log of one part is loaded on the calling thread.
struct LogLoadSpread {
    size_t workers = 0;
    size_t pieceBytes = size_t{1} << 20;
    size_t partBytes = size_t{1} << 20;
};

class LogDocument {
public:
    // A read gives at most this many characters, so a longer line is shown as several rows.
    static constexpr size_t kLongestRow = 999999;

    using Spread = LogLoadSpread;

    // Decrypts `stored` (whole cipher blocks) with key and the log vector; the text ends before
    // its last LF. Rows are cut at ShownLogLine::kCutLength while cutLongValues holds. The status
    // bar shows "Analysing Log File..." while the rows are found and pictured.
    static LogDocument Load(std::string_view stored, const crypto::FileKey& key,
                            const crypto::Iv& iv, bool cutLongValues, bool invertedColours,
                            ui::StatusBar& status, const Spread& spread = {});
    // The same for the `size` stored bytes (whole cipher blocks) of the file open at fd, read
    // there; a file that ends sooner is a platform::FileError for path.
    static LogDocument Read(int fd, uint64_t size, const std::string& path,
                            const crypto::FileKey& key, const crypto::Iv& iv, bool cutLongValues,
                            bool invertedColours, ui::StatusBar& status, const Spread& spread = {});

    LogDocument() = default;

    // How much of an imported file tells whether it is a log: its first entry begins there.
    static constexpr size_t kHeadBytes = 64 * 1024;
    // Whether the first whole blocks of a stored log, decrypted with key and the log vector, hold
    // a line that begins with "Database", as every entry's database line does. wholeFile: the
    // blocks are the whole file, so the text ends before its last LF as a loaded log's does.
    static bool BeginsAsLog(std::string_view firstBlocks, bool wholeFile,
                            const crypto::FileKey& key, const crypto::Iv& iv);

    size_t rowCount() const { return rowCount_; }
    ShownLogLine row(size_t index) const;
    std::string rowText(size_t index) const { return row(index).text(); }
    LogImage rowImage(size_t index) const;
    // A row was longer than the cut and was shown cut.
    bool hadLongValues() const { return hadLongValues_; }
    // The text reads as a log its writers wrote (LogReadsAsWritten).
    bool readsAsWritten() const { return readsAsWritten_; }
    // How many parts the rows were found in.
    size_t partCount() const { return parts_.size(); }

private:
    // The rows of a stretch of whole lines, found by one thread.
    struct Part {
        uint64_t from = 0;
        uint64_t to = 0;
        size_t firstRow = 0;
        std::vector<uint64_t> starts;
        std::vector<LogImage> images;
        // The part's lines checked as a log from its start, as if an entry had just ended there.
        LogLayoutCheck layout;
        bool hadLongValues = false;
    };

    // Reads the stored bytes through read, decrypts them and finds the rows.
    static LogDocument Loaded(uint64_t size,
                              const std::function<void(uint64_t, uint8_t*, size_t)>& read,
                              const crypto::FileKey& key, const crypto::Iv& iv, bool cutLongValues,
                              bool invertedColours, ui::StatusBar& status, const Spread& spread);
    // Finds and pictures the rows, and reads whether the text reads as written; endsInLf: the
    // text ended in the LF taken off it.
    void analyseRows(bool invertedColours, bool endsInLf, const Spread& spread,
                     ui::StatusBar& status);
    void analysePart(Part& part, bool invertedColours) const;
    // The part that holds row index, and the row's place in it.
    const Part& partOf(size_t& index) const;

    platform::HugePageRoom room_;
    std::string_view text_;
    std::vector<Part> parts_;
    size_t rowCount_ = 0;
    bool cutLongValues_ = true;
    bool hadLongValues_ = false;
    bool readsAsWritten_ = true;
};

} // namespace schedule
