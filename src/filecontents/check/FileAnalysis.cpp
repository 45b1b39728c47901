/*
 * Lists a file and its backup copy row by row without loading either whole. AnalyseFile first
 * extracts the copy to a temporary file, then opens the present file, and gives each its own row
 * reader. A row index becomes a byte offset, the offset a block in a small cache, and the bytes
 * there a formatted row. Marks compare rows of equal index, so a byte inserted near the start can
 * make all later rows differ. Reading a row updates the cache, which is why the row and mark calls
 * are not const.
 */
#include "filecontents/check/FileAnalysis.h"

#include "crypto/BackupStore.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "store/BackupLookup.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"
#include "ui/StatusBar.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace filecontents {

namespace {

// Blocks kept per file: enough for both lists' visible rows and a scroll back.
constexpr size_t kCachedBlocks = 4;

std::string DetailsSuffix(AnalysisForm form) {
    return form == AnalysisForm::Text ? " [Text details]..." : " [Hex details]...";
}

std::string UpperHexOffset(uint64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The loop body runs before the test so that offset zero gives "0" and not an empty text. 416
    // yields 0, A, 1 in turn, each put in front: "1A0".
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

// Extracts the backup copy into the analysis's temporary and opens it. backedUp stays false when
// the store has no copy of the file; an empty copy, or one that could not be read whole, gives no
// reader.
void OpenBackupCopy(const AnalysisRequest& request, const session::StoreContext& context,
                    ui::StatusBar& status, bool& backedUp,
                    std::unique_ptr<platform::ScopedWipe>& temporary,
                    std::unique_ptr<AnalysisRowReader>& reader) {
    backedUp = false;
    ui::Prompter& prompter = context.prompter;
    store::BackupCopyOfFile found;
    try {
        found = store::FindBackupCopyOf(context, request.databasePath, request.filePath,
                                        {crypto::kTrimmedTextDecrypt, true});
    } catch (const ui::DamagedFile& damaged) {
        prompter.error(damaged.what());
        return;
    }
    if (found.stop != store::BackupCopyOfFile::Stop::None || !found.copy)
        return;
    const std::optional<crypto::BackupCopyLocation>& copy = found.copy;
    const crypto::BackupStoreAccess store{found.store, context.key, &prompter};
    // Set before the length is looked at, so an empty copy still counts as backed up. It has no
    // reader, and its rows then compare as empty ones.
    backedUp = true;
    if (copy->entry.storedLength == 0)
        return;

    const std::string path = platform::TemporaryNameBeside(
        crypto::InFolder(found.backupFolder, platform::BaseName(request.filePath)));
    // The guard exists before the extraction starts, so a copy left half written by a failure is
    // wiped as well.
    temporary = std::make_unique<platform::ScopedWipe>(path); // the copy's content in the clear
    status.beginProgress("Initiating File Analysis" + DetailsSuffix(request.form),
                         ui::ByteCopyScale(copy->entry.storedLength).range);
    try {
        crypto::ExtractBackupCopy(store, *copy, path);
        reader = std::make_unique<AnalysisRowReader>(platform::OpenRegularForRead(path), path,
                                                     request.form);
    } catch (const platform::FileError&) {
        temporary.reset(); // nothing is listed from a copy that could not be read whole
    }
    status.endProgress("Ready");
}

} // namespace

size_t RowWidth(AnalysisForm form) {
    return form == AnalysisForm::Text ? 128 : 32;
}

AnalysisRow MakeAnalysisRow(AnalysisForm form, uint64_t offset, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    AnalysisRow row;
    row.offset =
        form == AnalysisForm::Text ? platform::FormatUnsigned(offset) : UpperHexOffset(offset);
    row.ascii.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the
        // digits; as unsigned, 0x9C gives "9C " and a dot.
        const auto byte = static_cast<unsigned char>(c);
        row.ascii.push_back(byte >= 0x20 && byte <= 0x7E ? c : '.');
        if (form == AnalysisForm::Hex) {
            row.hex.push_back(kDigits[byte >> 4]);
            row.hex.push_back(kDigits[byte & 15]);
            row.hex.push_back(' ');
        }
    }
    return row;
}

// In the text form, bytes 0x00 and 0x01 both show as ".", so rows that differ only there compare
// as equal; the hexadecimal form tells them apart.
const std::string& ComparedColumn(AnalysisForm form, const AnalysisRow& row) {
    return form == AnalysisForm::Text ? row.ascii : row.hex;
}

// The length is read from the member file_, since the parameter has been moved from by then. This
// relies on file_ being declared before length_.
AnalysisRowReader::AnalysisRowReader(platform::OpenedFile file, std::string path, AnalysisForm form)
    : file_(std::move(file)), path_(std::move(path)), form_(form), width_(RowWidth(form)),
      length_(file_.facts.size) {}

