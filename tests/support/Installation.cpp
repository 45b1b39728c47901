/*
 * Lays out an installation in a temporary folder and fills it through the program's own storage
 * code, so that tests start from files in the program's formats. The constructor makes the folders
 * and settings before the index and schedule that are stored in them. makeDatabase writes a
 * database, then its index record, which carries a seal taken from the stored file; writing the
 * database again leaves that seal behind until recordDatabaseSeal renews it. The text helpers
 * decrypt what is stored, while Tamper and spoilIndexRecord change stored bytes without going
 * through that code.
 */
#include "support/Installation.h"

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"
#include "store/DatabaseAccess.h"
#include "store/OpenForWork.h"
#include "support/BackupCopies.h"
#include "support/FixtureTree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace testsupport {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string_view line : platform::SplitLines(text))
        lines.emplace_back(line);
    return lines;
}

// Members are built in the order of their declaration, so root, the paths made from it, the
// prompter and the key are ready when index_ takes them. Moving index_ above them in the class
// would hand it unbuilt members.
Installation::Installation()
    : root(dir_.path()), index_{indexPath, key, crypto::IndexIv(),
                                crypto::CallFor(crypto::kDatabaseWorkDecryptFile, &prompter)} {
    for (const std::string_view folder : session::kProgramSubfolders)
        MakeDirs(installFolder + std::string(folder));
    MakeDirs(tree);
    // The frame gets the same key and vectors as the helpers here, so what an operation stores
    // through store() can be read back by indexText and scheduleText, and the other way round.
    frame.m_fileKey = key;
    frame.m_indexIv = crypto::IndexIv();
    frame.m_scheduleIv = crypto::ScheduleIv();
    const std::pair<session::Folder, std::string> folders[] = {
        {session::Folder::Install, installFolder},
        {session::Folder::BackupFiles, backupFolder},
        {session::Folder::CheckingSchedule, scheduleFolder},
        {session::Folder::ChangedFiles, changedFolder}};
    for (const auto& [folder, path] : folders)
        setConfig(std::string(session::FolderValueName(folder)), path);
    for (const session::SettingRule& rule : session::AllSettings())
        setConfig(std::string(rule.name), std::string(rule.firstValue));
    // Five numbers already given out, so a test tells the next number from a count.
    setConfig(std::string(session::kBackupNumberValue), "5");
    writeIndex("");
    writeSchedule("");
}

void Installation::setConfig(const std::string& name, const std::string& text) {
    // A failed assertion leaves only this helper: the failure is recorded and the caller goes on.
    ASSERT_TRUE(session::WriteConfigValueQuietly(name, text)) << name;
}

void Installation::setConfig(session::Setting setting, const std::string& text) {
    ASSERT_TRUE(StoreSettingText(setting, text)) << session::RuleOf(setting).name;
}

bool StoreSettingText(session::Setting setting, std::string_view text) {
    return session::WriteConfigValueQuietly(session::RuleOf(setting).name, text);
}

std::string Installation::config(const std::string& name) {
    return session::ReadConfigValue(name, prompter);
}

std::string Installation::indexText() {
    return crypto::DecryptToMemory(indexPath, key, crypto::IndexIv(), crypto::StoreCall{}).text;
}

void Installation::writeIndex(const std::string& text) {
    crypto::EncryptFromMemory(indexPath, text, key, crypto::IndexIv());
}

void Installation::appendIndexLine(const std::string& line) {
    crypto::AppendDatabaseIndexRecord(indexAccess(), line);
}

std::string Installation::Record(const std::string& field1, const std::string& kind) {
    return platform::JoinFieldsTerminated(
               {field1, kind, "30000000", "-1000", "d41d8cd98f00b204e9800998ecf8427e"}) +
           "\r\n";
}

std::string Installation::scheduleText() {
    return crypto::DecryptToMemory(schedulePath, key, crypto::ScheduleIv(), crypto::StoreCall{})
        .text;
}

void Installation::writeSchedule(const std::string& text) {
    crypto::EncryptFromMemory(schedulePath, text, key, crypto::ScheduleIv());
}

