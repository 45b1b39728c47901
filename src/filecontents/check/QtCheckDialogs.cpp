#include "filecontents/check/QtCheckDialogs.h"

#include "filecontents/check/CChecksummary.h"
#include "filecontents/check/CFilechanges.h"
#include "filecontents/check/CFilerestore.h"
#include "windows/FileTypeCache.h"
#include "windows/KindHost.h"

#include <algorithm>
#include <climits>

QtCheckDialogs::QtCheckDialogs(QWidget* owner, FileTypeCache& fileTypes)
    : m_owner(owner), m_fileTypes(fileTypes) {}

filecontents::ChangeAction
QtCheckDialogs::showChangedFile(const filecontents::ChangedFileDetails& d) {
    CFilechanges dialog(d, m_fileTypes.describe(QString::fromStdString(d.path)).icon, m_owner);
    dialog.onFurtherAnalysis = furtherAnalysis;
    dialog.onHelp = help;
    dialog.exec();
    return static_cast<filecontents::ChangeAction>(dialog.m_nAction);
}

filecontents::ChangedFileAction
QtCheckDialogs::chooseRestoreAction(const filecontents::RestoreChoice& choice) {
    CFilerestore dialog(choice, m_fileTypes.describe(QString::fromStdString(choice.path)).icon,
                        m_owner);
    dialog.onHelp = help;
    dialog.exec();
    return static_cast<filecontents::ChangedFileAction>(dialog.m_nChangedFileAction);
}

void QtCheckDialogs::showSummary(const filecontents::CheckSummary& summary) {
    CChecksummary dialog(summary, m_owner);
    dialog.exec();
}

void FrameStatusBar::beginProgress(const std::string& text, int64_t steps) {
    m_frame.BeginStatusProgress(text, static_cast<int>(std::min<int64_t>(steps, INT_MAX)));
}

void FrameStatusBar::stepProgress(int64_t steps) {
    // The bar holds far fewer steps than a large copy: one visible step per call is enough.
    if (steps > 0)
        m_frame.StepStatusProgress();
}

void FrameStatusBar::endProgress(const std::string& paneText) {
    m_frame.EndStatusProgress(paneText);
}
