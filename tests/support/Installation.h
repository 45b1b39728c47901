#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileKey.h"
#include "filecontents/list/FileContentsEntry.h"
#include "session/DatabaseKind.h"
#include "session/MainFrameState.h"
#include "session/RegistrySettings.h"
#include "store/BackupCopy.h"
#include "store/StoredDatabase.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// What makeDatabase lays down for one database, said step by step:
// DatabaseContents().listing(entries).withDatabaseCopy().
struct DatabaseContents {
    std::vector<filecontents::FileContentsEntry> entries; // listed as they stand
    std::vector<std::string> files;                       // digested now, listed after the entries
    crypto::DigestAlgorithm algorithm = crypto::DigestAlgorithm::Md5;
    // A backup store of its own whose number the record carries; without one the record carries
    // the next unused number.
    bool backupStore = false;
    char copyLetter = 0;       // with a store, each of files is copied into it under this letter
    bool databaseCopy = false; // the backup database copy the program keeps of every database

    DatabaseContents& listing(std::vector<filecontents::FileContentsEntry> listed) {
        entries = std::move(listed);
        return *this;
    }
    DatabaseContents& digesting(std::vector<std::string> paths) {
        files = std::move(paths);
        return *this;
    }
    DatabaseContents& digestedWith(crypto::DigestAlgorithm digest) {
        algorithm = digest;
        return *this;
    }
    // letter 0 makes the store without copies.
    DatabaseContents& withBackupStore(char letter) {
        backupStore = true;
        copyLetter = letter;
        return *this;
    }
    DatabaseContents& withDatabaseCopy() {
        databaseCopy = true;
        return *this;
    }
};

// A private installation for one test, laid out as the installer lays it out: settings in a
// temporary store naming the folders, with every setting at its first value, the Backup Files,
// Changed Files, Checking Schedule, Databases and Reports folders, a tree to walk, the key and
// vectors in a frame state, an empty Database Index and Checking Schedule, and a scripted prompter.
class Installation {
    // First, so the paths below can be made from them.
    ScopedSettings settings_;
    TempDir dir_;

public:
    Installation();

    // Folders kept in settings end with "/"; the others do not.
    const std::string root;
    const std::string installFolder = root + "/inst/";
    const std::string backupFolder = installFolder + "Backup Files/";
    const std::string changedFolder = installFolder + "Changed Files/";
    const std::string scheduleFolder = installFolder + "Checking Schedule/";
    const std::string databaseFolder = installFolder + "Databases";
    const std::string tree = root + "/tree";
    const std::string indexPath = backupFolder + "Database Index";
    const std::string schedulePath = scheduleFolder + "Database Checking Schedule";
    std::string file(const std::string& name) const { return root + "/" + name; }
    std::string databasePath(const std::string& name) const { return databaseFolder + "/" + name; }

    void setConfig(const std::string& name, const std::string& text);
    // Stores the text under the setting's key as it stands, whether or not it is in range.
    void setConfig(session::Setting setting, const std::string& text);
    std::string config(const std::string& name);

    // Held by the fixture, so a context may keep a reference to it.
    const crypto::DatabaseIndexAccess& indexAccess() const { return index_; }
    std::string indexText();
    void writeIndex(const std::string& text);
    void appendIndexLine(const std::string& line);
    // A record as creation writes it, with a fixed time and seal.
    static std::string Record(const std::string& field1, const std::string& kind);

    std::string scheduleText();
    void writeSchedule(const std::string& text);

    // Writes a database of the kind encrypted under its own vector and
    // registers it in the Database Index with its seal; returns the backup number it carries.
    // File contents is the kind there is so far.
    int64_t makeDatabase(session::Kind kind, const std::string& path,
                         const DatabaseContents& contents);
    crypto::BackupStoreAccess backupAccess(int64_t number);
    // The plain lines of a stored database, decrypted under the vector of vectorOf (a copy is
    // read under its database's) or its own.
    std::string databaseText(const std::string& path, const std::string& vectorOf = {}) const;
    void writeDatabase(const std::string& path, const std::string& text);
    // Records the database's seal as it now stands, as a commit of it would, and seals its backup
    // store, where it has one, with that commit.
    void recordDatabaseSeal(const std::string& path);
    std::string backupIndexText(int64_t number);
    // Opens the database for a change as the commands do, through the open step: a commit left
    // pending is finished and the seal tested first; nothing when it fails its seal test.
    std::optional<store::StoredDatabase> openSealed(const std::string& path);
    // The stored database matches the seal of its record.
    bool sealHolds(const std::string& path);

    // Backup database copies kept beside each database, "~" in their names.
    static store::BackupCopySettings Copies();
    // Sets the settings to keep such copies and makes the copy of the database at path now;
    // returns the copy's path.
    std::string keepCopyBeside(const std::string& path);
    // Entries "/data/file<i>.txt" of i bytes, i from first.
    static std::vector<filecontents::FileContentsEntry> Entries(int count, int first = 1);
    // Changes one byte of a stored file, keeping its length.
    static void Tamper(const std::string& path);
    // Flips a byte of the stored Database Index as the disk might: the cipher block it lies in is
    // wholly inside the seal of the record of path, so that record, spoilt, no longer reads whole
    // under any key. The index's copy stays as it was.
    void spoilIndexRecord(const std::string& path);
    // Every file below the root, relative to it, sorted.
    std::vector<std::string> files() const;
    // Each of them with its bytes.
    std::map<std::string, std::string> fileBytes() const;
    // Those of them whose path holds the text.
    std::vector<std::string> filesContaining(const std::string& text) const;

    ScriptedPrompter prompter;
    // The installation's settings as the program reads them, with failures shown to the prompter.
    session::RegistrySettings settings{prompter};
    crypto::FileKey key = crypto::DeriveFileKey("fixture password");
    MainFrameState frame;
    // What an operation of this installation's frame reaches the store with.
    session::StoreContext store() { return StoreContextOf(frame, prompter); }
    // The frame's fields that opening, creating and listing a database set.
    session::OpenDatabaseState openDatabase() { return OpenDatabaseStateOf(frame); }

private:
    crypto::DatabaseIndexAccess index_;
    int64_t nextBackupNumber_ = 1;
};

// Stores the text under the setting's key as it stands; false when that fails.
bool StoreSettingText(session::Setting setting, std::string_view text);

// The lines of a text, owned (a view into a temporary text would dangle).
std::vector<std::string> Lines(const std::string& text);

} // namespace testsupport
