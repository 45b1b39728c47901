/*
 * Builds a small working installation in a temporary folder: an encrypted empty database, its
 * numbered backup store and the index that ties the two together. add runs PrescanAdd and hands
 * its request to RunAdd, while listedPaths and restore read the result back from disk with the
 * same key. The prompter, command and progress members are shared by all calls of add on one
 * fixture.
 */
#pragma once

#include "RecordingProgressRef.h"
#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/FileContentsEntry.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/add/StoreAddStorage.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace testsupport {

using namespace filecontents;

// An installation with one encrypted file-contents database and its backup store.
struct StoreFixture {
    // Members are initialised in the order they are declared, and later ones use earlier ones: dir
    // before root, root before the paths, and key, backupFolder and prompter before storage. dir
    // is also destroyed last.
    TempDir dir;
    std::string root = dir.path();
    std::string tree = root + "/tree";
    std::string backupFolder = root + "/backup";
    std::string database = root + "/db/Finance";
    crypto::FileKey key = crypto::DeriveFileKey("a password");
    ScriptedPrompter prompter;
    StoreAddStorage storage{key, backupFolder, prompter};
    platform::MountTable table = platform::MountTable::Parse("");
    RecordingProgress search, window;
    AddSettings settings;
    AddCommand command;
    int64_t number = 0;

    StoreFixture() {
        MakeDirs(backupFolder);
        MakeDirs(root + "/db");
        // This number goes into the index record below, and backupAccess uses it to find the store
        // again.
        number = crypto::CreateBackupStore(backupFolder, 1);
        // The database must be written before index is put together, because its record carries
        // the seal of this file.
        crypto::EncryptFromMemory(database, "", key, crypto::DatabaseIv(database));
        // A database whose path begins this one's stands first and must not be taken for it.
        const std::string index =
            crypto::FormatDatabaseIndexRecord(database + "2", '0', "99", {}, "seal") +
            crypto::FormatDatabaseIndexRecord(database, '0', std::to_string(number), {},
                                              crypto::SealOfFile(database));
        crypto::EncryptFromMemory(indexPath(), index, key, crypto::IndexIv());
        settings.databasePath = database;
        settings.backupFiles = true;
        settings.storageText = "N";
    }

    std::string indexPath() const { return backupFolder + "/Database Index"; }
    crypto::BackupStoreAccess backupAccess() const {
        return {crypto::BackupStoreOf(backupFolder, number), key, nullptr};
    }
    crypto::DatabaseIndexAccess indexAccess() {
        return {indexPath(), key, crypto::IndexIv(),
                crypto::CallFor("CListview::DecryptFile", &prompter)};
    }

    AddOutcome add() { return add(tree); }
    AddOutcome add(const std::string& location) {
        PrescanContext context;
        context.databasePath = database;
        context.backupFolder = backupFolder;
        context.backupFiles = true;
        context.mounts = &table;
        // Reports 2^50 bytes free for every folder, so the room on the test machine plays no part.
        context.freeSpace = [](const std::string&) { return uint64_t(1) << 50; };
        const AddRequest request = PrescanAdd({location, false, false}, command.criterion, context,
                                              storage, prompter, search);
        // RunAdd owns the progress object it receives; window stays with the fixture after that
        // object is gone.
        return RunAdd(
            request, command, settings, storage, table, prompter,
            [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); });
    }

    std::vector<std::string> listedPaths() const {
        const std::string text =
            crypto::DecryptBytes(ReadFile(database), key, crypto::DatabaseIv(database));
        std::vector<std::string> paths;
        for (std::string_view line : platform::SplitLines(text))
            paths.push_back(database::EntryLinePath(line));
        return paths;
    }

    std::string restore(const std::string& path) {
        const auto location = crypto::FindBackupCopy(backupAccess(), path);
        EXPECT_TRUE(location);
        // EXPECT_TRUE only records the failure and goes on, so this return keeps the empty
        // location from being dereferenced.
        if (!location)
            return {};
        const std::string out = root + "/restored";
        // Removes what an earlier call left, so that the bytes returned belong to this copy.
        platform::RemoveIfExists(out);
        crypto::ExtractBackupCopy(backupAccess(), *location, out);
        return ReadFile(out);
    }
};

} // namespace testsupport
