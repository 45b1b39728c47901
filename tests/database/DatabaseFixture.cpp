/*
 * Builds the temporary installation that database tests work on. The constructor prepares the
 * folder, the key and an empty encrypted index, and CreateDatabase then adds databases through the
 * program's own crypto and database functions. The fixture and the frame share one key and index
 * vector, so code working through either opens the same index.
 */
#include "DatabaseFixture.h"

#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "support/FixtureTree.h"

// Members are initialised in the order the header declares them, and index_ uses dir_, key_ and
// the address of prompter_, so it must stay declared after all three.
DatabaseFixture::DatabaseFixture()
    : key_(crypto::DeriveFileKey("fixture password")),
      index_{dir_.path() + "/Backup Files/Database Index", key_, crypto::IndexIv(),
             crypto::CallFor("CListview::DecryptFileWithKey", &prompter_)} {
    // The folder has to exist before the index file can be written into it.
    testsupport::MakeDirs(backupFolder());
    crypto::EncryptFromMemory(index_.indexPath, "", key_, index_.iv);
    frame_.m_fileKey = key_;
    frame_.m_indexIv = crypto::IndexIv();
}

database::BackupCopySettings DatabaseFixture::copies() const {
    database::BackupCopySettings settings;
    settings.keepCopies = true;
    settings.character = "~";
    return settings;
}

// Entries(3, 5) gives file5 to file7 with sizes 5 to 7 and modified times ending in 5 to 7. The
// digest, attribute code and created time are alike in all entries.
std::vector<database::FileContentsEntry> DatabaseFixture::Entries(int count, int first) {
    std::vector<database::FileContentsEntry> entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = first; i < first + count; ++i) {
        database::FileContentsEntry entry;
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

void DatabaseFixture::CreateDatabase(const std::string& path,
                                     const std::vector<database::FileContentsEntry>& entries,
                                     bool withCopy, char digit) {
    std::string plain;
    for (const auto& entry : entries)
        plain += database::FormatEntryLine(entry) + std::string(database::kEntryLineEnd);
    crypto::EncryptFromMemory(path, plain, key_, crypto::DatabaseIv(path));
    // The seal is taken from the file on disk, so the record can be made only after the encrypted
    // file is written. The backup number rises by one with each call, starting at 1, so no two
    // databases of a fixture share one.
    AppendIndexLine(crypto::FormatDatabaseIndexRecord(
        path, digit, std::to_string(nextBackupNumber_++), platform::FileTimeNow(), SealOf(path)));
    if (withCopy)
        database::MakeBackupCopy(index_, path, copies());
}

void DatabaseFixture::AppendIndexLine(const std::string& line) {
    crypto::AppendDatabaseIndexRecord(index_, line);
}

void DatabaseFixture::Tamper(const std::string& path) {
    std::string bytes = testsupport::ReadFile(path);
    // Flips the lowest bit of the middle byte, byte 50 of a 100-byte file, so a second call
    // restores the file. The file must not be empty.
    bytes[bytes.size() / 2] ^= 0x01;
    testsupport::WriteFile(path, bytes);
}

std::string DatabaseFixture::Decrypt(const std::string& storedPath,
                                     const std::string& ownPath) const {
    // The vector depends on the path, so a file stored under another name needs the path it was
    // encrypted for.
    return crypto::DecryptBytes(testsupport::ReadFile(storedPath), key_,
                                crypto::DatabaseIv(ownPath));
}

std::string DatabaseFixture::SealOf(const std::string& path) const {
    return crypto::SealOfFile(path);
}
