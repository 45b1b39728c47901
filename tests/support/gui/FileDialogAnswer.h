#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <string>

class QFileDialog;

namespace testsupport {

// The text of the dialog's accept button, as the user reads it.
QString AcceptLabel(QFileDialog& dialog);

// What the file dialog of a command showed, and the name it was answered with.
struct FileDialogAnswer {
    std::optional<std::string> path; // none: Cancel
    QString title = {};
    QStringList filters = {};
};

// Answers the next file dialog while it lives: goes to the folder and types the name, as a user
// does. It owns the timer that waits for the dialog, so a command that opens none (Check while a
// report is shown) leaves nothing behind to answer a later test's dialog into an answer that is
// gone. Made before the command runs, kept until it returns.
class FileDialogAnswering {
public:
    explicit FileDialogAnswering(FileDialogAnswer& answer);
    FileDialogAnswering(const FileDialogAnswering&) = delete;
    FileDialogAnswering& operator=(const FileDialogAnswering&) = delete;

private:
    QTimer timer_;
};

} // namespace testsupport
