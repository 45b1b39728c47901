/*
 * Connects the list view's remove commands to the removal code. RegisterRemoveCommands ties each
 * command id to a handler; a criterion handler creates its dialog and passes it with its command
 * through OnRemoveByCriteria, while the selected-files and all-files handlers need no dialog. All
 * of them end in RunFromView, which builds the RemovalContext from the view and its frame, runs
 * the removal and returns its outcome. The context refers to locals of that call, so a removal
 * must finish within it.
 */
#include "filecontents/remove/RemoveFilesCommands.h"

#include "database/CRemoveprogress.h"
#include "filecontents/add/CriteriaCommands.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/FileContentsModel.h"
#include "filecontents/remove/CRemovingabilities.h"
#include "filecontents/remove/CRemovingattributes.h"
#include "filecontents/remove/CRemovingcombo.h"
#include "filecontents/remove/CRemovingcontents.h"
#include "filecontents/remove/CRemovinglocation.h"
#include "filecontents/remove/CRemovingsize.h"
#include "filecontents/remove/CRemovingtime.h"
#include "filecontents/remove/CRemovingtype.h"
#include "session/MainFrameState.h"
#include "session/ShellCommands.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "ui/CommandGuard.h"
#include "windows/FrameStatusBar.h"
#include "windows/ShellHost.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

