#include "crypto/PasswordChange.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace crypto {

namespace {

constexpr std::string_view kJournalName = "Password Change Journal";
constexpr std::string_view kJournalPrepare = "prepare";
constexpr std::string_view kJournalCommit = "commit";
constexpr std::string_view kSavedReportLetters = "RDFPS";

bool Exists(const std::string& path) {
    return platform::TryStat(path).has_value();
}

bool LooksLikeText(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<uint8_t>(c);
        return byte < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
}

std::string JournalText(std::string_view state, const std::vector<std::string>& targets) {
    std::string text(state);
    text.push_back('\n');
    for (const std::string& target : targets) {
        text += platform::EscapeRecordText(target);
        text.push_back('\n');
    }
    return text;
}

void SyncFoldersOf(const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const std::string& path : paths)
        folders.emplace(platform::DirName(path));
    for (const std::string& folder : folders)
        platform::SyncDirectoryOf(folder + "/x");
}

// Puts every re-keyed copy in place of its original; the paths that could not be renamed.
std::vector<std::string> RenameIntoPlace(const std::vector<std::string>& targets) {
    std::vector<std::string> failed;
    for (const std::string& target : targets) {
        const std::string copy = RekeyedCopyName(target);
        if (!Exists(copy))
            continue; // put in place before an interruption
        if (std::rename(copy.c_str(), target.c_str()) != 0)
            failed.push_back(target);
    }
    SyncFoldersOf(targets);
    return failed;
}

class PasswordChangeRun {
public:
    PasswordChangeRun(const FileKey& oldKey, const FileKey& newKey,
                      const PasswordChangeSetup& setup, const PasswordChangeUi& ui)
        : oldKey_(oldKey), newKey_(newKey), setup_(setup), ui_(ui),
          journalPath_(PasswordChangeJournalPath(setup.paths)) {}

    PasswordChangeResult run() {
        try {
            prepare();
        } catch (...) {
            rollBack();
            endProgress();
            throw;
        }
        commit();
        endProgress();
        finalMessage();
        return result_;
    }

private:
    struct Item {
        std::string path;
        std::function<bool(const std::string& copyPath)> write; // false: the file was not there
        bool required = true;
        int progressSteps = 0;
    };

    // ---- The plan: every stored file, with how its re-keyed copy is written ----------------

    void addFile(const std::string& path, const Iv& iv, bool required, int steps = 0) {
        if (!planned_.insert(path).second)
            return;
        items_.push_back({path,
                          [this, path, iv](const std::string& copy) {
                              return RekeyFileTo(path, copy, oldKey_, newKey_, iv);
                          },
                          required, steps});
    }

    void addIfExists(const std::string& path, const Iv& iv) {
        if (Exists(path))
            addFile(path, iv, false);
    }

    void addText(const std::string& path, std::string text, const Iv& iv, int steps) {
        if (!planned_.insert(path).second)
            return;
        items_.push_back({path,
                          [this, text = std::move(text), iv](const std::string& copy) {
                              EncryptFromMemory(copy, text, newKey_, iv);
                              return true;
                          },
                          true, steps});
    }

    // A companion of a directory-structure database: path + suffix, or the path without its last
    // character + suffix (the directory component of a complete system).
    std::string companion(const std::string& databasePath, std::string_view suffix) const {
        const std::string direct = databasePath + std::string(suffix);
        if (suffix == "d" || Exists(direct) || databasePath.empty())
            return direct;
        const std::string fallback =
            databasePath.substr(0, databasePath.size() - 1) + std::string(suffix);
        return Exists(fallback) ? fallback : direct;
    }

    std::optional<std::string> backupCopyName(const std::string& path) const {
        return setup_.backupCopyName ? setup_.backupCopyName(path) : std::nullopt;
    }

    void planDirectoryStructure(const std::string& databasePath) {
        const std::string companions[] = {companion(databasePath, "d"),
                                          companion(databasePath, "Bn"),
                                          companion(databasePath, "a")};
        for (const std::string& path : companions)
            addFile(path, IndexIv(), true);
        const std::optional<std::string> databaseCopy = backupCopyName(databasePath);
        for (const std::string_view suffix : {"d", "Bn", "a"})
            if (databaseCopy)
                addIfExists(*databaseCopy + std::string(suffix), IndexIv());
        for (const std::string& path : companions) {
            if (const auto copy = backupCopyName(path))
                addIfExists(*copy, IndexIv());
            if (!setup_.backupCharacter.empty())
                addIfExists(path + setup_.backupCharacter, IndexIv());
        }
    }

