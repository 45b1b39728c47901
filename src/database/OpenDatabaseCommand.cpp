#include "database/OpenDatabaseCommand.h"

#include "database/CSelectcheck.h"
#include "database/CSelfcheckprogress.h"
#include "database/OpenDatabase.h"
#include "platform/FileFacts.h"
#include "session/ConfigValues.h"
#include "store/DatabaseAccess.h"
#include "windows/ShellHost.h"

#include <optional>

namespace database {

namespace {

// The countdown of the idle view, which an open stops.
constexpr int kIdleCountdownTimer = 115;

std::optional<std::string> BackupFolder(KindHost& frame) {
    return frame.store().backupFolder();
}

SelfCheckWindowFactory SelfCheckWindows(KindHost& frame) {
    return [&frame](const std::string& caption) {
        auto window =
            std::make_shared<CSelfcheckprogress>(&frame.ownerWindow(), frame.themedProgressBars());
        window->setWindowTitle(QString::fromUtf8(caption.c_str()));
        window->showProgress();
        return window;
    };
}

} // namespace

std::optional<std::string> ChooseDatabase(KindHost& frame, session::Kind kind,
                                          const OpenHooks& hooks) {
    // Without the backup folder there is no index to choose from ("Registry error." was shown).
    const auto folder = BackupFolder(frame);
    if (!folder)
        return std::nullopt;
    const crypto::DatabaseIndexAccess listing =
        store::IndexAccess(*folder, frame.store(), crypto::kTrimmedTextDecrypt);
    const std::string indexText = crypto::ReadDatabaseIndex(listing);
    CSelectcheck dialog(kind, DatabasesOfKind(indexText, kind), frame.prompter(),
                        &frame.ownerWindow());
    if (hooks.openHelp)
        dialog.setHelpOpener(hooks.openHelp);
    std::string& lastFolder = frame.lastDatabaseFolder();
    if (const std::string start = DatabaseDialogFolder(lastFolder); !start.empty())
        dialog.setDirectory(QString::fromStdString(start));
    const bool chosen = dialog.choose();
    const session::OpenDatabaseState open = frame.openDatabase();
    open.m_databaseChosen = chosen ? 1 : 0;
    if (!chosen)
        return std::nullopt;
    lastFolder = std::string(platform::DirName(dialog.chosenPath()));
    if (const auto digit = DigestDigitOf(indexText, dialog.chosenPath()))
        open.m_digestType = std::string(1, *digit);
    return dialog.chosenPath();
}

SelfCheckResult SelfCheckChosen(KindHost& frame, const std::string& path) {
    const auto folder = BackupFolder(frame);
    if (!folder)
        return SelfCheckResult::Intact;
    const crypto::DatabaseIndexAccess index =
        store::IndexAccess(*folder, frame.store(), crypto::kComponentDecryptFileWithKey);
    const SelfCheckResult result =
        CheckChosenDatabase(path, {index, frame.openDatabase(), SelfCheckWindows(frame)});
    frame.ShowDatabaseIntegrityPane();
    return result;
}

bool RunOpenDatabase(ShellHost& frame, const OpenHooks& hooks) {
    MainFrameState& state = frame.state();
    frame.KillTimer(kIdleCountdownTimer);
    state.m_sealState = static_cast<int>(SelfCheckResult::Intact);
    const std::optional<std::string> chosen = ChooseDatabase(frame, state.m_mode, hooks);
    if (!chosen)
        return true;
    SelfCheckChosen(frame, *chosen);
    if (state.m_mode == session::Kind::FileContents)
        frame.ShowFileContentsList(hooks);
    return false;
}

void RunOpenDatabaseFromPath(ShellHost& frame, const std::string& path, const OpenHooks& hooks) {
    MainFrameState& state = frame.state();
    frame.KillTimer(kIdleCountdownTimer);
    const auto folder = BackupFolder(frame);
    if (!folder)
        return;
    const crypto::DatabaseIndexAccess index = store::IndexAccess(
        *folder, StoreContextOf(state, frame.prompter()), crypto::kTrimmedTextDecrypt);
    const bool registered = CheckDatabaseFromPath(
        path, {index, OpenDatabaseStateOf(state), SelfCheckWindows(frame)}, frame.prompter());
    frame.ShowDatabaseIntegrityPane();
    if (registered)
        frame.ShowFileContentsList(hooks);
}

} // namespace database