// The steps depend on each other: the database must be stored before its seal can be taken, and
// the record must be in the index before the database copy is made through it. Numbers come from
// nextBackupNumber_, which starts at 1, not from the setting the constructor puts at 5.
int64_t Installation::makeDatabase(session::Kind kind, const std::string& path,
                                   const DatabaseContents& contents) {
    if (kind != session::Kind::FileContents) {
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and 0 returned.
        ADD_FAILURE() << "no fixture databases of the kind " << session::KindRow(kind).name
                      << " yet";
        return 0;
    }
    std::string text;
    for (const filecontents::FileContentsEntry& entry : contents.entries)
        text += filecontents::FormatEntryLine(entry) + std::string(filecontents::kEntryLineEnd);
    for (const std::string& file : contents.files) {
        // The digest and the file facts come from the same call, and describe the file as it is
        // now; a test that wants a difference changes the file afterwards.
        const crypto::FileDigest digest = crypto::DigestFile(file, contents.algorithm);
        text += filecontents::FormatEntryLine(
                    filecontents::MakeFileContentsEntry(file, digest.hex, digest.facts)) +
                std::string(filecontents::kEntryLineEnd);
    }
    writeDatabase(path, text);

    int64_t number = nextBackupNumber_;
    // The store may answer with its own number, so the counter follows what comes back: if a store
    // asked for from 2 returns 2, the next database gets 3.
    if (contents.backupStore)
        number = crypto::CreateBackupStore(backupFolder, nextBackupNumber_, key,
                                           crypto::SealOfFile(path));
    nextBackupNumber_ = number + 1;
    // The file has not changed since the store was made, so the record and the store carry the
    // same seal.
    appendIndexLine(crypto::FormatDatabaseIndexRecord(
        path, crypto::DigestDigit(contents.algorithm), std::to_string(number),
        platform::FileTimeNow(), crypto::SealOfFile(path)));
    if (contents.backupStore) {
        const crypto::BackupStoreAccess store = backupAccess(number);
        // The store's own index is written empty first, then each copy is added to the store.
        crypto::EncryptFromMemory(store.store.indexPath, "", key, store.store.iv);
        if (contents.copyLetter != 0)
            for (const std::string& file : contents.files)
                testsupport::StoreBackupCopy(store, file, contents.copyLetter);
    }
    if (contents.databaseCopy)
        store::MakeBackupCopy(indexAccess(), path, Copies());
    return number;
}

// The new seal goes into the record first, then the record is read back for its backup number.
void Installation::recordDatabaseSeal(const std::string& path) {
    crypto::UpdateDatabaseIndexDigest(indexAccess(), path);
    const std::optional<crypto::DatabaseIndexRecord> record =
        crypto::FindDatabaseIndexRecord(indexAccess(), path);
    const std::optional<int64_t> number = record ? record->backupNumber() : std::nullopt;
    // A database made without a store carries a number too, so only the backup file on disk tells
    // whether there is a store to seal.
    if (number && platform::TryStat(crypto::BackupFilePath(backupFolder, *number)))
        testsupport::SealStoreWithItsDatabase(backupAccess(*number));
}

crypto::BackupStoreAccess Installation::backupAccess(int64_t number) {
    return {crypto::BackupStoreOf(backupFolder, number), key, &prompter};
}

std::string Installation::databaseText(const std::string& path, const std::string& vectorOf) const {
    // The vector is made from a path, so a copy read under its own path would not decrypt to the
    // database's text.
    const std::string& own = vectorOf.empty() ? path : vectorOf;
    return crypto::DecryptToMemory(path, key, crypto::DatabaseIv(own), crypto::StoreCall{}).text;
}

std::optional<store::StoredDatabase> Installation::openSealed(const std::string& path) {
    std::optional<store::OpenedDatabase> opened = store::OpenForWork(
        store(), path, store::OpenNeeds{.copy = store::OpenNeeds::Copy::Change}, {});
    if (!opened)
        return std::nullopt;
    return std::move(opened->stored);
}

bool Installation::sealHolds(const std::string& path) {
    // Every state but Match counts as failure, whatever the reason for it.
    return crypto::VerifyDatabaseSeal(indexAccess(), path) == crypto::SealState::Match;
}

store::BackupCopySettings Installation::Copies() {
    store::BackupCopySettings settings;
    settings.keepCopies = true;
    settings.character = "~";
    return settings;
}

