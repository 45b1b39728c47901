#include "database/CreateDatabase.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/Md5.h"
#include "crypto/StorePaths.h"
#include "database/DeleteDatabase.h"
#include "platform/FileError.h"
#include "platform/FileTime.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"
#include "session/OpenDatabaseState.h"
#include "session/Settings.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace database {

namespace {

bool Exists(const std::string& path) {
    return platform::TryStat(path).has_value();
}

// Removes what a pass created when a later step of it fails, so a failed creation leaves nothing.
class CreatedFiles {
public:
    void add(std::string path) { paths_.push_back(std::move(path)); }
    void keep() { paths_.clear(); }
    ~CreatedFiles() {
        for (const std::string& path : paths_)
            platform::RemoveIfExists(path);
    }

private:
    std::vector<std::string> paths_;
};

void CreateEmptyFile(const std::string& path, CreatedFiles& created) {
    platform::UniqueFd fd = platform::CreateExclusive(path);
    created.add(path);
    platform::SyncFile(fd.get(), path);
}

int64_t AdvanceBackupCounter(const std::string& backupFolder, ui::Prompter& prompter) {
    const std::optional<std::string> text =
        session::TryReadConfigValue(session::kBackupNumberValue, prompter);
    const int64_t counter = text ? platform::ScanLeadingInteger(*text).value_or(0) : 0;
    const int64_t number = NextBackupNumber(counter, backupFolder);
    // The number is handed out whether or not the write succeeds; the store check above keeps a
    // repeated number from reusing a store.
    session::WriteConfigValue(session::kBackupNumberValue, platform::FormatInteger(number),
                              prompter);
    return number;
}

// The seal of the empty file a new database starts as, which its record holds.
std::string EmptyDatabaseSeal() {
    return crypto::MD5Hex(crypto::MD5OfBytes("", 0));
}

std::string RecordLine(const std::string& path, session::Kind kind, char digestDigit,
                       int64_t backupNumber) {
    std::optional<char> digit;
    if (session::KindRow(kind).hasDigest)
        digit = digestDigit;
    return crypto::FormatDatabaseIndexRecord(path, digit, KindField(kind, backupNumber),
                                             platform::FileTimeNow(), EmptyDatabaseSeal());
}

void ReportCreateFailure(const platform::FileError& error, ui::Prompter& prompter) {
    prompter.error(error.path() + " could not be created.\n" + ui::ReasonText(error.causeName()));
}

// Backup copies are named from the database's path, so a new name may not take the place of a
// registered database's copy, nor its own copy the place of a registered database: one add would
// then overwrite the other. Gives the refusal, or nothing when the name is free.
std::optional<std::string> BackupCopyNameClash(const std::string& path, std::string_view indexText,
                                               const store::BackupCopySettings& copies) {
    const std::optional<std::string> copy = store::BackupCopyName(path, copies);
    if (copy)
        if (const std::optional<std::string> other = store::RegisteredDatabaseAt(*copy, indexText))
            return path + "  can't be used: its backup copy " + *copy +
                   " would overwrite the existing database " + *other + ".";
    for (const std::string_view line : platform::SplitLines(indexText)) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(line);
        if (!record)
            continue;
        const std::optional<std::string> theirCopy = store::BackupCopyName(record->path, copies);
        if (theirCopy && store::PathsCollide(path, *theirCopy))
            return path + "  is the name of the backup copy of the existing database " +
                   record->path + ".";
        // Copies kept in one folder are named by the file name alone.
        if (theirCopy && copy == theirCopy)
            return path + "  can't be used: its backup copy " + *copy +
                   " would also be the backup copy of the existing database " + record->path + ".";
    }
    return std::nullopt;
}

} // namespace

bool HasForbiddenNameCharacter(std::string_view name) {
    for (const char c : name)
        if (kForbiddenNameCharacters.find(c) != std::string_view::npos || c == '\x7F' ||
            c == '\r' || c == '\n')
            return true;
    return false;
}

