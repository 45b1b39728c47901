/*
 * Drives the check engine without a user: dialogs answer from queues, progress goes to a recorder,
 * and prompts and sounds are kept for the test to read. makeDatabase() must come first, because it
 * stores the file count that the checks pass on. Each check builds a new environment and with it a
 * new progress recorder, runs the engine and then drops the window pointer. check() first copies
 * the file names the window showed, which is what checkedFiles() returns.
 */
#include "CheckFixture.h"

#include "crypto/FileDigest.h"
#include "crypto/StorePaths.h"
#include "filecontents/list/FileContentsEntry.h"
#include "platform/SafeFile.h"
#include "support/RecordingCheckObserver.h"
#include "support/RecordingProgressRef.h"

namespace checktest {

using namespace filecontents;

// Records the details before choosing an answer, so a test sees every dialog. With the queue empty
// the dialog's own preset is taken, as if the user had just confirmed it.
ChangeAction ScriptedDialogs::showChangedFile(const ChangedFileDetails& d) {
    details.push_back(d);
    if (actions.empty())
        return d.preset;
    const ChangeAction action = actions.front();
    actions.pop_front();
    return action;
}

// Works as showChangedFile() does, with a queue of its own.
ChangedFileAction ScriptedDialogs::chooseRestoreAction(const RestoreChoice& c) {
    restoreChoices.push_back(c);
    if (fates.empty())
        return c.preset;
    const ChangedFileAction fate = fates.front();
    fates.pop_front();
    return fate;
}

CheckFixture::CheckFixture() {
    settings.setNumber(session::Setting::RowsPerPage, 5000);
}

void CheckFixture::makeDatabase(const std::vector<std::string>& files,
                                crypto::DigestAlgorithm algorithm, char letter) {
    fileCount = files.size();
    backupNumber = Installation::makeDatabase(
        session::Kind::FileContents, database,
        testsupport::DatabaseContents().digesting(files).digestedWith(algorithm).withBackupStore(
            letter));
    // A test that mounts a file system over the backup folder starts it with no index.
    prompter.clear();
}

CheckEnvironment CheckFixture::environment() {
    CheckEnvironment env{
        {key, crypto::IndexIv(), prompter}, settings, dialogs, sound, {}, {}, status, nullptr, {}};
    // Replaces the recorder of the previous call, so a pointer to that one is no longer valid.
    recordingWindow_ = std::make_unique<testsupport::RecordingProgress>();
    window = recordingWindow_.get();
    // onWindow is looked up at each pump, so a test may set or change it after the environment is
    // built. The lambdas here hold this, so the fixture must outlive the engine.
    window->onPump = [this] {
        if (onWindow)
            onWindow(*window);
    };
    // The engine owns and may destroy what it gets here; the recording itself stays with the
    // fixture.
    env.openProgress = [this](const std::string&) {
        return std::unique_ptr<ui::Progress>(
            std::make_unique<testsupport::RecordingProgressRef>(*window));
    };
    env.fileTypeText = [](const std::string&) { return std::string("Plain Text Document"); };
    env.link = link;
    env.digestWorkers = workers;
    env.largeFileBytes = largeFileBytes;
    return env;
}

CheckResult CheckFixture::checkReportingTo(FileContentsObserver& observer) {
    CheckEngine engine(environment());
    // The engine owns the wrapper, which passes events on to the caller's observer. This path does
    // not touch windowFiles, so checkedFiles() still gives the result of the last check().
    const CheckResult result =
        engine.run(database, static_cast<int64_t>(fileCount), [&observer](CheckStart&) {
            return std::make_unique<testsupport::ForwardingCheckObserver<FileContentsChange>>(
                observer);
        });
    window = nullptr;
    return result;
}

CheckResult CheckFixture::check(int64_t listed) {
    CheckEngine engine(environment());
    windowFiles.clear();
    // A negative listed means the count from makeDatabase(), while 0 is passed on as it is.
    const CheckResult result =
        engine.run(database, listed < 0 ? static_cast<int64_t>(fileCount) : listed);
    if (window) {
        const auto& history = window->textHistory();
        // A run that ended before it showed a file has no such entry, and windowFiles then stays
        // empty.
        if (auto it = history.find(ui::progress_ids::kCheckFile); it != history.end())
            windowFiles = it->second;
    }
    window = nullptr;
    return result;
}

std::vector<std::string> CheckFixture::checkedFiles() const {
    return windowFiles;
}

// Shares the key, prompter and link with environment() but leaves the progress window alone.
RestoreEnvironment CheckFixture::restoreEnvironment() {
    return RestoreEnvironment{{key, crypto::IndexIv(), prompter}, status, nullptr, link, {}};
}

} // namespace checktest
