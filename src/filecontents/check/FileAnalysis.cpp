#include "filecontents/check/FileAnalysis.h"

#include "app/ConfigValues.h"
#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/StorePaths.h"
#include "filecontents/check/StatusBar.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace filecontents {

namespace {

constexpr const char* kMissingBackupFileText =
    "The backup file associated with this database does not exist!\n\nDarirudizi will try to "
    "repair the problem.";

std::string UpperHexOffset(uint64_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value & 15]);
        value >>= 4;
    } while (value != 0);
    return text;
}

std::vector<AnalysisRow> RowsOfFile(AnalysisForm form, const std::string& path,
                                    const std::function<bool()>& stop) {
    platform::OpenedFile file = platform::OpenRegularForRead(path);
    return ListAnalysisRows(
        form,
        [&](char* buffer, size_t size) {
            return platform::ReadFull(file.fd.get(), buffer, size, path);
        },
        stop);
}

// The backup copy's rows; backedUp stays false when the store has no copy of the file.
std::vector<AnalysisRow> BackupRows(const AnalysisRequest& request, const crypto::FileKey& key,
                                    const crypto::Iv& indexIv, ui::Prompter& prompter,
                                    const std::function<bool()>& stop, StatusBar& status,
                                    bool& backedUp) {
    backedUp = false;
    const std::optional<std::string> backupFolder =
        app::ReadFolderValue(app::Folder::BackupFiles, prompter);
    if (!backupFolder)
        return {};
    const crypto::DatabaseIndexAccess indexAccess{
        crypto::InFolder(*backupFolder, crypto::kDatabaseIndexName), key, indexIv,
        crypto::CallFor("CMainFrame::DecryptFileTrimmed", &prompter)};
    const auto record = crypto::FindDatabaseIndexRecord(indexAccess, request.databasePath);
    const std::optional<int64_t> number = record ? record->backupNumber() : std::nullopt;
    if (!number) // never another database's store
        return {};
    const crypto::BackupStoreAccess store{crypto::BackupStoreOf(*backupFolder, *number), key,
                                          &prompter};
    if (int err = 0; !platform::TryStat(store.store.filePath, &err) && err == ENOENT) {
        prompter.error(kMissingBackupFileText);
        platform::CreateExclusive(store.store.filePath);
    }
    const auto copy = crypto::FindBackupCopy(store, request.filePath);
    if (!copy)
        return {};
    backedUp = true;
    if (copy->entry.storedLength == 0)
        return {};

    const std::string temporary = platform::TemporaryNameBeside(
        crypto::InFolder(*backupFolder, platform::BaseName(request.filePath)));
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{temporary};
    const std::string suffix =
        request.form == AnalysisForm::Text ? " [Text details]..." : " [Hex details]...";
    status.beginProgress("Initiating File Analysis" + suffix,
                         StepsForByteCopy(copy->entry.storedLength).steps);
    try {
        crypto::ExtractBackupCopy(store, *copy, temporary);
    } catch (const platform::FileError&) {
        status.endProgress("Ready");
        return {}; // nothing is listed from a copy that could not be read whole
    }
    status.endProgress("Ready");
    status.beginProgress("Analysing Backup File" + suffix,
                         StepsForByteCopy(copy->entry.storedLength / RowWidth(request.form)).steps);
    std::vector<AnalysisRow> rows = RowsOfFile(request.form, temporary, stop);
    status.endProgress("Ready");
    return rows;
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

std::vector<AnalysisRow> ListAnalysisRows(AnalysisForm form,
                                          const std::function<size_t(char*, size_t)>& readMore,
                                          const std::function<bool()>& stop) {
    const size_t width = RowWidth(form);
    std::vector<AnalysisRow> rows;
    std::string pending;
    std::string block(platform::kIoBlockSize, '\0');
    uint64_t offset = 0;
    bool ended = false;
    while (!ended) {
        const size_t got = readMore(block.data(), block.size());
        ended = got < block.size();
        pending.append(block.data(), got);
        size_t used = 0;
        while (pending.size() - used >= width) {
            if (stop && stop())
                return rows;
            rows.push_back(
                MakeAnalysisRow(form, offset, std::string_view(pending).substr(used, width)));
            offset += width;
            used += width;
        }
        pending.erase(0, used);
    }
    if (stop && stop())
        return rows;
    rows.push_back(MakeAnalysisRow(form, offset, pending));
    return rows;
}

const std::string& ComparedColumn(AnalysisForm form, const AnalysisRow& row) {
    return form == AnalysisForm::Text ? row.ascii : row.hex;
}

AnalysisListing AnalyseFile(const AnalysisRequest& request, const crypto::FileKey& key,
                            const crypto::Iv& indexIv, ui::Prompter& prompter,
                            const std::function<bool()>& stop, StatusBar* status) {
    NoStatusBar noStatus;
    StatusBar& bar = status ? *status : noStatus;
    AnalysisListing listing;
    listing.backupRows = BackupRows(request, key, indexIv, prompter, stop, bar, listing.backedUp);

    const std::string suffix =
        request.form == AnalysisForm::Text ? " [Text details]..." : " [Hex details]...";
    try {
        const platform::FileFacts facts = platform::Stat(request.filePath);
        bar.beginProgress("Analysing File" + suffix,
                          StepsForByteCopy(facts.size / RowWidth(request.form)).steps);
        listing.nowRows = RowsOfFile(request.form, request.filePath, stop);
    } catch (const platform::FileError& error) {
        listing.nowError = std::string("Reason: ") + error.causeName();
    }
    bar.endProgress("Ready");

    static const AnalysisRow kEmpty;
    for (size_t i = 0; i < listing.nowRows.size(); ++i) {
        if (!listing.backedUp) {
            listing.marks.push_back(RowMark::NotBackedUp);
            continue;
        }
        const AnalysisRow& other = i < listing.backupRows.size() ? listing.backupRows[i] : kEmpty;
        listing.marks.push_back(ComparedColumn(request.form, listing.nowRows[i]) ==
                                        ComparedColumn(request.form, other)
                                    ? RowMark::Equal
                                    : RowMark::Different);
    }
    return listing;
}

} // namespace filecontents