std::string NormaliseLocation(std::string_view location) {
    std::string folder(location);
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool IsValidLocation(std::string_view location) {
    if (location.empty() || location.front() != '/')
        return false;
    const std::optional<platform::FileFacts> facts = platform::TryStat(std::string(location));
    return facts && facts->isDirectory();
}

std::string KindField(session::Kind kind, int64_t backupNumber) {
    const std::string_view letter = session::KindRow(kind).indexLetter;
    return letter.empty() ? platform::FormatInteger(backupNumber) : std::string(letter);
}

int64_t NextBackupNumber(int64_t counter, const std::string& backupFolder) {
    int64_t number = counter + 1;
    while (Exists(crypto::BackupFilePath(backupFolder, number)) ||
           Exists(crypto::BackupIndexPath(backupFolder, number)))
        ++number;
    return number;
}

NewDatabaseOutcome CreateDatabasePass(const NewDatabaseRequest& request,
                                      const session::OpenDatabaseState& frame,
                                      const session::StoreContext& store,
                                      session::Settings& settings) {
    ui::Prompter& prompter = store.prompter;
    NewDatabaseOutcome outcome;
    if (HasForbiddenNameCharacter(request.name)) {
        prompter.inform(std::string(kForbiddenNameMessage));
        outcome.clearName = true;
        return outcome; // the emptied name leaves nothing more to say
    }
    if (request.location.empty() || request.name.empty())
        return outcome;
    const bool locationValid = IsValidLocation(request.location);
    if (locationValid && request.location.size() + request.name.size() >= kMaxPathLength) {
        prompter.inform(std::string(kLengthMessage));
        return outcome;
    }
    if (!locationValid) {
        prompter.error(request.location + "  is not a valid location.");
        return outcome;
    }

    const std::string path = NormaliseLocation(request.location) + request.name;
    outcome.databasePath = path;
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder)
        return outcome;
    outcome.backupNumber = AdvanceBackupCounter(*backupFolder, prompter);

    const crypto::DatabaseIndexAccess index =
        store::IndexAccess(*backupFolder, store, crypto::kComponentDecryptFile);
    std::string indexText;
    try {
        indexText = crypto::ReadDatabaseIndex(index);
    } catch (const platform::FileError& error) {
        // An index that exists but cannot be read is never replaced by one holding a single record.
        prompter.error(std::string(error.what()));
        return outcome;
    }

    if (const std::optional<std::string> other = store::RegisteredDatabaseAt(path, indexText)) {
        outcome.clearLocation = outcome.clearName = true;
        // A name beside another database's is refused for the files they would share: the one in
        // the way is named.
        prompter.error(*other == path ? path + "  is the name of an existing database."
                                      : path +
                                            "  can't be used: it would share file names with "
                                            "the existing database " +
                                            *other + ".");
        if (Exists(path))
            prompter.error("The file " + path + " already exists.");
        return outcome;
    }
    if (const std::optional<std::string> refusal =
            BackupCopyNameClash(path, indexText, store::ReadBackupCopySettings(settings))) {
        outcome.clearLocation = outcome.clearName = true;
        prompter.error(*refusal);
        return outcome;
    }

    // A creation that does not complete removes its whole family with the copies' names: a file
    // already there under one of those names belongs to someone else (an earlier database's
    // backup copy, or a file named as a companion or a component would be).
    for (const std::string& file :
         FamilyFilesAndCopies(request.kind, path, store::ReadBackupCopySettings(settings)))
        if (Exists(file)) {
            outcome.clearLocation = outcome.clearName = true;
            prompter.error("The file " + file + " already exists.");
            return outcome;
        }

    const bool hasStore = session::KindRow(request.kind).hasBackupStore;
    try {
        CreatedFiles created;
        try {
            CreateEmptyFile(path, created);
        } catch (const platform::FileError& error) {
            if (error.osError() != EEXIST)
                throw;
            outcome.clearLocation = outcome.clearName = true;
            prompter.error("The file " + path + " already exists.");
            return outcome;
        }
        // A complete system's first component file lies empty beside it until the creation stores
        // that component: a run cut short at any point after the record is found at the next start
        // by it, and never taken for a file-contents database.
        if (!session::KindRow(request.kind).components.empty())
            CreateEmptyFile(session::ComponentPaths(path).front(), created);
        if (hasStore) {
            const int64_t number = crypto::CreateBackupStore(*backupFolder, outcome.backupNumber,
                                                             index.key, EmptyDatabaseSeal());
            const crypto::BackupStore store = crypto::BackupStoreOf(*backupFolder, number);
            created.add(store.filePath);
            created.add(store.indexPath);
            created.add(store.sealPath);
            if (number != outcome.backupNumber) { // a store appeared since the counter moved on
                outcome.backupNumber = number;
                session::WriteConfigValue(session::kBackupNumberValue,
                                          platform::FormatInteger(number), prompter);
            }
        }
        crypto::AppendDatabaseIndexRecord(
            index, RecordLine(path, request.kind, request.digestDigit, outcome.backupNumber));
        created.keep();
    } catch (const platform::FileError& error) {
        ReportCreateFailure(error, prompter);
        return outcome;
    }

    outcome.created = true;
    frame.m_databasePath = path;
    frame.m_currentPage = 1;
    frame.m_pageCount = 1;
    if (session::KindRow(request.kind).hasDigest)
        frame.m_digestType = std::string(1, request.digestDigit);
    return outcome;
}

} // namespace database