    void planBackupStore(int64_t number) {
        const BackupStore store = BackupStoreOf(setup_.paths.backupFolder, number);
        const DecryptedText index = DecryptToMemory(store.indexPath, oldKey_, store.iv, silent());
        if (index.missing) {
            result_.skipped.push_back(store.indexPath);
            return;
        }
        const std::vector<BackupIndexEntry> entries = ParseBackupIndex(index.text);
        if (HasEncryptedCopies(entries) && planned_.insert(store.filePath).second)
            items_.push_back({store.filePath,
                              [this, store, entries](const std::string& copy) {
                                  if (!Exists(store.filePath))
                                      return false;
                                  RekeyBackupFile(store, entries, oldKey_, newKey_, copy);
                                  return true;
                              },
                              true, 0});
        addText(store.indexPath, index.text, store.iv, 0);
    }

    void planDatabase(const DatabaseIndexRecord& record) {
        addFile(record.path, DatabaseIv(record.path), true, 3);
        databases_.push_back(record.path);
        if (record.kind.starts_with('D'))
            planDirectoryStructure(record.path);
        if (const auto copy = backupCopyName(record.path))
            addIfExists(*copy, DatabaseIv(record.path));
        if (const auto number = record.backupNumber())
            planBackupStore(*number);
    }

    void plan() {
        const std::string indexPath = DatabaseIndexPath(setup_.paths);
        const DecryptedText index = DecryptToMemory(indexPath, oldKey_, IndexIv(), silent());
        indexText_ = index.text;
        int64_t records = 0;
        for (const std::string_view line : platform::SplitLines(indexText_)) {
            if (line.empty() || line.front() == ' ')
                continue;
            ++records;
            if (const auto record = ParseDatabaseIndexRecord(line))
                planDatabase(*record);
        }
        beginProgress(3 * records + 3);
        addFile(CheckingSchedulePath(setup_.paths), ScheduleIv(), true, 1);
        addFile(CheckingLogPath(setup_.paths), LogIv(), true, 1);
        addIfExists(SessionLogPath(setup_.paths), LogIv());
        addIfExists(ProgramPermissionsPath(setup_.paths), LogIv());
        if (index.missing)
            result_.skipped.push_back(indexPath);
        else
            planned_.insert(indexPath); // written last, with the new seals
    }

    // ---- Writing the re-keyed copies -------------------------------------------------------

    void prepare() {
        plan();
        std::vector<std::string> targets;
        for (const Item& item : items_)
            targets.push_back(item.path);
        const std::string indexPath = DatabaseIndexPath(setup_.paths);
        const bool hasIndex = planned_.count(indexPath) > 0;
        if (hasIndex)
            targets.push_back(indexPath);
        writeJournal(kJournalPrepare, targets);

        for (const Item& item : items_) {
            pump();
            if (ui_.beforeRekey)
                ui_.beforeRekey(item.path);
            if (item.write(RekeyedCopyName(item.path)))
                markWritten(item.path);
            else if (item.required)
                result_.skipped.push_back(item.path);
            for (int i = 0; i < item.progressSteps; ++i)
                step();
        }
        if (hasIndex) {
            if (ui_.beforeRekey)
                ui_.beforeRekey(indexPath);
            EncryptFromMemory(RekeyedCopyName(indexPath), resealedIndex(), newKey_, IndexIv());
            markWritten(indexPath);
            step();
        }
        rekeyReports(targets);
    }

    std::string resealedIndex() const {
        std::unordered_map<std::string, std::string> seals;
        for (const std::string& path : databases_)
            if (writtenSet_.count(path) > 0)
                seals.emplace(path, SealOfFile(RekeyedCopyName(path)));
        return TransformDatabaseIndexText(indexText_, [&](std::string_view line) {
            const auto record = ParseDatabaseIndexRecord(line);
            if (!record || !LineIsRecordOf(line, record->path))
                return std::string(line);
            const auto seal = seals.find(record->path);
            return seal == seals.end() ? std::string(line) : ResealedRecordLine(line, seal->second);
        });
    }

    bool isReport(const std::string& path, char letter) const {
        const DecryptedText text = DecryptToMemory(path, oldKey_, IndexIv(), silent());
        if (text.missing || kSavedReportLetters.find(letter) == std::string_view::npos)
            return false;
        return ui_.isReportOfKind ? ui_.isReportOfKind(letter, text.text)
                                  : LooksLikeText(text.text);
    }

