#include "database/DeleteDatabase.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/CreateDatabase.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "session/Settings.h"
#include "session/StoreContext.h"
#include "store/BackupCopy.h"
#include "store/CheckingSchedule.h"
#include "store/DatabaseAccess.h"
#include "ui/DamagedFile.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace database {

namespace {

bool AllDigits(std::string_view text) {
    return !text.empty() && text.size() <= 18 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file at path, its companions and their seal.
void AddWithCompanions(std::vector<std::string>& files, const std::string& path,
                       std::string_view kindField) {
    files.push_back(path);
    if (const std::optional<session::Kind> kind = session::KindOfIndexField(kindField)) {
        for (const std::string_view suffix : session::KindRow(*kind).companionSuffixes)
            files.push_back(path + std::string(suffix));
        if (std::optional<std::string> seal = session::CompanionSealPath(*kind, path))
            files.push_back(std::move(*seal));
    }
}

// What went wrong while deleting, told to the user at the end instead of the success message.
class Failures {
public:
    void add(const std::string& path, const char* causeName) {
        text_ += "\n" + path + "\n" + ui::ReasonText(causeName);
    }
    void add(const platform::FileError& error) { add(error.path(), error.causeName()); }
    // A failure whose own sentence names the file.
    void add(const std::string& sentence) { text_ += "\n" + sentence; }
    bool any() const { return !text_.empty(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// What becomes of a file at a database's name that is not the database's.
enum class NotMade { LeftUnnamed, LeftNamed };

// Removes one file (wiped first on the list view's route); a file that is not there is passed over,
// and so is one that made does not give as the database's, named among the failures when asked.
void RemoveFile(const std::string& path, DeleteRoute route, Failures& failures,
                const MadeFile& made = {}, NotMade notMade = NotMade::LeftUnnamed) {
    try {
        const platform::ResolvedPath at = platform::ResolveNoSymlinks(path);
        int err = 0;
        const std::optional<platform::FileFacts> facts =
            platform::TryStatAt(at.folder.get(), at.name, &err);
        if (!facts) {
            if (err != ENOENT)
                failures.add(platform::FileError::FromErrno(err, path));
            return;
        }
        if (made && !made(*facts)) {
            if (notMade == NotMade::LeftNamed)
                failures.add(path +
                             "\nIt is not a file this program made, so it was left as it is.");
            return;
        }
        if (route == DeleteRoute::ListView && facts->isRegular()) {
            platform::WipeFile(path);
            return;
        }
        if (::unlinkat(at.folder.get(), at.name.c_str(), 0) != 0 && errno != ENOENT)
            platform::ThrowFileError(errno, path);
    } catch (const platform::FileError& error) {
        if (error.cause() != platform::kCauseFileNotFound)
            failures.add(error);
    }
}

// A file a deletion takes as the database's: a regular file of the program's own user, who makes
// every file of a database. Another user's file, or anything but a regular file, put at one of
// its names is not the database's, however it came there.
bool OwnRegularFile(const platform::FileFacts& found) {
    return found.isRegular() && found.uid == ::geteuid();
}

void RewriteSchedule(const std::string& path, const session::StoreContext& store,
                     Failures& failures) {
    const std::optional<store::CheckingSchedule> schedule =
        store::ScheduleOf(store, crypto::kDeleteDecryptFile);
    if (!schedule) {
        failures.add("Checking Schedule Directory",
                     platform::FileCauseName(platform::kCauseBadPath));
        return;
    }
    try {
        schedule->remove({path});
    } catch (const platform::FileError& error) {
        failures.add(error);
    } catch (const ui::DamagedFile& damaged) {
        // Nothing is written from a damaged schedule; its line, if any, stays where it is.
        failures.add(damaged.what());
    }
}

std::string NotDeletedCompletelyText(const std::string& path, const Failures& failures) {
    return path + " was not deleted completely. These could not be removed:" + failures.text();
}

// The files of the backup store that the parts' record names, if any.
std::vector<std::string> BackupStoreFiles(const DatabaseParts& parts,
                                          const std::string& backupFolder) {
    if (!AllDigits(parts.kind))
        return {};
    const crypto::BackupStore store = crypto::BackupStoreOf(backupFolder, std::stoll(parts.kind));
    return {store.indexPath, store.filePath, store.sealPath};
}

bool IsRecordOfParts(const DatabaseParts& parts, std::string_view line) {
    return std::ranges::find(parts.records, platform::StripLineEnd(line)) != parts.records.end();
}

// The files of the parts, each followed by its backup copy's name where copies are kept. A name
// that is also another database's in remainingIndex (registered before names were checked, or
// under other settings) is that database, not this one's copy.
std::vector<std::string> FilesAndCopies(const DatabaseParts& parts, std::string_view remainingIndex,
                                        const store::BackupCopySettings& copies) {
    std::vector<std::string> files;
    for (const std::string& file : parts.files) {
        files.push_back(file);
        std::optional<std::string> copy = store::BackupCopyName(file, copies);
        if (copy && !store::RegisteredDatabaseAt(*copy, remainingIndex))
            files.push_back(std::move(*copy));
    }
    return files;
}

// Removes the parts found in indexText: the records first (while they stand, the database stays
// whole and usable), then the backup store, then whatever afterRecords does, then the files with
// their backup copies (only those made gives as the database's; the others as notMade says). False,
// with the error said and nothing removed, when the index can't be rewritten; otherwise every part
// that could not go is in failures.
bool RemoveParts(const DatabaseParts& parts, std::string_view indexText,
                 const crypto::DatabaseIndexAccess& index, const std::string& backupFolder,
                 DeleteRoute route, session::Settings& settings, ui::Prompter& prompter,
                 Failures& failures, const std::function<void()>& afterRecords,
                 const MadeFile& made, NotMade notMade) {
    std::string remaining{indexText}; // the records of the databases that stay
    if (!parts.records.empty()) {
        remaining.clear();
        try {
            crypto::RewriteDatabaseIndex(index, [&parts, &remaining](std::string_view line) {
                const bool ours = IsRecordOfParts(parts, line);
                if (!ours)
                    remaining += line;
                return ours ? std::string() : std::string(line);
            });
        } catch (const platform::FileError& error) {
            prompter.error(parts.path + " could not be deleted.\n" +
                           ui::ReasonText(error.causeName()) + "\n" + error.path());
            return false;
        }
    }

    for (const std::string& file : BackupStoreFiles(parts, backupFolder))
        RemoveFile(file, DeleteRoute::Dialog, failures);
    if (afterRecords)
        afterRecords();

    const store::BackupCopySettings copies = store::ReadBackupCopySettings(settings);
    for (const std::string& file : FilesAndCopies(parts, remaining, copies))
        RemoveFile(file, route, failures, made, notMade);
    return true;
}

// A clean-up's record of what it removes, in the backup folder.
std::string CreationRemovalRecordPath(const std::string& backupFolder) {
    return platform::InFolder(backupFolder, "Creation Removal Record");
}

// The record: the database's path escaped on its first line, then a line for each file to be
// removed: its device and inode in decimal and its path escaped. Only the files that made gives as
// the database's are named.
std::string RemovalRecordLines(const std::vector<std::string>& files, const MadeFile& made) {
    std::string text;
    for (const std::string& file : files) {
        const std::optional<platform::FileFacts> facts = platform::TryStat(file);
        if (facts && made(*facts))
            text += std::to_string(facts->device) + " " + std::to_string(facts->inode) + " " +
                    platform::EscapeRecordText(file) + "\n";
    }
    return text;
}
std::string RemovalRecordText(const std::string& path, const std::vector<std::string>& files,
                              const MadeFile& made) {
    return platform::EscapeRecordText(path) + "\n" + RemovalRecordLines(files, made);
}

struct RemovalRecord {
    std::string path;
    std::vector<std::pair<platform::FileId, std::string>> files;
};

std::optional<uint64_t> DecimalNumber(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The record as RemovalRecordText writes it; none for any other text, on whose word nothing goes.
std::optional<RemovalRecord> ReadRemovalRecord(const std::string& text) {
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    const std::vector<std::string_view> lines = platform::SplitLines(text);
    if (lines.empty() || !platform::IsEscapedAbsolutePath(lines[0]))
        return std::nullopt;
    RemovalRecord record{platform::UnescapeRecordText(lines[0]), {}};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const size_t first = line.find(' ');
        const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos)
            return std::nullopt;
        const std::optional<uint64_t> device = DecimalNumber(line.substr(0, first));
        const std::optional<uint64_t> inode =
            DecimalNumber(line.substr(first + 1, second - first - 1));
        const std::string_view file = line.substr(second + 1);
        if (!device || !inode || !platform::IsEscapedAbsolutePath(file))
            return std::nullopt;
        record.files.emplace_back(platform::FileId{*device, *inode},
                                  platform::UnescapeRecordText(file));
    }
    return record;
}

} // namespace

MadeFile MadeByCreation(const std::set<platform::FileId>& stored) {
    return [stored](const platform::FileFacts& found) {
        return found.isRegular() &&
               (found.size == 0 || stored.contains({found.device, found.inode}));
    };
}

void RemoveCreationLeftBehind(const std::string& backupFolder, std::string_view indexText) {
    const std::string recordPath = CreationRemovalRecordPath(backupFolder);
    std::optional<RemovalRecord> record;
    try {
        record = ReadRemovalRecord(platform::ReadWholeFile(recordPath));
    } catch (const platform::FileError&) {
        return; // none, or none that can be read
    }
    if (record && FindDatabaseParts(indexText, record->path).records.empty()) {
        Failures unreached; // best effort: what can't be reached stays
        for (const auto& [id, file] : record->files)
            RemoveFile(file, DeleteRoute::Dialog, unreached,
                       [id](const platform::FileFacts& found) {
                           return found.isRegular() && found.device == id.device &&
                                  found.inode == id.inode;
                       });
    }
    platform::RemoveIfExists(recordPath);
}

std::string ComponentNotDeletedAloneText(const std::string& path,
                                         const std::string& completeSystem) {
    return path + " is a part of the complete system database " + completeSystem +
           " and can't be deleted on its own. Delete " + completeSystem +
           " to delete it with all its parts.";
}

std::vector<std::string> FamilyFiles(session::Kind kind, const std::string& path) {
    std::vector<std::string> files;
    AddWithCompanions(files, path, session::KindRow(kind).indexLetter);
    if (!session::KindRow(kind).components.empty())
        std::ranges::move(session::ComponentPaths(path), std::back_inserter(files));
    return files;
}

std::vector<std::string> FamilyFilesAndCopies(session::Kind kind, const std::string& path,
                                              const store::BackupCopySettings& copies) {
    std::vector<std::string> files = FamilyFiles(kind, path);
    const size_t count = files.size();
    for (size_t i = 0; i < count; ++i)
        if (std::optional<std::string> copy = store::BackupCopyName(files[i], copies))
            files.push_back(std::move(*copy));
    return files;
}

DatabaseParts FindDatabaseParts(std::string_view indexText, const std::string& path) {
    DatabaseParts parts;
    parts.path = path;
    const std::vector<std::string_view> lines = platform::SplitLines(indexText);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!crypto::LineIsRecordOf(lines[i], path))
            continue;
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(lines[i]);
        if (!record)
            continue;
        parts.records.emplace_back(lines[i]);
        parts.kind = record->kind;
        AddWithCompanions(parts.files, path, parts.kind);
        // A complete system's components follow its record, each named by its letter. Once one
        // does, the record is a complete system's, and every file of its family goes with it,
        // whichever records are left or read whole: a spoilt one is known by its place and its
        // file on disk.
        const std::vector<store::ComponentRecord> components = store::ComponentRecordsAfter(
            lines, i, [](const std::string& file) { return platform::TryStat(file).has_value(); });
        for (const store::ComponentRecord& component : components)
            parts.records.emplace_back(lines[component.line]);
        if (!components.empty())
            for (std::string& file : FamilyFiles(session::Kind::CompleteSystem, path))
                if (std::ranges::find(parts.files, file) == parts.files.end())
                    parts.files.push_back(std::move(file));
        break;
    }
    return parts;
}

namespace {

// The index text and what it names of the database at path; nothing once a read failure has
// been told.
std::optional<DatabaseParts> ReadParts(const crypto::DatabaseIndexAccess& index,
                                       const std::string& path, ui::Prompter& prompter,
                                       std::string& indexText) {
    try {
        indexText = crypto::ReadDatabaseIndex(index);
        return FindDatabaseParts(indexText, path);
    } catch (const platform::FileError& error) {
        prompter.error(error.what());
        return std::nullopt;
    }
}

} // namespace

DeleteResult DeleteDatabase(const std::string& path, DeleteRoute route,
                            const session::StoreContext& store, session::Settings& settings,
                            const std::function<void(const std::string&)>& removeRecent) {
    if (path.empty())
        return DeleteResult::NotDone;
    ui::Prompter& prompter = store.prompter;
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder)
        return DeleteResult::NotDone;
    const bool listView = route == DeleteRoute::ListView;
    const crypto::DatabaseIndexAccess index = store::IndexAccess(
        *backupFolder, store,
        listView ? crypto::kDatabaseWorkDecryptFile : crypto::kDeleteDecryptFile);
    std::string indexText;
    std::optional<DatabaseParts> found = ReadParts(index, path, prompter, indexText);
    if (!found)
        return DeleteResult::NotDone;
    DatabaseParts& parts = *found;
    if (parts.records.empty()) {
        prompter.error(path + " is not a valid database. A valid database can be selected from the "
                              "drop-down box.");
        return DeleteResult::NotDone;
    }
    // Its complete system could no longer be checked, and would leave its files behind.
    if (const std::optional<std::string> owner =
            store::CompleteSystemOfComponent(indexText, path)) {
        prompter.error(ComponentNotDeletedAloneText(path, *owner));
        return DeleteResult::NotDone;
    }

