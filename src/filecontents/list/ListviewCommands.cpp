/*
 * Ties the menu commands to the file-contents list view and runs those that reach beyond it:
 * deleting, details and printing. The functions keep no state of their own; they take the view and
 * get the store, the prompter and the session state from its frame. ShowFileContentsList puts the
 * view in place first, and the commands then work on the database that view shows. Deleting the
 * open database, reading its details and printing it run inside RunReportingErrors with the
 * frame's prompter.
 */
#include "filecontents/list/ListviewCommands.h"

#include "database/DatabaseCommands.h"
#include "database/DeleteDatabase.h"
#include "database/OpenDatabase.h"
#include "filecontents/list/CDatabasedetails.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/DatabaseDetails.h"
#include "filecontents/list/ListingPrinter.h"
#include "filecontents/list/PrintListing.h"
#include "session/ShellCommands.h"
#include "ui/CommandGuard.h"
#include "ui/Prompter.h"
#include "windows/ShellHost.h"

#include <QPrintDialog>
#include <QPrinter>

namespace filecontents {

void RegisterListviewCommands(ListviewCommandTable& table) {
    // The lambdas capture nothing and get the view when the command runs, so the table can be
    // filled before a list view exists.
    table.registerCommand(shell::cmd::kInvertColourScheme,
                          {[](CListview& view) { view.OnInvertColourScheme(); }});
    table.registerCommand(shell::cmd::kGridLines, {[](CListview& view) { view.OnGridLines(); }});
    table.registerCommand(shell::cmd::kNextPage, {[](CListview& view) { view.OnNextPage(); }});
    table.registerCommand(shell::cmd::kPreviousPage,
                          {[](CListview& view) { view.OnPreviousPage(); }});
    table.registerCommand(shell::cmd::kCloseDatabase,
                          {[](CListview& view) { view.OnCloseDatabase(); }});
    table.registerCommand(shell::cmd::kDatabaseDetails, {RunDatabaseDetails});
    table.registerCommand(shell::cmd::kPrint, {RunPrintListing});
    table.registerCommand(shell::cmd::kConfiguration,
                          {[](CListview& view) { view.OnAdjustConfiguration(); }});
    table.registerCommand(shell::cmd::kStartScheduledChecking,
                          {[](CListview& view) { view.OnStartScheduledChecking(); }});
    table.registerCommand(shell::cmd::kStartBackgroundChecking,
                          {[](CListview& view) { view.OnStartBackgroundChecking(); }});
}

CListview* ShowFileContentsList(ShellHost& frame, const OpenHooks& hooks) {
    auto* view = new CListview(frame);
    view->setRecentListAdder(hooks.addToRecentList);
    frame.SetActiveView(view);
    // The flag tested next tells how the listing went, so this call has to come before the test.
    // The view is already the frame's active one by then.
    view->OnInitialUpdate();
    if (view->m_bFallbackDeclined) {
        // The state stops naming an open database before the idle view takes over. The caller gets
        // null and must not count on a list view.
        frame.state().m_fileDatabaseOpen = 0;
        frame.ShowAddFilesToolbar();
        frame.ShowRemoveFilesToolbar();
        frame.ShowIdleView();
        return nullptr;
    }
    frame.state().m_sealState = static_cast<int>(database::SelfCheckResult::Intact);
    return view;
}

char OpenDigestDigit(CListview& view) {
    const std::string& digit = view.frame().state().m_digestType;
    return digit.empty() ? '0' : digit[0];
}

bool RefusedWhileCopyShown(CListview& view, CopyShownRefusal command) {
    if (!view.m_shown.isBackupCopy())
        return false;
    std::string text;
    // There is no default: a new CopyShownRefusal value needs its own case, or the warning would
    // begin with an empty line.
    switch (command) {
    case CopyShownRefusal::Add:
        text = "Files can't be added while the backup copy of the database is shown.";
        break;
    case CopyShownRefusal::Remove:
        text = "Files can't be removed while the backup copy of the database is shown.";
        break;
    case CopyShownRefusal::Check:
        text = "Files can't be checked while the backup copy of the database is shown.";
        break;
    case CopyShownRefusal::Delete:
        text = "The database can't be deleted while its backup copy is shown.";
        break;
    }
    view.frame().prompter().warn(text + "\nRestore the database from its backup copy first.");
    return true;
}

void RunDeleteOpenDatabase(CListview& view, const database::CommandHooks& hooks) {
    ShellHost& frame = view.frame();
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Delete))
        return;
    // Starting from NotDone means that a deletion that throws leaves the result untouched and the
    // database open.
    database::DeleteResult result = database::DeleteResult::NotDone;
    ui::RunReportingErrors(frame.prompter(), [&] {
        result =
            database::DeleteDatabase(view.m_strDatabasePath, database::DeleteRoute::ListView,
                                     frame.store(), frame.settings(), hooks.removeFromRecentList);
    });
    // Closing comes last because the deletion still reads the path from the view.
    if (result != database::DeleteResult::NotDone)
        view.OnCloseDatabase();
}

void RunDeleteCommand(ShellHost& frame, const database::CommandHooks& hooks) {
    // The cast gives null for another kind of view as well as for none, and both lead to the
    // dialog.
    if (auto* view = qobject_cast<CListview*>(frame.activeView()))
        RunDeleteOpenDatabase(*view, hooks);
    else
        database::RunDeleteDatabaseDialog(frame, hooks);
}

void RunDatabaseDetails(CListview& view) {
    ShellHost& frame = view.frame();
    // The details are read before the dialog is built, so when the read throws no dialog opens.
    ui::RunReportingErrors(frame.prompter(), [&] {
        const DatabaseDetailsTexts texts = ReadDatabaseDetails(view.m_shown, frame.store());
        CDatabasedetails dialog(texts, &frame.ownerWindow());
        dialog.exec();
    });
}

void RunPrintListing(CListview& view) {
    ShellHost& frame = view.frame();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &frame.ownerWindow());
    // The whole listing is printed, and on the printer chosen.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui::RunReportingErrors(frame.prompter(), [&] {
        // The whole listing is in memory before painting starts, so a database that can't be read
        // never leaves a half-printed job.
        const PrintListing listing =
            ReadPrintListing(view.m_shown, OpenDigestDigit(view), frame.store());
        PrintListingTo(printer, listing);
    });
}

} // namespace filecontents
