#pragma once

#include "crypto/FileKey.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ui {
class Prompter;
}

// The file analysis: a changed file and its copy in the backup store listed side by side, as
// text (rows of 128 bytes) or hexadecimal (rows of 32), each row of the file now marked as equal
// to the backup row at the same place or not.
namespace filecontents {

class StatusBar;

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

// The rows of a byte stream: full rows, then the rest; a stream whose length is a multiple of
// the row width (an empty one too) ends with an empty row at that length. readMore fills the
// buffer and returns how many bytes it gave (0 at the end); stop is asked before each row.
std::vector<AnalysisRow> ListAnalysisRows(AnalysisForm form,
                                          const std::function<size_t(char*, size_t)>& readMore,
                                          const std::function<bool()>& stop);

// The column the two lists are compared by: "ASCII" as text, "Bytes [Hex]" as hexadecimal.
const std::string& ComparedColumn(AnalysisForm form, const AnalysisRow& row);

struct AnalysisListing {
    bool backedUp = false;
    std::vector<AnalysisRow> backupRows;
    std::vector<AnalysisRow> nowRows;
    std::vector<RowMark> marks; // one per row of the file now
    std::string nowError;       // why the file now could not be read (its rows are then empty)
};

struct AnalysisRequest {
    std::string databasePath;
    std::string filePath;
    AnalysisForm form = AnalysisForm::Text;
};

// Reads the copy from the backup store (through a private temporary in the backup folder, removed
// again) and the file now, and marks the rows. Settings and store messages go to the prompter.
AnalysisListing AnalyseFile(const AnalysisRequest& request, const crypto::FileKey& key,
                            const crypto::Iv& indexIv, ui::Prompter& prompter,
                            const std::function<bool()>& stop, StatusBar* status = nullptr);

} // namespace filecontents
