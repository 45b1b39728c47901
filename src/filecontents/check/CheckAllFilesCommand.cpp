/*
 * Runs a check of the open database for the list view's command. CheckAllFiles copies the view's
 * path and counts into a state, RunCheckAllFiles runs the engine and updates that state, and the
 * view takes it back. WithCheckWindows supplies the dialogs, sound and progress window, which live
 * on its stack and are gone when it returns. Errors from the engine become warnings before they
 * reach the view.
 */
#include "filecontents/check/CheckAllFilesCommand.h"

#include "database/CCheckprogress.h"
#include "filecontents/check/CFileanalysis.h"
#include "filecontents/check/QtCheckDialogs.h"
#include "filecontents/list/CListview.h"
#include "platform/FileError.h"
#include "session/ShellCommands.h"
#include "ui/DeviceSoundPlayer.h"
#include "ui/FailureText.h"
#include "ui/StatusBar.h"
#include "windows/CHelpWindow.h"
#include "windows/FileTypeCache.h"
#include "windows/KindHost.h"
#include "windows/ShellHost.h"

namespace {

constexpr const char* kHelpTopic = "filechanges.html";

} // namespace

std::unique_ptr<ui::Progress> OpenCheckProgress(QWidget* owner, const std::string& caption) {
    auto window = std::make_unique<CCheckprogress>(owner);
    window->setWindowTitle(QString::fromStdString(caption));
    window->showProgress();
    return window;
}

// The environment and its callbacks refer to locals of this function, so run must finish its work
// before returning and keep no copy of env.
void WithCheckWindows(KindHost& host, QWidget* owner, const std::string& databasePath,
                      const std::function<void(filecontents::CheckEnvironment& env)>& run) {
    ui::Prompter& prompter = host.prompter();
    FileTypeCache fileTypes;
    ui::StatusBar& status = host.statusBarProgress();
    ui::DeviceSoundPlayer sound;

    // The cache is declared before the dialogs that refer to it, and so is destroyed after them.
    QtCheckDialogs dialogs(owner, fileTypes);
    dialogs.help = [&prompter, owner] { OpenHelpTopic(owner, kHelpTopic, prompter); };
    dialogs.furtherAnalysis = [&](const std::string& path) {
        CFileanalysis analysis({databasePath, path, host.store(), &status}, owner);
        analysis.onHelp = dialogs.help;
        analysis.exec();
    };

    filecontents::CheckEnvironment env{host.store(), host.settings(), dialogs, sound, {},
                                       {},           &status,         nullptr, {}};
    // The callbacks have to be in place before run is called, since the engine opens its progress
    // window through openProgress.
    env.openProgress = [owner](const std::string& caption) {
        return OpenCheckProgress(owner, caption);
    };
    env.fileTypeText = [&fileTypes](const std::string& path) {
        return fileTypes.describe(QString::fromStdString(path)).text.toStdString();
    };

    run(env);
}

filecontents::CheckResult RunCheckAllFiles(KindHost& host, QWidget* owner,
                                           CheckAllFilesState& state) {
    ui::Prompter& prompter = host.prompter();
    filecontents::CheckResult result;
    WithCheckWindows(host, owner, state.databasePath, [&](filecontents::CheckEnvironment& env) {
        // An exception skips the assignment, so result stays as constructed and whatever the
        // engine had counted is lost. Catching inside the lambda also lets the windows close in
        // the ordinary way.
        try {
            result = filecontents::CheckEngine(env).run(state.databasePath, state.entryCount);
        } catch (const platform::FileError& error) {
            prompter.warn(error.path() + "\n" + ui::ReasonText(error.causeName()));
        } catch (const std::exception& error) {
            prompter.warn(std::string("The check could not be completed.\n") + error.what());
        }
    });
    // NothingListed leaves the state untouched; other ends reset the countdown. A check stopped
    // before counting, for example by a broken seal, has listed at 0, and the counts held before
    // are kept. A completed check is taken even at 0, because there the zero was counted.
    if (result.end != filecontents::CheckResult::End::NothingListed) {
        state.countdownSeconds = 0;
        if (result.listed > 0 || result.end == filecontents::CheckResult::End::Completed) {
            state.entryCount = result.listed;
            state.totalSize = result.totalSize;
        }
    }
    return result;
}

namespace filecontents {

namespace {

void CheckAllFiles(CListview& view) {
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Check))
        return;
    CheckAllFilesState state{view.m_strDatabasePath, view.m_nEntryCount, view.m_dTotalSize,
                             view.m_nCountdownSeconds};
    const CheckResult result = RunCheckAllFiles(view.frame(), &view, state);
    // Handed back before the reload, so that OnInitialUpdate starts from the new counts.
    view.m_nEntryCount = state.entryCount;
    view.m_dTotalSize = state.totalSize;
    view.m_nCountdownSeconds = state.countdownSeconds;
    if (result.entriesRewritten)
        view.OnInitialUpdate();
}

} // namespace

void RegisterCheckCommands(ListviewCommandTable& table) {
    table.registerCommand(shell::cmd::kCheckDatabase, {CheckAllFiles});
}

} // namespace filecontents
