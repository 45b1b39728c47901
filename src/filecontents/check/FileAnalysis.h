#pragma once

#include "crypto/FileKey.h"
#include "platform/SafeFile.h"
#include "session/StoreContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Prompter;
class StatusBar;
} // namespace ui

// The file analysis: a changed file and its copy in the backup store listed side by side, as
// text (rows of 128 bytes) or hexadecimal (rows of 32), each row of the file now marked as equal
// to the backup row at the same place or not. Rows are read from the files when they are shown.
namespace filecontents {

enum class AnalysisForm { Text, Hex };

size_t RowWidth(AnalysisForm form);

struct AnalysisRow {
    std::string offset; // decimal (text) or upper-case hexadecimal without leading zeros
    std::string hex;    // "0A 41 " ...; empty in the text form
    std::string ascii;  // printable bytes as themselves, others as "."
};

// The marks of the rows of the file now (the image list's order).
enum class RowMark { Equal = 0, Different = 1, NotBackedUp = 3 };

AnalysisRow MakeAnalysisRow(AnalysisForm form, uint64_t offset, std::string_view bytes);

// The column the two lists are compared by: "ASCII" as text, "Bytes [Hex]" as hexadecimal.
const std::string& ComparedColumn(AnalysisForm form, const AnalysisRow& row);

// The rows of one file, read by offset as they are asked for: full rows, then the rest; a file
// whose length is a multiple of the row width (an empty one too) ends with an empty row at that
// length. Only a few blocks are kept, so a file of any size costs the same memory. The length is
// the file's when it was opened; a read that fails throws platform::FileError.
class AnalysisRowReader {
public:
    AnalysisRowReader(platform::OpenedFile file, std::string path, AnalysisForm form);

    uint64_t rowCount() const { return length_ / width_ + 1; }
    AnalysisRow row(uint64_t index);
    // The bytes held in the cache now.
    size_t cachedBytes() const;

private:
    struct Block {
        uint64_t number = 0;
        std::string bytes;
        uint64_t lastUse = 0;
    };
    const Block& block(uint64_t number);

    platform::OpenedFile file_;
    std::string path_;
    AnalysisForm form_;
    size_t width_;
    uint64_t length_;
    std::vector<Block> blocks_;
    uint64_t uses_ = 0;
};

struct AnalysisRequest {
    std::string databasePath;
    std::string filePath;
    AnalysisForm form = AnalysisForm::Text;
};

// A changed file and its backup copy, opened for listing. The copy is read from a private
// temporary in the backup folder, which is wiped when the analysis goes.
class FileAnalysis {
public:
    FileAnalysis(FileAnalysis&&) noexcept;
    FileAnalysis& operator=(FileAnalysis&&) noexcept;
    ~FileAnalysis();

    AnalysisForm form() const { return form_; }
    // Whether the store holds a copy of the file; its rows may still be none (an empty copy, or
    // one that could not be read whole).
    bool backedUp() const { return backedUp_; }
    uint64_t backupRowCount() const;
    uint64_t nowRowCount() const;
    AnalysisRow backupRow(uint64_t index);
    AnalysisRow nowRow(uint64_t index);
    // The mark of a row of the file now: equal to the backup row at its place (an empty one past
    // the copy's end) or not.
    RowMark mark(uint64_t index);
    // Why the file now could not be opened ("Reason: ..."); it then has no rows.
    const std::string& nowError() const { return nowError_; }
    size_t cachedBytes() const;

private:
    friend FileAnalysis AnalyseFile(const AnalysisRequest&, const session::StoreContext&,
                                    ui::StatusBar*);
    FileAnalysis() = default;

    AnalysisForm form_ = AnalysisForm::Text;
    bool backedUp_ = false;
    std::string nowError_;
    std::unique_ptr<platform::ScopedWipe> temporary_; // declared first: wiped after its reader
    std::unique_ptr<AnalysisRowReader> backup_;
    std::unique_ptr<AnalysisRowReader> now_;
};

// Extracts the copy from the backup store and opens both files. Settings and store messages go to
// the prompter.
FileAnalysis AnalyseFile(const AnalysisRequest& request, const session::StoreContext& store,
                         ui::StatusBar* status = nullptr);

} // namespace filecontents
