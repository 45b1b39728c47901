#include "filecontents/add/AddLocationCommand.h"

#include "app/CHelpWindow.h"
#include "app/CMainFrame.h"
#include "database/CAddprogress.h"
#include "database/CListview.h"
#include "database/CSearchsummary.h"
#include "database/DatabaseAccess.h"
#include "database/DatabaseCommands.h"
#include "database/EncryptedDatabaseStore.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/select/CAddlocation.h"
#include "platform/FileError.h"
#include "session/ConfigValues.h"
#include "session/FrameCommands.h"
#include "session/InfoBarTexts.h"
#include "session/MainFrameState.h"
#include "session/Settings.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <QString>

namespace filecontents {

namespace {

template <typename Window>
std::unique_ptr<ui::Progress> ShowWindow(QWidget* owner, bool themedBars,
                                         const std::string& title) {
    auto window = std::make_unique<Window>(owner, themedBars);
    if (!title.empty())
        window->setWindowTitle(QString::fromStdString(title));
    window->showProgress();
    return window;
}

} // namespace

AddOutcome OnAddLocation(QWidget* owner, MainFrameState& frame, const std::string& databasePath,
                         ui::Prompter& prompter, session::Settings& configured,
                         const LocationDialogFactory& dialog) {
    AddOutcome outcome;
    outcome.end = AddEnd::CancelledDropped;
    try {
        const std::optional<std::string> backupFolder =
            session::ReadFolderValue(session::Folder::BackupFiles, prompter);
        if (!backupFolder)
            return outcome;
        const bool themedBars = frame.m_xpStyleProgressBars != 0;
        const platform::MountTable mounts = platform::MountTable::Load();
        database::EncryptedDatabaseStore storage(StoreContextOf(frame, prompter), *backupFolder);

        PrescanContext context;
        context.databasePath = databasePath;
        context.backupFolder = *backupFolder;
        context.backupFiles = configured.isOn(session::Setting::BackupListedFiles);
        context.mounts = &mounts;
        context.freeSpace = [](const std::string& folder) -> std::optional<uint64_t> {
            const auto space = infobar::QueryDiskSpace(folder);
            if (!space)
                return std::nullopt;
            return space->freeToCallerBytes;
        };
        // One dialog for the whole front end, so that it comes back holding what was typed.
        CAddlocation locationDialog(owner);
        locationDialog.setPrompter(prompter);
        locationDialog.setHelpOpener([owner, &prompter](const std::string& topic) {
            OpenHelpTopic(owner, topic, prompter);
        });
        const LocationDialog showDialog =
            dialog ? dialog(owner) : [&](const LocationChoice&) -> std::optional<LocationChoice> {
            if (locationDialog.exec() != QDialog::Accepted)
                return std::nullopt;
            const AddCriteria criteria = locationDialog.criteria();
            return LocationChoice{criteria.location, criteria.notifyListed,
                                  criteria.notifyNotAddable};
        };
        const AddRequest request = PrescanAddLocation(showDialog, context, storage, prompter, [&] {
            return ShowWindow<CSearchsummary>(owner, themedBars, "Searching...");
        });
        if (request.cancelled)
            return outcome;

        AddSettings settings;
        settings.databasePath = databasePath;
        settings.algorithm = crypto::DigestAlgorithmFromDigit(
                                 frame.m_digestType.empty() ? '0' : frame.m_digestType[0])
                                 .value_or(crypto::DigestAlgorithm::Md5);
        settings.backupFiles = context.backupFiles;
        const bool encryptCopies = configured.isOn(session::Setting::EncryptBackupFiles);
        settings.storageText = std::string(1, encryptCopies ? 'N' : 'P');
        settings.backupCopy = database::ReadBackupCopySettings(configured);
        return RunAdd(request, AddCommand{}, settings, storage, mounts, prompter,
                      [&](const std::string& title) {
                          return ShowWindow<CAddprogress>(owner, themedBars, title);
                      });
    } catch (const platform::FileError& error) {
        prompter.error("No files were added to " + databasePath + ".\n" +
                       ui::ReasonText(error.causeName(), error.path()));
    } catch (const std::exception& error) {
        prompter.error("No files were added to " + databasePath + ".\n" + error.what());
    }
    outcome.end = AddEnd::Failed;
    return outcome;
}

namespace {

void AddLocation(CListview& view) {
    if (database::RefusedWhileCopyShown(view, database::CopyShownRefusal::Add))
        return;
    CMainFrame& frame = view.frame();
    const AddOutcome outcome = OnAddLocation(&frame, frame.state(), view.m_strDatabasePath,
                                             frame.prompter(), frame.settings());
    if (outcome.databaseChanged)
        view.OnInitialUpdate();
}

} // namespace

void RegisterAddCommands(ListviewCommandTable& table) {
    table.registerCommand(frame::cmd::kAddLocation, {AddLocation});
}

} // namespace filecontents
