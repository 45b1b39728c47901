#pragma once

#include "app/MainFrameState.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "database/BackupCopy.h"
#include "database/FileContentsEntry.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

// An installation in a temporary folder: a key, a Database Index and file-contents databases with
// their backup database copies, made the way the program stores them.
class DatabaseFixture {
public:
    DatabaseFixture();

    std::string backupFolder() const { return dir_.path() + "/Backup Files/"; }
    std::string databasePath(const std::string& name) const { return dir_.file(name); }
    const crypto::FileKey& key() const { return key_; }
    MainFrameState& frame() { return frame_; }
    testsupport::ScriptedPrompter& prompter() { return prompter_; }
    const crypto::DatabaseIndexAccess& index() const { return index_; }
    database::BackupCopySettings copies() const;

    // Entries "/data/file<i>.txt" of i bytes, i from first.
    static std::vector<database::FileContentsEntry> Entries(int count, int first = 1);
    // Writes the database encrypted under its own vector, registers it (digest digit, backup
    // number) with its seal and, with a copy, makes its backup database copy.
    void CreateDatabase(const std::string& path,
                        const std::vector<database::FileContentsEntry>& entries,
                        bool withCopy = true, char digit = '0');
    // Registers any record line as it stands.
    void AppendIndexLine(const std::string& line);
    // Changes one byte of a stored file, keeping its length.
    static void Tamper(const std::string& path);
    // The plain text of a stored database, decrypted under the vector of ownPath.
    std::string Decrypt(const std::string& storedPath, const std::string& ownPath) const;
    std::string SealOf(const std::string& path) const;

private:
    testsupport::TempDir dir_;
    crypto::FileKey key_;
    MainFrameState frame_;
    testsupport::ScriptedPrompter prompter_;
    crypto::DatabaseIndexAccess index_;
    int nextBackupNumber_ = 1;
};
