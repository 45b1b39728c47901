/*
 * Prepares an encrypted file database, its index record and optional backup copies under one
 * directory, then runs the check engine over them with answers queued in advance. The constructor
 * makes the folders and points the settings at them, makeDatabase() fills them, and check() runs
 * the engine; the text helpers then decrypt the index and the database. makeDatabase() sets
 * backupNumber and fileCount, on which backupAccess() and check() rely, so it comes first. The
 * engine's progress window is a forwarding object, because what it showed has to be readable after
 * the engine has let go of it.
 */
#include "CheckFixture.h"

#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "database/FileContentsEntry.h"
#include "platform/SafeFile.h"

namespace checktest {

using namespace filecontents;

// The details are kept even when no answer is queued. Answers are used up in order: with one
// queued action, the first dialog returns it and the second falls back to its own preset.
ChangeAction ScriptedDialogs::showChangedFile(const ChangedFileDetails& d) {
    details.push_back(d);
    if (actions.empty())
        return d.preset;
    const ChangeAction action = actions.front();
    actions.pop_front();
    return action;
}

ChangedFileAction ScriptedDialogs::chooseRestoreAction(const RestoreChoice& c) {
    restoreChoices.push_back(c);
    if (fates.empty())
        return c.preset;
    const ChangedFileAction fate = fates.front();
    fates.pop_front();
    return fate;
}

CheckFixture::CheckFixture() {
    backupFolder = dir.file("Backup Files/");
    changedFolder = dir.file("Changed Files/");
    tree = dir.file("tree");
    database = dir.file("Databases/files.db");
    testsupport::MakeDirs(backupFolder);
    testsupport::MakeDirs(changedFolder);
    testsupport::MakeDirs(tree);
    testsupport::MakeDirs(dir.file("Databases"));
    app::WriteConfigValue(app::FolderValueName(app::Folder::BackupFiles), backupFolder, prompter);
    app::WriteConfigValue(app::FolderValueName(app::Folder::ChangedFiles), changedFolder, prompter);
    app::WriteConfigValue(app::FolderValueName(app::Folder::Install), dir.path() + "/", prompter);
    app::WriteNumberSetting(app::Setting::Config13, 2, prompter);
    app::WriteTextSetting(app::Setting::Config14, "", prompter);
    app::WriteSwitchSetting(app::Setting::Config17, true, prompter);
    app::WriteNumberSetting(app::Setting::Config15, 5000, prompter);
}

crypto::DatabaseIndexAccess CheckFixture::indexAccess() {
    return {crypto::InFolder(backupFolder, crypto::kDatabaseIndexName), key, crypto::IndexIv(),
            crypto::CallFor("CListview::DecryptFile", &prompter)};
}

// Names the store by the current backupNumber, so an access fetched before makeDatabase() does not
// point at the store created there.
crypto::BackupStoreAccess CheckFixture::backupAccess() {
    return {crypto::BackupStoreOf(backupFolder, backupNumber), key, &prompter};
}

// Lists the files, encrypts the list, creates the backup store and registers the database last.
// With letter 0 the database is registered but no file gets a backup copy.
void CheckFixture::makeDatabase(const std::vector<std::string>& files,
                                crypto::DigestAlgorithm algorithm, char letter) {
    std::string text;
    for (const std::string& file : files) {
        const crypto::FileDigest digest = crypto::DigestFile(file, algorithm);
        text += database::FormatEntryLine(
            database::MakeFileContentsEntry(file, digest.hex, digest.facts));
        text += "\r\n";
    }
    fileCount = files.size();
    // The IV is derived from the database's path, so databaseText() has to derive it from the same
    // path to read the text back.
    crypto::EncryptFromMemory(database, text, key, crypto::DatabaseIv(database));

    // The number has to be stored before the backupAccess() calls below, which build the store's
    // paths from it.
    backupNumber = crypto::CreateBackupStore(backupFolder, 1);
    crypto::EncryptFromMemory(backupAccess().store.indexPath, "", key, backupAccess().store.iv);
    if (letter != 0) {
        for (const std::string& file : files)
            crypto::AppendBackupCopy(backupAccess(), file, letter);
    }
    // The seal is computed from the encrypted file on disk, so the record can be appended only
    // once the database is written in its final form.
    crypto::AppendDatabaseIndexRecord(
        indexAccess(), crypto::FormatDatabaseIndexRecord(
                           database, crypto::DigestDigit(algorithm), std::to_string(backupNumber),
                           platform::FileTimeNow(), crypto::SealOfFile(database)));
    prompter.clear(); // the new index's own "does not exist" message
}

namespace {

// Hands the engine a window it may destroy while the fixture keeps what it recorded.
class ForwardingProgress : public ui::Progress {
public:
    // Holds only a reference: the target has to outlive this object, and destroying this object
    // leaves the target as it was.
    explicit ForwardingProgress(ui::Progress& to) : to_(to) {}
    void setText(int id, const std::string& text) override { to_.setText(id, text); }
    void setFileIcon(const std::string& path) override { to_.setFileIcon(path); }
    void setStatusIcon(StatusIcon icon) override { to_.setStatusIcon(icon); }
    void setRange(int64_t lower, int64_t upper) override { to_.setRange(lower, upper); }
    void setStep(int64_t step) override { to_.setStep(step); }
    void setPosition(int64_t position) override { to_.setPosition(position); }
    void offsetPosition(int64_t delta) override { to_.offsetPosition(delta); }
    void stepIt() override { to_.stepIt(); }
    void setSecondaryPosition(int64_t position) override { to_.setSecondaryPosition(position); }
    void offsetSecondaryPosition(int64_t delta) override { to_.offsetSecondaryPosition(delta); }
    void pump() override { to_.pump(); }
    bool checkCancel() override { return to_.checkCancel(); }
    bool checkProceed() override { return to_.checkProceed(); }
    void enableOk(bool enabled) override { to_.enableOk(enabled); }
    void enableProceed(bool enabled) override { to_.enableProceed(enabled); }
    bool waitForAnswer() override { return to_.waitForAnswer(); }
    void finish() override { to_.finish(); }

private:
    ui::Progress& to_;
};

} // namespace

CheckResult CheckFixture::check(int64_t listed) {
    CheckEnvironment env{key,    crypto::IndexIv(), prompter, dialogs, sound, {}, {},
                         status, nullptr,           {}};
    // This function owns the recording for the whole run. Each window the engine opens forwards to
    // it, so windows opened one after another add to the same history.
    auto recording = std::make_unique<testsupport::RecordingProgress>();
    window = recording.get();
    // onWindow is looked up at each pump, which lets a test act on the window while the engine is
    // still running.
    window->onPump = [this] {
        if (onWindow)
            onWindow(*window);
    };
    env.openProgress = [this](const std::string&) {
        return std::unique_ptr<ui::Progress>(std::make_unique<ForwardingProgress>(*window));
    };
    env.fileTypeText = [](const std::string&) { return std::string("Plain Text Document"); };
    env.link = link;
    CheckEngine engine(env);
    windowFiles.clear();
    // A negative listed stands for the number of files given to makeDatabase(): after three files,
    // -1 passes 3 to the engine, while 0 is passed on as 0.
    const CheckResult result =
        engine.run(database, listed < 0 ? static_cast<int64_t>(fileCount) : listed);
    if (window) {
        const auto& history = window->textHistory();
        if (auto it = history.find(ui::progress_ids::kCheckFile); it != history.end())
            windowFiles = it->second;
    }
    // The recording dies when this function returns, so its history is copied out above and the
    // pointer is dropped before it can dangle.
    window = nullptr;
    return result;
}

std::string CheckFixture::indexText() {
    return crypto::ReadDatabaseIndex(indexAccess());
}

std::string CheckFixture::databaseText() {
    return crypto::DecryptToMemory(database, key, crypto::DatabaseIv(database),
                                   crypto::CallFor("CListview::DecryptFile", &prompter))
        .text;
}

std::vector<std::string> CheckFixture::checkedFiles() const {
    return windowFiles;
}

RestoreEnvironment CheckFixture::restoreEnvironment() {
    return RestoreEnvironment{key, crypto::IndexIv(), prompter, status, nullptr, link, {}};
}

} // namespace checktest