// Returns the block from the cache, reading it in place of the least recently used one when all
// slots are taken. The reference holds only until the next call, which may move the vector's
// elements or refill the slot.
const AnalysisRowReader::Block& AnalysisRowReader::block(uint64_t number) {
    // Counted up first, so a block in use has a stamp of at least 1 and the 0 given to a failed
    // slot makes it the first to be replaced.
    ++uses_;
    for (Block& held : blocks_) {
        if (held.number == number) {
            held.lastUse = uses_;
            return held;
        }
    }
    Block* slot = nullptr;
    if (blocks_.size() < kCachedBlocks) {
        slot = &blocks_.emplace_back();
    } else {
        // With stamps 7, 3, 9 and 5, the slot stamped 3 is reused, and its string keeps its
        // storage.
        slot =
            &*std::min_element(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) {
                return a.lastUse < b.lastUse;
            });
    }
    slot->number = number;
    slot->lastUse = uses_;
    slot->bytes.resize(platform::kIoBlockSize);
    try {
        slot->bytes.resize(platform::ReadFullAt(file_.fd.get(), slot->bytes.data(),
                                                slot->bytes.size(), number * platform::kIoBlockSize,
                                                path_));
    } catch (...) {
        // Without this reset the slot would keep the number it was meant for, and the next request
        // would find an empty block there as if the file ended.
        slot->bytes.clear();
        slot->lastUse = 0; // not a block of the file: read again next time
        slot->number = UINT64_MAX;
        throw;
    }
    return *slot;
}

AnalysisRow AnalysisRowReader::row(uint64_t index) {
    // The block size is a multiple of both row widths, so a row never spans two blocks.
    static_assert(platform::kIoBlockSize % 128 == 0 && platform::kIoBlockSize % 32 == 0);
    // In the text form a file of 300 bytes has rows 0 to 2, the last covering 256 to 300, 44
    // bytes. With 256 bytes, row 2 starts at the end, so nothing is read and the row holds just
    // its offset.
    const uint64_t offset = index * width_;
    const uint64_t end = std::min<uint64_t>(offset + width_, length_);
    std::string_view bytes;
    if (offset < end) {
        const Block& held = block(offset / platform::kIoBlockSize);
        const size_t at = offset % platform::kIoBlockSize;
        // A file that shrank since it was opened gives what is still there.
        if (at < held.bytes.size())
            bytes = std::string_view(held.bytes).substr(at, end - offset);
    }
    return MakeAnalysisRow(form_, offset, bytes);
}

// Counts capacity and not size, because a block that was read short still holds its full buffer.
size_t AnalysisRowReader::cachedBytes() const {
    size_t total = 0;
    for (const Block& held : blocks_)
        total += held.bytes.capacity();
    return total;
}

FileAnalysis::FileAnalysis(FileAnalysis&&) noexcept = default;
FileAnalysis& FileAnalysis::operator=(FileAnalysis&&) noexcept = default;
FileAnalysis::~FileAnalysis() = default;

uint64_t FileAnalysis::backupRowCount() const {
    return backup_ ? backup_->rowCount() : 0;
}

uint64_t FileAnalysis::nowRowCount() const {
    return now_ ? now_->rowCount() : 0;
}

// Without a reader the count is 0, so the index test also guards the pointer. Past the end the row
// is wholly empty, its offset too.
AnalysisRow FileAnalysis::backupRow(uint64_t index) {
    return index < backupRowCount() ? backup_->row(index) : AnalysisRow{};
}

AnalysisRow FileAnalysis::nowRow(uint64_t index) {
    return index < nowRowCount() ? now_->row(index) : AnalysisRow{};
}

RowMark FileAnalysis::mark(uint64_t index) {
    if (!backedUp_)
        return RowMark::NotBackedUp;
    // Offsets take no part in the comparison. In the text form, a present file of 300 bytes
    // against a copy of 200 differs in row 1 (128 characters against 72) and in row 2 (44 against
    // none). An empty last row equals a missing backup row.
    const AnalysisRow now = nowRow(index);
    const AnalysisRow backup = backupRow(index);
    return ComparedColumn(form_, now) == ComparedColumn(form_, backup) ? RowMark::Equal
                                                                       : RowMark::Different;
}

size_t FileAnalysis::cachedBytes() const {
    return (backup_ ? backup_->cachedBytes() : 0) + (now_ ? now_->cachedBytes() : 0);
}

FileAnalysis AnalyseFile(const AnalysisRequest& request, const session::StoreContext& store,
                         ui::StatusBar* status) {
    ui::NoStatusBar noStatus;
    ui::StatusBar& bar = status ? *status : noStatus;
    FileAnalysis analysis;
    analysis.form_ = request.form;
    OpenBackupCopy(request, store, bar, analysis.backedUp_, analysis.temporary_, analysis.backup_);
    // A present file that cannot be opened does not end the analysis: the reason is kept as text
    // and the backup rows can still be listed.
    try {
        analysis.now_ = std::make_unique<AnalysisRowReader>(
            platform::OpenRegularForRead(request.filePath), request.filePath, request.form);
    } catch (const platform::FileError& error) {
        analysis.nowError_ = ui::ReasonText(error.causeName());
    }
    return analysis;
}

} // namespace filecontents