namespace filecontents {

namespace {

// Gathers what a removal needs from the view and the frame, runs it, and rebuilds the list once
// entries have left the database.
RemovalOutcome RunFromView(CListview& view,
                           const std::function<RemovalOutcome(const RemovalContext&)>& remove) {
    // The backup copy is refused only when the list has entries. An empty list goes on with an
    // entry count of 0, for which the removal does nothing.
    if (view.m_nEntryCount > 0 && RefusedWhileCopyShown(view, CopyShownRefusal::Remove))
        return {RemoveEnd::Failed, 0};
    ShellHost& frame = view.frame();
    ui::Prompter& prompter = frame.prompter();
    // The context keeps a reference to this and a pointer to the status bar below, so both are
    // declared before it and outlive the removal.
    const session::StoreContext store = StoreContextOf(frame.state(), prompter);
    FrameStatusBar status(frame);
    const bool themedBars = frame.state().m_xpStyleProgressBars == 1;
    // The members are filled by position and must follow the order in RemovalContext. The entry
    // count is a copy, so it keeps its value when refreshList rebuilds the view during the run.
    RemovalContext context{view.m_shown,
                           view.m_nEntryCount,
                           store,
                           store::ReadBackupCopySettings(frame.settings()),
                           [&frame, themedBars](const std::string& title) {
                               // The window is made only when the removal asks for it, so a
                               // command that is refused or cancelled in its dialog opens none.
                               // themedBars is captured by value, the frame by reference.
                               auto window = std::make_unique<CRemoveprogress>(&frame.ownerWindow(),
                                                                               themedBars);
                               // The title is set before the window is shown, so it does not
                               // appear untitled. fromStdString reads the text as UTF-8.
                               window->setWindowTitle(QString::fromStdString(title));
                               window->showProgress();
                               return std::unique_ptr<ui::Progress>(std::move(window));
                           },
                           &status,
                           [&view] { view.OnInitialUpdate(); }};
    RemovalOutcome outcome;
    // Failed is set beforehand because an exception in remove skips the assignment below. The
    // default, NotRun, would then claim that nothing had been attempted; this way the caller gets
    // Failed with 0 removed.
    outcome.end = RemoveEnd::Failed;
    ui::RunReportingErrors(prompter, [&] { outcome = remove(context); });
    return outcome;
}

// A command's own dialog, one object for the whole command, so that a dialog shown again holds
// what the user left in it.
template <class Dialog>
RemovalOutcome RemoveWith(CListview& view, const RemoveCriteriaCommand& command,
                          const CriteriaDialogFactory& factory) {
    // The dialog exists before any guard has run, but it is shown only when RunRemoveCommand asks
    // for choices.
    Dialog dialog(&view.frame().ownerWindow());
    return OnRemoveByCriteria(view, command, dialog, factory);
}

} // namespace

// Takes the dialog from the caller, which must keep it alive until this returns. The lambda can
// capture by reference because RunFromView calls it before returning.
RemovalOutcome OnRemoveByCriteria(CListview& view, const RemoveCriteriaCommand& command,
                                  CriteriaDialog& dialog, const CriteriaDialogFactory& factory) {
    ShellHost& frame = view.frame();
    const CriteriaDialogFunction showDialog =
        ShowingDialog(dialog, &frame.ownerWindow(), frame.prompter(), factory);
    return RunFromView(view, [&](const RemovalContext& context) {
        return RunRemoveCommand(context, command, showDialog);
    });
}

RemovalOutcome OnRemoveSize(CListview& view, const CriteriaDialogFactory& factory) {
    return RemoveWith<CRemovingsize>(view, RemoveSizeCommand(), factory);
}

RemovalOutcome OnRemoveLocation(CListview& view, const CriteriaDialogFactory& factory) {
    return RemoveWith<CRemovinglocation>(view, RemoveLocationCommand(), factory);
}

RemovalOutcome OnRemoveType(CListview& view, const CriteriaDialogFactory& factory) {
    return RemoveWith<CRemovingtype>(view, RemoveTypeCommand(), factory);
}

RemovalOutcome OnRemoveTime(CListview& view, const CriteriaDialogFactory& factory) {
    // The clock is read when the command is invoked, not when it is registered, so the dialog
    // opens with the current time.
    return RemoveWith<CRemovingtime>(view, RemoveTimeCommand(LocalNow()), factory);
}

RemovalOutcome OnRemoveAttributes(CListview& view, const CriteriaDialogFactory& factory) {
    return RemoveWith<CRemovingattributes>(view, RemoveAttributesCommand(), factory);
}

RemovalOutcome OnRemoveContents(CListview& view, const CriteriaDialogFactory& factory) {
    return RemoveWith<CRemovingcontents>(view, RemoveContentsCommand(), factory);
}

RemovalOutcome OnRemoveAbilities(CListview& view, const CriteriaDialogFactory& factory) {
    return RemoveWith<CRemovingabilities>(view, RemoveAbilitiesCommand(), factory);
}

RemovalOutcome OnRemoveCombination(CListview& view, const CriteriaDialogFactory& factory) {
    // As with the time command, one clock reading supplies both preset moments.
    return RemoveWith<CRemovingcombo>(view, RemoveCombinationCommand(LocalNow()), factory);
}

// Copies the selection into rows that no longer depend on the model. Qt's selectedRows gives only
// rows selected across all columns, in no promised order, so rows picked as 7, 2, 5 are sorted to
// 2, 5, 7. lineAt then turns each view row into its line number in the database. An empty
// selection gives an empty vector.
std::vector<SelectedRow> SelectedRowsOf(const CListview& view) {
    QModelIndexList selected = view.listControl()->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const FileContentsModel& model = *view.listModel();
    std::vector<SelectedRow> rows;
    rows.reserve(static_cast<size_t>(selected.size()));
    for (const QModelIndex& index : selected)
        rows.push_back(
            {model.lineAt(index.row()), model.pathAt(index.row()), model.digestAt(index.row())});
    return rows;
}

RemovalOutcome OnRemoveSelectedFiles(CListview& view) {
    // The rows are read before the run starts, because refreshList rebuilds the list during it and
    // the row numbers would then point at other entries.
    const std::vector<SelectedRow> rows = SelectedRowsOf(view);
    return RunFromView(view, [&rows](const RemovalContext& context) {
        return RemoveSelectedFiles(context, rows);
    });
}

RemovalOutcome OnRemoveAllFiles(CListview& view) {
    // The same removal that the location "*" leads to, reached here without a dialog.
    return RunFromView(view, [](const RemovalContext& context) { return RemoveAllFiles(context); });
}

namespace {

using CriteriaHandler = RemovalOutcome (*)(CListview&, const CriteriaDialogFactory&);

// Passes an empty dialog factory and drops the outcome, since a table command returns nothing. The
// overload is chosen by the handler's signature: handlers that take a factory come here, those
// taking only the view use the one below.
ListviewCommandTable::Command FromView(CriteriaHandler handler) {
    return {[handler](CListview& view) { handler(view, {}); }};
}

ListviewCommandTable::Command FromView(RemovalOutcome (*handler)(CListview&)) {
    return {[handler](CListview& view) { handler(view); }};
}

} // namespace

// An id and its handler are paired only here, and the handlers share their types, so a swapped
// pair would compile and run the wrong removal.
void RegisterRemoveCommands(ListviewCommandTable& table) {
    table.registerCommand(shell::cmd::kRemoveSelectedFiles, FromView(OnRemoveSelectedFiles));
    table.registerCommand(shell::cmd::kRemoveSize, FromView(OnRemoveSize));
    table.registerCommand(shell::cmd::kRemoveType, FromView(OnRemoveType));
    table.registerCommand(shell::cmd::kRemoveLocation, FromView(OnRemoveLocation));
    table.registerCommand(shell::cmd::kRemoveTime, FromView(OnRemoveTime));
    table.registerCommand(shell::cmd::kRemoveCombination, FromView(OnRemoveCombination));
    table.registerCommand(shell::cmd::kRemoveAllFiles, FromView(OnRemoveAllFiles));
    table.registerCommand(shell::cmd::kRemoveAttributes, FromView(OnRemoveAttributes));
    table.registerCommand(shell::cmd::kRemoveContents, FromView(OnRemoveContents));
    table.registerCommand(shell::cmd::kRemoveAbilities, FromView(OnRemoveAbilities));
}

} // namespace filecontents
