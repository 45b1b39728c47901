#include "database/DatabaseCommands.h"

#include "database/AddFiles.h"
#include "database/CAddprogress.h"
#include "database/CDatabasedetails.h"
#include "database/CDatabasescreate.h"
#include "database/CDatabasesdelete.h"
#include "database/CFileadd.h"
#include "database/CListview.h"
#include "database/CreateDatabase.h"
#include "database/DatabaseDetails.h"
#include "database/DeleteDatabase.h"
#include "database/DroppedPaths.h"
#include "database/ListingPrinter.h"
#include "database/OpenDatabase.h"
#include "database/OpenDatabaseCommand.h"
#include "database/PrintListing.h"
#include "store/DatabaseAccess.h"
#include "ui/CommandGuard.h"
#include "ui/Prompter.h"
#include "windows/KindHost.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>

namespace database {

namespace {

OpenDatabase OpenDatabaseOf(CListview& view) {
    const std::string& digit = view.frame().state().m_digestType;
    return OpenDatabase{view.m_strDatabasePath, digit.empty() ? '0' : digit[0]};
}

// Runs an add in the add window titled with the database, which closes again afterwards.
template <typename Add> void WithAddWindow(CListview& view, Add&& add) {
    KindHost& frame = view.frame();
    CAddprogress progress(&frame.ownerWindow(), frame.state().m_xpStyleProgressBars == 1);
    progress.setWindowTitle(QString::fromStdString("Adding file to: " + view.m_strDatabasePath));
    progress.showProgress();
    ui::RunReportingErrors(frame.prompter(), [&] { add(progress); });
    progress.finish();
}

} // namespace

bool RefusedWhileCopyShown(CListview& view, CopyShownRefusal command) {
    if (!view.m_shown.isBackupCopy())
        return false;
    std::string text;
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

void RunCreateDatabase(KindHost& frame, const CommandHooks& hooks) {
    MainFrameState& state = frame.state();
    ui::Prompter& prompter = frame.prompter();
    const session::Kind kind = state.m_mode;
    if (!frame.kindEntryPoints().canCreate(kind))
        return;
    CDatabasescreate dialog(kind, &frame.ownerWindow());
    dialog.setHelpHandler(hooks.openHelp);
    dialog.m_strLocation = DatabaseDialogFolder(state.m_lastDatabaseFolder);
    dialog.setStartFolder(dialog.m_strLocation);
    bool created = false;
    ui::RunReportingErrors(prompter, [&] {
        while (!created) {
            if (dialog.exec() != QDialog::Accepted)
                return;
            dialog.UpdateData(true);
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
    if (!created)
        return;
    if (kind == session::Kind::FileContents)
        ShowFileContentsList(frame, OpenHooks{hooks.addToRecentList, hooks.openHelp});
    else if (const auto& create = frame.kindEntryPoints().of(kind).create)
        create(state.m_databasePath);
}

void RunDeleteDatabaseDialog(KindHost& frame, const CommandHooks& hooks) {
    CDatabasesdelete dialog(frame.state(), frame.prompter(), frame.settings(),
                            &frame.ownerWindow());
    dialog.setRecentListRemover(hooks.removeFromRecentList);
    dialog.setHelpHandler(hooks.openHelp);
    dialog.exec();
}

void RunDeleteOpenDatabase(CListview& view, const CommandHooks& hooks) {
    KindHost& frame = view.frame();
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Delete))
        return;
    DeleteResult result = DeleteResult::NotDone;
    ui::RunReportingErrors(frame.prompter(), [&] {
        result = DeleteDatabase(view.m_strDatabasePath, DeleteRoute::ListView, frame.store(),
                                frame.settings(), hooks.removeFromRecentList);
    });
    if (result != DeleteResult::NotDone)
        view.OnCloseDatabase();
}

void RunDeleteCommand(KindHost& frame, const CommandHooks& hooks) {
    if (auto* view = qobject_cast<CListview*>(frame.activeView()))
        RunDeleteOpenDatabase(*view, hooks);
    else
        RunDeleteDatabaseDialog(frame, hooks);
}

void RunAddSpecificFile(CListview& view) {
    KindHost& frame = view.frame();
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Add))
        return;
    CFileadd dialog(&frame.ownerWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    AddStatus status = AddStatus::NotAdded;
    WithAddWindow(view, [&](ui::Progress& progress) {
        status =
            AddSpecificFile(OpenDatabaseOf(view), path, progress, frame.store(), frame.settings());
    });
    if (status == AddStatus::Added || status == AddStatus::Cancelled)
        view.OnInitialUpdate();
}

void RunAddDroppedFiles(CListview& view, const std::vector<std::string>& paths, bool pasted) {
    KindHost& frame = view.frame();
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Add))
        return;
    AddFilesSummary summary;
    WithAddWindow(view, [&](ui::Progress& progress) {
        summary =
            AddFilesByPath(OpenDatabaseOf(view), paths, progress, frame.store(), frame.settings());
    });
    if (summary.added > 0)
        view.OnInitialUpdate();
    frame.prompter().inform(AddSummaryText(summary, pasted));
}

void RunPasteFiles(CListview& view) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls()) {
        view.frame().prompter().inform("There are no files on the clipboard.");
        return;
    }
    RunAddDroppedFiles(view, LocalPathsOf(*data), true);
}

void RunDatabaseDetails(CListview& view) {
    KindHost& frame = view.frame();
    ui::RunReportingErrors(frame.prompter(), [&] {
        const DatabaseDetailsTexts texts = ReadDatabaseDetails(view.m_shown, frame.store());
        CDatabasedetails dialog(texts, &frame.ownerWindow());
        dialog.exec();
    });
}

void RunPrintListing(CListview& view) {
    KindHost& frame = view.frame();
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &frame.ownerWindow());
    // The whole listing is printed, and on the printer chosen.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize |
                      QAbstractPrintDialog::PrintCollateCopies);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui::RunReportingErrors(frame.prompter(), [&] {
        const PrintListing listing =
            ReadPrintListing(view.m_shown, OpenDatabaseOf(view).digestDigit, frame.store());
        PrintListingTo(printer, listing);
    });
}

} // namespace database
