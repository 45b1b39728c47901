#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "filecontents/check/CheckDialogs.h"
#include "filecontents/check/CheckEngine.h"
#include "session/ConfigValues.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScriptedPrompter.h"
#include "ui/StatusBar.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace checktest {

// Answers the dialogs of a check from queues (Ignore, and move-to-Changed-Files, when empty) and
// keeps what each showed.
class ScriptedDialogs : public filecontents::CheckDialogs {
public:
    filecontents::ChangeAction showChangedFile(const filecontents::ChangedFileDetails& d) override;
    filecontents::ChangedFileAction
    chooseRestoreAction(const filecontents::RestoreChoice& c) override;
    void showSummary(const filecontents::CheckSummary& summary) override {
        summaries.push_back(summary);
    }

    std::deque<filecontents::ChangeAction> actions;
    std::deque<filecontents::ChangedFileAction> fates;
    std::vector<filecontents::ChangedFileDetails> details;
    std::vector<filecontents::RestoreChoice> restoreChoices;
    std::vector<filecontents::CheckSummary> summaries;
};

// The status bar as the engines drive it: whether a bar is up, its text and the steps it was given.
struct RecordingStatus : ui::StatusBar {
    void beginProgress(const std::string& text, int64_t count) override {
        open = true;
        shown = text;
        texts.push_back(text);
        total = count;
        stepped = 0;
    }
    void stepProgress(int64_t steps) override {
        ++calls;
        stepped += steps;
    }
    void endProgress(const std::string& paneText) override {
        open = false;
        texts.push_back(paneText);
    }
    bool open = false;
    std::string shown;
    std::vector<std::string> texts; // each bar's text and the pane's text after it, in order
    int64_t total = 0, stepped = 0, calls = 0;
};

// The shared installation with one file-contents database, and a check of it run with scripted
// dialogs and a recording window.
struct CheckFixture : testsupport::Installation {
    CheckFixture();

    // Writes the database listing the files (with backup copies stored under letter, or none
    // when letter is 0), its backup store and its Database Index record.
    void makeDatabase(const std::vector<std::string>& files, crypto::DigestAlgorithm algorithm,
                      char letter = crypto::kCopyEncrypted);
    filecontents::CheckResult check(int64_t listed = -1);
    // The same check reported to observer in place of the prompts.
    filecontents::CheckResult checkReportingTo(filecontents::FileContentsObserver& observer);

    using Installation::backupAccess;
    crypto::BackupStoreAccess backupAccess() { return backupAccess(backupNumber); }
    using Installation::databaseText;
    std::string databaseText() { return databaseText(database); }
    std::vector<std::string> checkedFiles() const; // the file texts the progress window showed
    filecontents::RestoreEnvironment restoreEnvironment();

    ScriptedDialogs dialogs;
    testsupport::RecordingSoundPlayer sound;
    testsupport::RecordingProgress* window = nullptr; // the window of the check in hand
    std::vector<std::string> windowFiles;
    std::string database = databasePath("files.db");
    int64_t backupNumber = 0;
    size_t fileCount = 0;
    filecontents::LinkFunction link;
    ui::StatusBar* status = nullptr;
    std::function<void(testsupport::RecordingProgress&)> onWindow;
    std::size_t workers = 0; // the check's digesting threads; 0 for one per online CPU
    uint64_t largeFileBytes = uint64_t(8) << 20; // the least size digested from the start

    // What a check of this fixture runs with; its window is the fixture's recording one.
    filecontents::CheckEnvironment environment();

private:
    std::unique_ptr<testsupport::RecordingProgress> recordingWindow_;
};

} // namespace checktest
