#pragma once

#include "filecontents/check/CheckDialogs.h"

#include <functional>
#include <memory>

class FileTypeCache;
class QWidget;

// The check's dialogs as Qt windows: each is built from the engine's data, shown modally over the
// owner and read back into plain data.
class QtCheckDialogs : public filecontents::CheckDialogs {
public:
    QtCheckDialogs(QWidget* owner, FileTypeCache& fileTypes);

    filecontents::ChangeAction showChangedFile(const filecontents::ChangedFileDetails& d) override;
    filecontents::ChangedFileAction
    chooseRestoreAction(const filecontents::RestoreChoice& choice) override;
    void showSummary(const filecontents::CheckSummary& summary) override;

    std::function<void(const std::string& path)> furtherAnalysis;
    std::function<void()> help;

private:
    QWidget* m_owner;
    FileTypeCache& m_fileTypes;
};
