/*
 * Adds single files to the database open in a list view, from the file dialog, a drop or the
 * clipboard. Each route first refuses if a copy is shown, then runs the add inside a progress
 * window and reloads the view when its contents may have changed. Pasting only extracts the paths
 * and joins the drop route.
 */
#include "filecontents/add/AddFileCommands.h"

#include "database/CAddprogress.h"
#include "filecontents/add/AddFiles.h"
#include "filecontents/add/CFileadd.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/DroppedPaths.h"
#include "filecontents/list/ListviewCommands.h"
#include "ui/CommandGuard.h"
#include "ui/Prompter.h"
#include "windows/ShellHost.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

namespace filecontents {

namespace {

OpenDatabase OpenDatabaseOf(CListview& view) {
    return OpenDatabase{view.m_strDatabasePath, OpenDigestDigit(view)};
}

// Runs an add in the add window titled with the database, which closes again afterwards.
template <typename Add> void WithAddWindow(CListview& view, Add&& add) {
    // The window lives on this stack frame and add receives it by reference, so add must finish
    // its use of it before returning. finish() comes after the error-reporting wrapper, so a
    // failure reported there does not leave the window open.
    ShellHost& frame = view.frame();
    CAddprogress progress(&frame.ownerWindow(), frame.state().m_xpStyleProgressBars == 1);
    progress.setWindowTitle(QString::fromStdString("Adding file to: " + view.m_strDatabasePath));
    progress.showProgress();
    ui::RunReportingErrors(frame.prompter(), [&] { add(progress); });
    progress.finish();
}

} // namespace

void RunAddSpecificFile(CListview& view) {
    ShellHost& frame = view.frame();
    // Tested before the dialog opens, so nobody picks a file only to be refused.
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Add))
        return;
    CFileadd dialog(&frame.ownerWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // encodeName gives the name in the bytes the file system uses, which the std::string path
    // needs. Just the first selected file is taken.
    const std::string path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    // Stays NotAdded if the add fails before assigning a result, and the view is then not
    // reloaded.
    AddStatus status = AddStatus::NotAdded;
    WithAddWindow(view, [&](ui::Progress& progress) {
        status =
            AddSpecificFile(OpenDatabaseOf(view), path, progress, frame.store(), frame.settings());
    });
    // A cancelled add reloads the view as well, whereas NotAdded leaves the list and its position
    // alone.
    if (status == AddStatus::Added || status == AddStatus::Cancelled)
        view.OnInitialUpdate();
}

void RunAddDroppedFiles(CListview& view, const std::vector<std::string>& paths, bool pasted) {
    ShellHost& frame = view.frame();
    if (RefusedWhileCopyShown(view, CopyShownRefusal::Add))
        return;
    // Declared outside the callback so that it outlives the add window: the summary is shown after
    // that window has closed, even when no file was added.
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
    // The clipboard may offer no data at all, hence the null test before hasUrls().
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls()) {
        view.frame().prompter().inform("There are no files on the clipboard.");
        return;
    }
    // The copy-shown refusal is left to this call, so an empty clipboard is reported first even
    // while a copy is shown.
    RunAddDroppedFiles(view, LocalPathsOf(*data), true);
}

} // namespace filecontents