std::string Installation::keepCopyBeside(const std::string& path) {
    setConfig(session::Setting::BackupEachDatabase, "1");
    setConfig(session::Setting::BackupCharacter, "~");
    setConfig(session::Setting::BackupBesideDatabase, "1");
    // Read back from the settings just stored, so the copy is made, and its name worked out, from
    // what the program itself would read.
    const store::BackupCopySettings copies = store::ReadBackupCopySettings(settings);
    EXPECT_TRUE(store::MakeBackupCopy(indexAccess(), path, copies)) << path;
    return *store::BackupCopyName(path, copies);
}

void Installation::writeDatabase(const std::string& path, const std::string& text) {
    crypto::EncryptFromMemory(path, text, key, crypto::DatabaseIv(path));
}

std::string Installation::backupIndexText(int64_t number) {
    const std::string path = crypto::BackupIndexPath(backupFolder, number);
    return crypto::DecryptToMemory(path, key, crypto::BackupIv(path), crypto::StoreCall{}).text;
}

// Entries(2, 5) gives file5.txt and file6.txt, of 5 and 6 bytes, modified at 1700000005 and
// 1700000006. Digest, attributes and creation time are the same in all of them, so path, size and
// modification time are what tell them apart.
std::vector<filecontents::FileContentsEntry> Installation::Entries(int count, int first) {
    std::vector<filecontents::FileContentsEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = first; i < first + count; ++i) {
        filecontents::FileContentsEntry entry;
        entry.path = "/data/file" + std::to_string(i) + ".txt";
        entry.digest = std::string(32, 'a');
        entry.size = static_cast<uint64_t>(i);
        entry.attributeCode = 0x20;
        entry.modified = platform::FileTimeFromUnix(1700000000 + i, 0);
        entry.created = platform::FileTimeFromUnix(1600000000, 0);
        entries.push_back(entry);
    }
    return entries;
}

void Installation::Tamper(const std::string& path) {
    std::string bytes = ReadFile(path);
    // Flips the lowest bit of the middle byte, byte 50 of 100, so a second call puts the file back
    // as it was. The file must not be empty.
    bytes[bytes.size() / 2] ^= 0x01;
    WriteFile(path, bytes);
}

// Finds the record in the decrypted text and uses its position there as the position in the stored
// bytes. The first record that matches is spoilt; when there is none the test fails and the index
// stays untouched.
void Installation::spoilIndexRecord(const std::string& path) {
    const std::string text = indexText();
    for (const std::string_view line : platform::SplitLines(text)) {
        if (!crypto::LineIsRecordOf(line, path))
            continue;
        // The line is a view into text, so the difference of the pointers is its offset; text must
        // stay alive and unchanged until then.
        size_t seal = static_cast<size_t>(line.data() - text.data());
        // Steps over the four separators before the fifth field, the seal.
        for (int field = 0; field < 4; ++field)
            seal = text.find('\x7F', seal) + 1;
        // Rounds up to the next block of 16. A seal at 70 covers bytes 70 to 101, and the block
        // chosen is 80 to 95. In the worst case, a seal at 65, the block still ends inside, at 95
        // of 96.
        const size_t block = (seal + 15) / 16 * 16; // the seal's 32 digits hold a whole block
        std::string bytes = ReadFile(indexPath);
        bytes[block] ^= 0x01;
        WriteFile(indexPath, bytes);
        return;
    }
    ADD_FAILURE() << "no record of " << path;
}

std::vector<std::string> Installation::files() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory())
            found.push_back(entry.path().string().substr(root.size() + 1));
    // The iterator gives no fixed order, so sorting lets tests compare whole lists.
    std::sort(found.begin(), found.end());
    return found;
}

std::map<std::string, std::string> Installation::fileBytes() const {
    std::map<std::string, std::string> bytes;
    for (const std::string& name : files())
        bytes[name] = ReadFile(file(name));
    return bytes;
}

std::vector<std::string> Installation::filesContaining(const std::string& text) const {
    std::vector<std::string> found = files();
    // The relative path is searched, folders included: "Backup Files" keeps everything below that
    // folder, while text in the root's own path does not count.
    std::erase_if(
        found, [&text](const std::string& name) { return name.find(text) == std::string::npos; });
    return found;
}

} // namespace testsupport