    const std::string question =
        listView ? std::string(kListViewDeleteQuestion)
                 : "Are you sure you would like to delete database: " + path + "  and its backups?";
    if (prompter.askYesNo(question, ui::Icon::Warning) != ui::Answer::Yes)
        return DeleteResult::NotDone;

    Failures failures;
    const bool recordsGone = RemoveParts(
        parts, indexText, index, *backupFolder, route, settings, prompter, failures,
        [&] {
            RewriteSchedule(path, store, failures);
            if (removeRecent)
                removeRecent(path);
        },
        OwnRegularFile, NotMade::LeftNamed);
    if (!recordsGone)
        return DeleteResult::NotDone;

    if (failures.any()) {
        prompter.error(NotDeletedCompletelyText(path, failures));
        return DeleteResult::Incomplete;
    }
    prompter.inform(listView ? path + ", its backup, and the backups of the files listed within it "
                                      "successfully deleted."
                             : path + ", and its backups successfully deleted.");
    return DeleteResult::Deleted;
}

bool CleanUpCreation(const std::string& path, session::Kind kind,
                     const session::StoreContext& store, session::Settings& settings,
                     const MadeFile& made) {
    const std::optional<std::string> backupFolder = store.backupFolder();
    if (!backupFolder)
        return false;
    const crypto::DatabaseIndexAccess index =
        store::IndexAccess(*backupFolder, store, crypto::kDeleteDecryptFile);
    std::string indexText;
    std::optional<DatabaseParts> found = ReadParts(index, path, store.prompter, indexText);
    if (!found)
        return false;
    DatabaseParts& parts = *found;
    // The files are made before the records that would name them (a component's record is
    // appended when it is finished): every file of the kind's family goes.
    for (std::string& file : FamilyFiles(kind, path))
        if (std::find(parts.files.begin(), parts.files.end(), file) == parts.files.end())
            parts.files.push_back(std::move(file));
    const std::string remaining =
        crypto::TransformDatabaseIndexText(indexText, [&parts](std::string_view line) {
            return IsRecordOfParts(parts, line) ? std::string() : std::string(line);
        });
    const std::vector<std::string> files =
        FilesAndCopies(parts, remaining, store::ReadBackupCopySettings(settings));
    const std::string recordPath = CreationRemovalRecordPath(*backupFolder);
    try {
        platform::AtomicReplaceContents(
            recordPath,
            RemovalRecordText(path, BackupStoreFiles(parts, *backupFolder),
                              [](const platform::FileFacts& found) { return found.isRegular(); }) +
                RemovalRecordLines(files, made));
    } catch (const platform::FileError& error) {
        store.prompter.error(path + " could not be deleted.\n" + ui::ReasonText(error.causeName()) +
                             "\n" + error.path());
        return false;
    }
    Failures failures;
    const bool recordsGone =
        RemoveParts(parts, indexText, index, *backupFolder, DeleteRoute::Dialog, settings,
                    store.prompter, failures, {}, made, NotMade::LeftUnnamed);
    platform::RemoveIfExists(recordPath);
    if (!recordsGone)
        return false;
    if (failures.any()) {
        store.prompter.error(NotDeletedCompletelyText(path, failures));
        return false;
    }
    return true;
}

} // namespace database
