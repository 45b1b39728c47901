/*
 * Shows the check's questions and results as modal Qt dialogs over one owner window, turning each
 * dialog's result into the engine's own enums.
 */
#include "filecontents/check/QtCheckDialogs.h"

#include "filecontents/check/CChecksummary.h"
#include "filecontents/check/CFilechanges.h"
#include "filecontents/check/CFilerestore.h"
#include "windows/FileTypeCache.h"

QtCheckDialogs::QtCheckDialogs(QWidget* owner, FileTypeCache& fileTypes)
    : m_owner(owner), m_fileTypes(fileTypes) {}

filecontents::ChangeAction
QtCheckDialogs::showChangedFile(const filecontents::ChangedFileDetails& d) {
    CFilechanges dialog(d, m_fileTypes.describe(QString::fromStdString(d.path)).icon, m_owner);
    // Set before exec, which returns only once the dialog is closed.
    dialog.onFurtherAnalysis = furtherAnalysis;
    dialog.onHelp = help;
    dialog.exec();
    // The cast checks nothing, so the dialog's action numbers must match the values of
    // ChangeAction.
    return static_cast<filecontents::ChangeAction>(dialog.m_nAction);
}

filecontents::ChangedFileAction
QtCheckDialogs::chooseRestoreAction(const filecontents::RestoreChoice& choice) {
    CFilerestore dialog(choice, m_fileTypes.describe(QString::fromStdString(choice.path)).icon,
                        m_owner);
    dialog.onHelp = help;
    dialog.exec();
    // As above, the dialog's numbers must match ChangedFileAction.
    return static_cast<filecontents::ChangedFileAction>(dialog.m_nChangedFileAction);
}

void QtCheckDialogs::showSummary(const filecontents::CheckSummary& summary) {
    CChecksummary dialog(summary, m_owner);
    dialog.exec();
}
