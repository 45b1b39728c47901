#include "crypto/PasswordChange.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/KeyedSeal.h"
#include "crypto/PasswordProof.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace crypto {

namespace {

bool Exists(const std::string& path) {
    return platform::TryStat(path).has_value();
}

} // namespace

std::string CompanionPath(const std::string& databasePath, const CompanionFiles& files,
                          const std::string& suffix) {
    const std::string direct = databasePath + suffix;
    const bool besideOwner =
        std::ranges::find(files.besideOwner, suffix) != files.besideOwner.end();
    if (!besideOwner || Exists(direct) || databasePath.empty())
        return direct;
    const std::string fallback = databasePath.substr(0, databasePath.size() - 1) + suffix;
    return Exists(fallback) ? fallback : direct;
}

namespace {

class PasswordChangeRun {
public:
    PasswordChangeRun(const FileKey& oldKey, const FileKey& newKey,
                      const PasswordChangeSetup& setup, const PasswordChangeUi& ui)
        : oldKey_(oldKey), newKey_(newKey), setup_(setup), ui_(ui),
          commit_(setup.paths.backupFolder, CommitKind::PasswordChange) {}

    PasswordChangeResult run() {
        // Every stored file is read for its re-keying: first as a commit still pending leaves it.
        // One that can't be finished stops the change before anything is written.
        CompletePendingCommit(setup_.paths.backupFolder);
        try {
            prepare();
        } catch (...) {
            commit_.rollBack();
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

    std::optional<std::string> backupCopyName(const std::string& path) const {
        return setup_.backupCopyName ? setup_.backupCopyName(path) : std::nullopt;
    }

    // The seal that ties a database's lists to its commit follows the key: it is sealed anew
    // under the new one from the re-keyed files, with its copy. A list's seal is renewed only
    // where the old seal proves the list, so that no list put back from an earlier commit passes
    // under the new password; a seal that does not hold now is left as it is, and holds under
    // neither key.
    void planCompanionSeal(const DatabaseIndexRecord& record, const std::vector<std::string>& lists,
                           const std::string& sealPath) {
        const std::optional<SealFile> old = ReadSealFile(sealPath);
        if (!old)
            return;
        const std::optional<std::vector<std::string>> seals =
            SealedListSeals(*old, oldKey_, record.seal, lists.size());
        if (!seals)
            return;
        std::vector<bool> proved;
        for (size_t i = 0; i < lists.size(); ++i)
            proved.push_back(Exists(lists[i]) && SealOfFile(lists[i]) == (*seals)[i]);
        const auto write = [this, database = record.path, lists, seals = *seals,
                            proved](const std::string& prepared) {
            if (writtenSet_.count(database) == 0)
                return false; // no database to tie them to: the seal holds for nothing
            std::vector<std::string> renewed = seals;
            for (size_t i = 0; i < lists.size(); ++i)
                if (proved[i] && writtenSet_.count(lists[i]) > 0)
                    renewed[i] = SealOfFile(PreparedCommit::preparedPath(lists[i]));
            WriteSealFile(prepared, CompanionSealFile(
                                        newKey_, SealOfFile(PreparedCommit::preparedPath(database)),
                                        renewed));
            return true;
        };
        std::vector<std::string> targets{sealPath};
        if (const auto copy = backupCopyName(sealPath); copy && Exists(*copy))
            targets.push_back(*copy);
        for (const std::string& target : targets)
            if (planned_.insert(target).second)
                items_.push_back({target, write, false, 0});
    }

    void planCompanions(const DatabaseIndexRecord& record, const CompanionFiles& files) {
        const std::string& databasePath = record.path;
        std::vector<std::string> companions;
        for (const std::string& suffix : files.suffixes)
            companions.push_back(CompanionPath(databasePath, files, suffix));
        for (const std::string& path : companions)
            addFile(path, IndexIv(), true);
        const std::optional<std::string> databaseCopy = backupCopyName(databasePath);
        for (const std::string& suffix : files.suffixes)
            if (databaseCopy)
                addIfExists(*databaseCopy + suffix, IndexIv());
        for (const std::string& path : companions) {
            if (const auto copy = backupCopyName(path))
                addIfExists(*copy, IndexIv());
            if (!setup_.backupCharacter.empty())
                addIfExists(path + setup_.backupCharacter, IndexIv());
        }
        if (!files.sealSuffix.empty())
            planCompanionSeal(record, companions, databasePath + files.sealSuffix);
    }

    void planBackupStore(int64_t number, const std::string& databasePath) {
        const BackupStore store = BackupStoreOf(setup_.paths.backupFolder, number);
        const DecryptedText index = DecryptToMemory(store.indexPath, oldKey_, store.iv, silent());
        if (index.missing) {
            result_.skipped.push_back(store.indexPath);
            return;
        }
        addText(store.indexPath, index.text, store.iv, 0);
        if (!Exists(store.filePath)) {
            // Its seal goes when the store is next opened (EnsureBackupStore).
            if (HasEncryptedCopies(WholeBackupIndex(store, index.text, std::nullopt)))
                result_.skipped.push_back(store.filePath);
            return;
        }
        // Re-keyed by the lengths of an index that does not read whole, or that its seal does not
        // prove, the copies would be cut at the wrong bytes: the change stops here, with nothing
        // written, and the file at fault named.
        const platform::OpenedFile file = platform::OpenRegularForRead(store.filePath);
        const std::vector<BackupIndexEntry> entries =
            WholeBackupIndex(store, index.text, std::nullopt);
        const bool appendUnderWay =
            ProveBackupEntries(store, oldKey_, index.text, entries, file.fd.get());
        // The store is sealed under the new key, tied to the re-keyed database: over the re-keyed
        // file, or the file as it stands when it holds nothing to re-key. Its items follow the
        // database's, so the database's new version is written when the seal is made.
        const bool rekeyed = HasEncryptedCopies(entries);
        if (rekeyed && planned_.insert(store.filePath).second)
            items_.push_back({store.filePath,
                              [this, store, entries](const std::string& copy) {
                                  RekeyBackupFile(store, entries, oldKey_, newKey_, copy);
                                  return true;
                              },
                              true, 0});
        if (planned_.insert(store.sealPath).second)
            items_.push_back(
                {store.sealPath,
                 [this, store, databasePath, rekeyed, appendUnderWay, text = index.text,
                  length = StoredLengthOf(entries)](const std::string& copy) {
                     const platform::OpenedFile sealed = platform::OpenRegularForRead(
                         rekeyed ? PreparedCommit::preparedPath(store.filePath) : store.filePath);
                     WriteSealFile(copy, BackupStoreSeal(
                                             store, newKey_, text, length, sealed.fd.get(),
                                             SealOfFile(PreparedCommit::preparedPath(databasePath)),
                                             // a file re-keyed holds the copies and nothing behind
                                             appendUnderWay && !rekeyed));
                     return true;
                 },
                 true, 0});
    }

    void planDatabase(const DatabaseIndexRecord& record) {
        addFile(record.path, DatabaseIv(record.path), true, 3);
        databases_.push_back(record.path);
        for (const CompanionFiles& files : setup_.companions)
            if (!files.indexLetter.empty() && record.kind.starts_with(files.indexLetter))
                planCompanions(record, files);
        if (const auto copy = backupCopyName(record.path))
            addIfExists(*copy, DatabaseIv(record.path));
        if (const auto number = record.backupNumber())
            planBackupStore(*number, record.path);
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
        // Made only once a schedule is set or a scheduled check logs: an installation without
        // them has lost nothing.
        addFile(CheckingSchedulePath(setup_.paths), ScheduleIv(), false, 1);
        addFile(CheckingLogPath(setup_.paths), LogIv(), false, 1);
        addIfExists(SessionLogPath(setup_.paths), LogIv());
        addIfExists(ProgramPermissionsPath(setup_.paths), LogIv());
        // The proof of the key in force follows the key in the same commit, so that the old
        // password is refused from the moment the new one is in force.
        items_.push_back({PasswordProofPath(indexPath),
                          [this](const std::string& copy) {
                              StorePasswordProof(copy, newKey_);
                              return true;
                          },
                          true, 0});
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
        const std::string indexCopy = DatabaseIndexCopyPath(indexPath);
        if (hasIndex) {
            targets.push_back(indexPath);
            targets.push_back(indexCopy);
        }
        commit_.plan(targets);

        for (const Item& item : items_) {
            pump();
            if (ui_.beforeRekey)
                ui_.beforeRekey(item.path);
            if (item.write(PreparedCommit::preparedPath(item.path)))
                markWritten(item.path);
            else if (item.required)
                result_.skipped.push_back(item.path);
            for (int i = 0; i < item.progressSteps; ++i)
                step();
        }
        if (hasIndex) {
            if (ui_.beforeRekey)
                ui_.beforeRekey(indexPath);
            const std::string resealed = resealedIndex();
            EncryptFromMemory(PreparedCommit::preparedPath(indexPath), resealed, newKey_,
                              IndexIv());
            markWritten(indexPath);
            // The last good copy goes under the new password with the index: as a copy of it, or
            // beside an index that is damaged, as itself with the same seals.
            const CopyAfterChange copy = DatabaseIndexCopyAfter(
                {indexPath, oldKey_, IndexIv(), silent()}, indexText_, resealed,
                [this](std::string_view text) { return resealedIndex(text); });
            const std::string preparedCopy = PreparedCommit::preparedPath(indexCopy);
            if (copy.followsIndex)
                platform::CopyFileAtomically(PreparedCommit::preparedPath(indexPath), preparedCopy);
            else if (copy.text)
                EncryptFromMemory(preparedCopy, *copy.text, newKey_, IndexIv());
            if (copy.followsIndex || copy.text ||
                RekeyFileTo(indexCopy, preparedCopy, oldKey_, newKey_, IndexIv()))
                markWritten(indexCopy);
            step();
        }
        rekeyReports();
    }

    std::string resealedIndex() const { return resealedIndex(indexText_); }
    std::string resealedIndex(std::string_view indexText) const {
        std::unordered_map<std::string, std::string> seals;
        for (const std::string& path : databases_)
            if (writtenSet_.count(path) > 0)
                seals.emplace(path, SealOfFile(PreparedCommit::preparedPath(path)));
        return TransformDatabaseIndexText(indexText, [&](std::string_view line) {
            const auto record = ParseDatabaseIndexRecord(line);
            if (!record || !LineIsRecordOf(line, record->path))
                return std::string(line);
            const auto seal = seals.find(record->path);
            return seal == seals.end() ? std::string(line) : ResealedRecordLine(line, seal->second);
        });
    }

    bool isReport(const std::string& path, char letter) const {
        const DecryptedText text = DecryptToMemory(path, oldKey_, IndexIv(), silent());
        if (text.missing || setup_.savedReportLetters.find(letter) == std::string::npos)
            return false;
        return ui_.isReportOfKind ? ui_.isReportOfKind(letter, text.text)
                                  : LooksLikeReportText(text.text);
    }

    void rekeyReports() {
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
            commit_.plan({path});
            RekeyFileTo(path, PreparedCommit::preparedPath(path), oldKey_, newKey_, IndexIv());
            markWritten(path);
        }
    }

    // ---- Putting them in place --------------------------------------------------------------

    void commit() {
        result_.pendingAtNextStart = commit_.commit() == CommitState::PendingAtNextStart;
        result_.applied = true;
    }

    void markWritten(const std::string& path) {
        commit_.prepared(path);
        writtenSet_.insert(path);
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
    PreparedCommit commit_;
    std::string indexText_;
    std::vector<Item> items_;
    std::unordered_set<std::string> planned_;
    std::vector<std::string> databases_;
    std::unordered_set<std::string> writtenSet_;
    PasswordChangeResult result_;
};

} // namespace

bool LooksLikeReportText(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<uint8_t>(c);
        return byte < 0x20 && c != '\t' && c != '\r' && c != '\n';
    });
}

PasswordChangeResult ApplyPasswordChange(const FileKey& oldKey, const FileKey& newKey,
                                         const PasswordChangeSetup& setup,
                                         const PasswordChangeUi& ui) {
    return PasswordChangeRun(oldKey, newKey, setup, ui).run();
}

} // namespace crypto
