/*
 * Prepares an installation holding one file-contents database with its backup store, and runs adds
 * into it. An add passes from add() to prescan(), and the request that returns goes to run(); a
 * test can call the two halves itself to look at the request or change the settings in between.
 * Both halves share the command, storage and prompter, while each has its own progress recorder.
 * listedPaths() and restore() then read the outcome back from the database and the backup store.
 */
#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "store/EncryptedDatabaseStore.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgressRef.h"
#include "support/ScriptedPrompter.h"

#include <gtest/gtest.h>

namespace testsupport {

using namespace filecontents;

// The shared installation with one empty file-contents database and its backup store, and an
// add into it.
struct StoreFixture : Installation {
    std::string database = databasePath("Finance");
    // The base Installation is built before these members, so key, prompter and backupFolder are
    // ready here.
    store::EncryptedDatabaseStore storage{{key, crypto::IndexIv(), prompter}, backupFolder};
    platform::MountTable table = platform::MountTable::Parse("");
    RecordingProgress search, window;
    AddSettings settings;
    AddCommand command;
    int64_t number = 0;

    StoreFixture() {
        // A database whose path begins this one's stands first and must not be taken for it.
        writeIndex(
            crypto::FormatDatabaseIndexRecord(database + "2", '0', "99", {}, std::string(32, '5')));
        number = makeDatabase(session::Kind::FileContents, database,
                              DatabaseContents().withBackupStore(0));
        // Adds here walk the installation: only the files an add reads or writes stay in it.
        platform::RemoveIfExists(schedulePath);
        settings.databasePath = database;
        settings.backupFiles = true;
        settings.storageText = "N";
    }

    using Installation::backupAccess;
    // Declaring this overload hides the base's one that takes a number, which the using line
    // brings back.
    crypto::BackupStoreAccess backupAccess() { return backupAccess(number); }

    AddOutcome add() { return add(tree); }
    AddOutcome add(const std::string& location) { return run(prescan(location)); }
    AddRequest prescan(const std::string& location, bool notify = false) {
        PrescanContext context;
        context.databasePath = database;
        context.backupFolder = backupFolder;
        context.backupFiles = true;
        context.mounts = &table;
        // 2 to the power 50 bytes, so a shortage of space does not decide the outcome of an add.
        context.freeSpace = [](const std::string&) { return uint64_t(1) << 50; };
        return PrescanAdd({location, notify, notify}, command.criterion, context, storage, prompter,
                          search);
    }
    AddOutcome run(const AddRequest& request) {
        // The progress handed over only refers to window, so a test can still read the recording
        // once the add has let go of its own object.
        return RunAdd(
            request, command, settings, storage, table, prompter,
            [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); });
    }

    std::vector<std::string> listedPaths() const {
        // The lines are views into this text, so it has to stay a named local until the loop ends.
        const std::string text = databaseText(database);
        std::vector<std::string> paths;
        for (std::string_view line : platform::SplitLines(text))
            paths.push_back(filecontents::EntryLinePath(line));
        return paths;
    }

    std::string restore(const std::string& path) {
        const auto location = crypto::FindBackupCopy(backupAccess(), path);
        // EXPECT_TRUE notes the failure but does not leave the function, so the test below must
        // return before location is dereferenced; the caller then gets an empty string.
        EXPECT_TRUE(location);
        if (!location)
            return {};
        const std::string out = file("restored");
        // An earlier restore writes to the same name, and its bytes must not be taken for this
        // one's.
        platform::RemoveIfExists(out);
        crypto::ExtractBackupCopy(backupAccess(), *location, out);
        return ReadFile(out);
    }
};

} // namespace testsupport