    void rekeyReports(std::vector<std::string>& targets) {
        if (!ui_.prompter || !ui_.pickReportFile)
            return;
        while (ui_.prompter->askYesNo(std::string(kReportQuestion)) == ui::Answer::Yes) {
            const std::optional<std::string> picked = ui_.pickReportFile();
            if (!picked)
                continue;
            const std::string& path = *picked;
            const char letter = path.empty() ? '\0' : path.back();
            if (planned_.count(path) > 0 || !isReport(path, letter)) {
                ui_.prompter->error(path + " is not a Darirudizi report encrypted with the current "
                                           "password, so it was not re-encrypted.");
                continue;
            }
            planned_.insert(path);
            targets.push_back(path);
            writeJournal(kJournalPrepare, targets);
            RekeyFileTo(path, RekeyedCopyName(path), oldKey_, newKey_, IndexIv());
            markWritten(path);
        }
    }

    // ---- Putting them in place --------------------------------------------------------------

    void commit() {
        writeJournal(kJournalCommit, written_);
        const std::vector<std::string> failed = RenameIntoPlace(written_);
        result_.applied = true;
        if (!failed.empty()) {
            result_.pendingAtNextStart = true;
            return;
        }
        platform::RemoveIfExists(journalPath_);
        platform::SyncDirectoryOf(journalPath_);
    }

    void rollBack() noexcept {
        for (const Item& item : items_)
            platform::RemoveIfExists(RekeyedCopyName(item.path));
        for (const std::string& path : written_)
            platform::RemoveIfExists(RekeyedCopyName(path));
        platform::RemoveIfExists(journalPath_);
    }

    void markWritten(const std::string& path) {
        written_.push_back(path);
        writtenSet_.insert(path);
    }

    void writeJournal(std::string_view state, const std::vector<std::string>& targets) {
        platform::AtomicReplaceContents(journalPath_, JournalText(state, targets));
    }

    void finalMessage() {
        if (!ui_.prompter)
            return;
        std::string text(kPasswordChangeDone);
        if (!result_.skipped.empty()) {
            text += "\n\nThese files did not exist and were left out:";
            for (const std::string& path : result_.skipped)
                text += "\n" + path;
        }
        if (result_.pendingAtNextStart)
            text += "\n\nSome files are still in use; Darirudizi will put their re-encrypted "
                    "versions in place when it next starts.";
        ui_.prompter->inform(text);
    }

    static StoreCall silent() { return StoreCall{MissingInput::Silent, {}, nullptr, nullptr}; }

    void beginProgress(int64_t count) const {
        if (ui_.beginProgress)
            ui_.beginProgress(std::string(kPasswordChangeProgressText), count);
    }
    void step() const {
        if (ui_.stepProgress)
            ui_.stepProgress();
    }
    void pump() const {
        if (ui_.pump)
            ui_.pump();
    }
    void endProgress() const {
        if (ui_.endProgress)
            ui_.endProgress();
    }

    const FileKey& oldKey_;
    const FileKey& newKey_;
    const PasswordChangeSetup& setup_;
    const PasswordChangeUi& ui_;
    const std::string journalPath_;
    std::string indexText_;
    std::vector<Item> items_;
    std::unordered_set<std::string> planned_;
    std::vector<std::string> databases_;
    std::vector<std::string> written_;
    std::unordered_set<std::string> writtenSet_;
    PasswordChangeResult result_;
};

} // namespace

PasswordChangeResult ApplyPasswordChange(const FileKey& oldKey, const FileKey& newKey,
                                         const PasswordChangeSetup& setup,
                                         const PasswordChangeUi& ui) {
    return PasswordChangeRun(oldKey, newKey, setup, ui).run();
}

std::string PasswordChangeJournalPath(const InstallationPaths& paths) {
    return InFolder(paths.backupFolder, kJournalName);
}

PendingPasswordChange CompletePendingPasswordChange(const InstallationPaths& paths) {
    const std::string journalPath = PasswordChangeJournalPath(paths);
    if (!Exists(journalPath))
        return PendingPasswordChange::None;
    const std::string text = platform::ReadWholeFile(journalPath);
    const std::vector<std::string_view> lines = platform::SplitLines(text);
    std::vector<std::string> targets;
    for (size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].empty())
            targets.push_back(platform::UnescapeRecordText(lines[i]));
    const bool committed = !lines.empty() && lines[0] == kJournalCommit;
    if (committed) {
        if (!RenameIntoPlace(targets).empty())
            platform::ThrowFileCause(platform::kCauseSharingViolation, journalPath);
    } else {
        for (const std::string& target : targets)
            platform::RemoveIfExists(RekeyedCopyName(target));
    }
    platform::RemoveIfExists(journalPath);
    platform::SyncDirectoryOf(journalPath);
    return committed ? PendingPasswordChange::Completed : PendingPasswordChange::RolledBack;
}

} // namespace crypto
