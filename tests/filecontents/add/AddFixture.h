#pragma once

#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/RecordText.h"
#include "support/FixtureTree.h"
#include "support/PlainDatabaseStore.h"
#include "support/RecordingProgress.h"
#include "support/RecordingProgressRef.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/FailureText.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A database with its backup store, a tree to add from, and the windows and boxes of a run.
struct AddFixture {
    TempDir dir;
    std::string root = dir.path();
    std::string tree = root + "/tree";
    std::string database = root + "/db/Finance.dat";
    std::string backupFolder = root + "/backup";
    PlainDatabaseStore storage{backupFolder};
    platform::MountTable table = platform::MountTable::Parse("");
    ScriptedPrompter prompter;
    RecordingProgress search;
    RecordingProgress window;
    filecontents::AddSettings settings;
    filecontents::AddCommand command;
    // Past this many bytes the pre-scan drops its record of the files and the add walks again.
    uint64_t recordLimit = filecontents::PrescanRecord::kDefaultLimit;

    explicit AddFixture(std::string databaseText = {}) {
        MakeDirs(backupFolder);
        WriteFile(database, databaseText);
        storage.backupNumbers[database] = "3";
        settings.databasePath = database;
        settings.storageText = "P";
    }

    // The pre-scan of one location, as the command runs it.
    filecontents::AddRequest prescan(const std::string& location, bool notify = false) {
        filecontents::PrescanContext context;
        context.databasePath = database;
        context.backupFolder = backupFolder;
        context.backupFiles = settings.backupFiles;
        context.mounts = &table;
        context.freeSpace = [](const std::string&) { return uint64_t(1) << 50; };
        context.recordLimit = recordLimit;
        return filecontents::PrescanAdd({location, notify, notify}, command.criterion, context,
                                        storage, prompter, search);
    }
    // The add of a request its pre-scan left.
    filecontents::AddOutcome run(const filecontents::AddRequest& request) {
        return filecontents::RunAdd(
            request, command, settings, storage, table, prompter,
            [&](const std::string&) { return std::make_unique<RecordingProgressRef>(window); });
    }
    // The pre-scan and the add of one location, as the command runs them.
    filecontents::AddOutcome add(const std::string& location, bool notify = false) {
        const filecontents::AddRequest request = prescan(location, notify);
        EXPECT_FALSE(request.cancelled);
        return run(request);
    }

    // The pre-scan and the add of the tree, failures told: the pre-scan counts exactly the files
    // the add adds (names below the tree) and those it meets but cannot open, which it tells of
    // with "Couldn't add ... InvalidFile." and nothing else; and the same listed files.
    filecontents::AddOutcome expectAddsWhatItCounts(const std::vector<std::string>& added,
                                                    const std::vector<std::string>& refused) {
        const filecontents::AddRequest request = prescan(tree, true);
        EXPECT_FALSE(request.cancelled);
        const filecontents::AddOutcome outcome = run(request);
        uint64_t bytes = 0;
        for (const std::string& name : added)
            bytes += platform::Stat(tree + name).size;
        std::vector<std::string> refusals;
        for (const std::string& name : refused) {
            bytes += platform::Stat(tree + name).size;
            refusals.push_back(ui::CouldntText("add", tree + name, "InvalidFile."));
        }
        EXPECT_EQ(request.filesToAdd, static_cast<int64_t>(added.size() + refused.size()));
        EXPECT_EQ(request.bytesToAdd, bytes);
        EXPECT_EQ(outcome.filesAdded, static_cast<int64_t>(added.size()));
        EXPECT_EQ(outcome.filesListed, request.filesListed);
        std::vector<std::string> told;
        for (const std::string& text : prompter.texts()) {
            if (text.starts_with("Couldn't add "))
                told.push_back(text);
        }
        EXPECT_EQ(told, refusals);
        return outcome;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string text = ReadFile(database);
        for (std::string_view line : platform::SplitLines(text))
            out.emplace_back(line);
        return out;
    }
    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const std::string& line : lines())
            out.push_back(filecontents::EntryLinePath(line));
        return out;
    }
    std::string store() const { return ReadFile(storage.storePath("3")); }
    std::string index() const { return ReadFile(storage.indexPath("3")); }
};

} // namespace testsupport
