/*
 * Runs the open step against the host: dialog, self-check in its window, integrity pane, then the
 * list. ChooseDatabase must come before SelfCheckChosen, as it leaves the digest type in the frame
 * and supplies the path. The recent-list route has no dialog and gets both path check and digest
 * type from CheckDatabaseFromPath. Each step fetches the backup folder and builds its index access
 * anew.
 */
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

std::optional<std::string> BackupFolder(KindHost& host) {
    return host.store().backupFolder();
}

// The factory keeps a reference to the host, so it must not be used after the host is gone; here
// it lives only for one check.
SelfCheckWindowFactory SelfCheckWindows(KindHost& host) {
    return [&host](const std::string& caption) {
        auto window =
            std::make_shared<CSelfcheckprogress>(&host.ownerWindow(), host.themedProgressBars());
        window->setWindowTitle(QString::fromUtf8(caption.c_str()));
        window->showProgress();
        return window;
    };
}

} // namespace

std::optional<std::string> ChooseDatabase(KindHost& host, session::Kind kind,
                                          const OpenHooks& hooks) {
    // Without the backup folder there is no index to choose from ("Registry error." was shown).
    const auto folder = BackupFolder(host);
    if (!folder)
        return std::nullopt;
    const crypto::DatabaseIndexAccess listing =
        store::IndexAccess(*folder, host.store(), crypto::kTrimmedTextDecrypt);
    // The text is read once and serves both the dialog's list and the digit look-up, so the two
    // agree even if the index changes while the dialog is open.
    const std::string indexText = crypto::ReadDatabaseIndex(listing);
    CSelectcheck dialog(kind, DatabasesOfKind(indexText, kind), host.prompter(),
                        &host.ownerWindow());
    if (hooks.openHelp)
        dialog.setHelpOpener(hooks.openHelp);
    std::string& lastFolder = host.lastDatabaseFolder();
    if (const std::string start = DatabaseDialogFolder(lastFolder); !start.empty())
        dialog.setDirectory(QString::fromStdString(start));
    const bool chosen = dialog.choose();
    const session::OpenDatabaseState open = host.openDatabase();
    // Written on cancel too, so that an earlier choice does not linger.
    open.m_databaseChosen = chosen ? 1 : 0;
    if (!chosen)
        return std::nullopt;
    // The reference changes the host's own value: choosing "/data/set1" makes the next dialog
    // start in "/data".
    lastFolder = std::string(platform::DirName(dialog.chosenPath()));
    if (const auto digit = DigestDigitOf(indexText, dialog.chosenPath()))
        open.m_digestType = std::string(1, *digit);
    return dialog.chosenPath();
}

SelfCheckResult SelfCheckChosen(KindHost& host, const std::string& path) {
    const auto folder = BackupFolder(host);
    // Intact here means "not checked".
    if (!folder)
        return SelfCheckResult::Intact;
    const crypto::DatabaseIndexAccess index =
        store::IndexAccess(*folder, host.store(), crypto::kComponentDecryptFileWithKey);
    // The context holds only a reference to the index access, which is why that is a named local
    // outliving the call.
    const SelfCheckResult result =
        CheckChosenDatabase(path, {index, host.openDatabase(), SelfCheckWindows(host)});
    host.ShowDatabaseIntegrityPane();
    return result;
}

bool RunOpenDatabase(ShellHost& host, const OpenHooks& hooks) {
    MainFrameState& state = host.state();
    host.KillTimer(kIdleCountdownTimer);
    // Reset before the dialog, so a cancelled open does not leave an earlier database's Changed or
    // Missing behind.
    state.m_sealState = static_cast<int>(SelfCheckResult::Intact);
    const std::optional<std::string> chosen = ChooseDatabase(host, state.m_mode, hooks);
    if (!chosen)
        return true;
    SelfCheckChosen(host, *chosen);
    // The self-check result does not hold back the list; the list view finds it in m_sealState.
    if (state.m_mode == session::Kind::FileContents)
        host.ShowFileContentsList(hooks);
    return false;
}

void RunOpenDatabaseFromPath(ShellHost& host, const std::string& path, const OpenHooks& hooks) {
    MainFrameState& state = host.state();
    host.KillTimer(kIdleCountdownTimer);
    const auto folder = BackupFolder(host);
    if (!folder)
        return;
    const crypto::DatabaseIndexAccess index = store::IndexAccess(
        *folder, StoreContextOf(state, host.prompter()), crypto::kTrimmedTextDecrypt);
    const bool registered = CheckDatabaseFromPath(
        path, {index, OpenDatabaseStateOf(state), SelfCheckWindows(host)}, host.prompter());
    // Refreshed for a refused path as well, because CheckDatabaseFromPath has already cleared the
    // integrity text.
    host.ShowDatabaseIntegrityPane();
    if (registered)
        host.ShowFileContentsList(hooks);
}

} // namespace database
