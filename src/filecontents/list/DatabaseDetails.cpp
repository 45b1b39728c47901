/*
 * Gathers the texts of the details dialog from three sources: the file's facts, its record in the
 * database index, and the decrypted entries. Each source fills its own fields, so a missing record
 * still leaves the count and total size.
 */
#include "filecontents/list/DatabaseDetails.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "filecontents/list/FileContentsListing.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"
#include "ui/ByteUnits.h"
#include "ui/Prompter.h"
#include "ui/TimeText.h"

namespace filecontents {

namespace {

constexpr size_t kPathLineLength = 92;

std::string TimeOrIndeterminate(platform::FileTime time) {
    return ui::TimeText(time).value_or(ui::kIndeterminate);
}

} // namespace

// Cuts at 92 and 184 bytes, and the third line takes all that remains. A path of 200 bytes gives
// 92, 92 and 16; one of 92 leaves the other two lines empty.
std::array<std::string, 3> DetailsPathLines(const std::string& path) {
    std::array<std::string, 3> lines;
    lines[0] = path.substr(0, kPathLineLength);
    if (path.size() > kPathLineLength)
        lines[1] = path.substr(kPathLineLength, kPathLineLength);
    if (path.size() > 2 * kPathLineLength)
        lines[2] = path.substr(2 * kPathLineLength);
    return lines;
}

DatabaseDetailsTexts ReadDatabaseDetails(const ShownDatabase& shown,
                                         const session::StoreContext& store) {
    const std::string& databasePath = shown.stored();
    DatabaseDetailsTexts texts;
    texts.pathLines = DetailsPathLines(databasePath);
    // Stands unless the index record has a check time that can be shown as text.
    texts.lastChecked = "Unchecked";
    if (const std::optional<platform::FileFacts> facts = platform::TryStat(databasePath))
        texts.modified = TimeOrIndeterminate(facts->lastWrite);

    if (const std::optional<std::string> folder = store.backupFolder()) {
        try {
            const std::optional<crypto::DatabaseIndexRecord> record =
                crypto::FindDatabaseIndexRecord(
                    store::IndexAccess(*folder, store, crypto::kDatabaseWorkDecryptFile),
                    databasePath);
            if (record) {
                texts.created = TimeOrIndeterminate(record->created);
                texts.digestValue = record->seal;
                if (record->lastChecked)
                    texts.lastChecked = ui::TimeText(*record->lastChecked).value_or("Unchecked");
            }
        } catch (const platform::FileError& error) {
            // An unreadable index is reported and the reading goes on, with the record's fields
            // left at their defaults.
            store.prompter.error(error.what());
        }
    }

    // Outside the try block, so an exception from here reaches the caller. The string is kept in a
    // variable because the lines below are views into it.
    const std::string stored = ReadShownDatabase(shown, store);
    uint64_t count = 0;
    double total = 0;
    for (const std::string_view line : platform::SplitLines(stored)) {
        if (line.empty())
            continue;
        ++count;
        // A line whose size field does not start with a number adds 0 to the total but is still
        // counted.
        total += platform::ScanLeadingDouble(platform::FieldAt(line, 2)).value_or(0);
    }
    texts.fileCount = platform::FormatUnsigned(count);
    texts.totalSize = ui::DataRemainingText(total, " bytes.");
    return texts;
}

} // namespace filecontents
