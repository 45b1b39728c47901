/*
 * Runs the creation and deletion dialogs on behalf of the main window. Creation repeats the dialog
 * and CreateDatabasePass until a pass makes a database, then hands over to the list view or the
 * kind's create function, which work from the frame state that the pass has set.
 */
#include "database/DatabaseCommands.h"

#include "database/CDatabasescreate.h"
#include "database/CDatabasesdelete.h"
#include "database/CreateDatabase.h"
#include "database/OpenDatabase.h"
#include "store/DatabaseAccess.h"
#include "ui/CommandGuard.h"
#include "ui/Prompter.h"
#include "windows/ShellHost.h"

namespace database {

namespace {

// The creation dialog until a name is accepted or Cancel: whether a new database was made. The
// dialog, and a help window opened from it, are gone once it returns, before the new database is
// filled.
bool NewDatabaseFromDialog(ShellHost& frame, session::Kind kind, const CommandHooks& hooks) {
    MainFrameState& state = frame.state();
    CDatabasescreate dialog(kind, &frame.ownerWindow());
    dialog.setHelpHandler(hooks.openHelp);
    dialog.m_strLocation = DatabaseDialogFolder(state.m_lastDatabaseFolder);
    dialog.setStartFolder(dialog.m_strLocation);
    bool created = false;
    ui::RunReportingErrors(frame.prompter(), [&] {
        // The same dialog object is shown again after a refused pass, so the user's entries stay
        // except for those the outcome clears.
        while (!created) {
            // Cancel leaves the lambda with created still false, and the remembered folder stays
            // as it was.
            if (dialog.exec() != QDialog::Accepted)
                return;
            dialog.UpdateData(true);
            // The digest choice travels as a digit character, so 3 becomes '3'; this holds for 0
            // to 9 only.
            const NewDatabaseRequest request{dialog.m_strLocation, dialog.m_strName, kind,
                                             static_cast<char>('0' + dialog.m_nDigest)};
            const NewDatabaseOutcome outcome = CreateDatabasePass(
                request, OpenDatabaseStateOf(state), frame.store(), frame.settings());
            if (outcome.clearName)
                dialog.m_strName.clear();
            if (outcome.clearLocation)
                dialog.m_strLocation.clear();
            created = outcome.created;
        }
        state.m_lastDatabaseFolder = dialog.m_strLocation;
    });
    return created;
}

} // namespace

void RunCreateDatabase(ShellHost& frame, const CommandHooks& hooks) {
    MainFrameState& state = frame.state();
    const session::Kind kind = state.m_mode;
    // The order matters: for a kind that can't be created the dialog is not shown at all.
    if (!frame.kindEntryPoints().canCreate(kind) || !NewDatabaseFromDialog(frame, kind, hooks))
        return;
    // For the other kinds an empty create function is skipped, which leaves the new database
    // unfilled.
    if (kind == session::Kind::FileContents)
        frame.ShowFileContentsList(OpenHooks{hooks.addToRecentList, hooks.openHelp});
    else if (const auto& create = frame.kindEntryPoints().of(kind).create)
        create(state.m_databasePath);
}

void RunDeleteDatabaseDialog(ShellHost& frame, const CommandHooks& hooks) {
    CDatabasesdelete dialog(frame.state(), frame.prompter(), frame.settings(),
                            &frame.ownerWindow());
    // The hooks go in before exec, which blocks until the dialog is closed.
    dialog.setRecentListRemover(hooks.removeFromRecentList);
    dialog.setHelpHandler(hooks.openHelp);
    dialog.exec();
}

} // namespace database
