#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace testsupport {

// What the file dialog of a command showed, and the name it was answered with.
struct FileDialogAnswer {
    std::optional<std::string> path; // none: Cancel
    QString title = {};
    QStringList filters = {};
};

// Answers the next file dialog: goes to the folder and types the name, as a user does. The answer
// lives until the dialog has been answered.
void AnswerFileDialog(FileDialogAnswer& answer);

} // namespace testsupport
