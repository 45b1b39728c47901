#pragma once

#include <QFileDialog>
#include <optional>
#include <string>

// The file chosen in a file dialog of the given title and filter (an empty filter lists every
// file), as the bytes of its path; nothing when the user cancels. A save dialog asks before it
// names a file that exists; an open dialog takes only a file that exists.
std::optional<std::string> ChooseFile(QWidget* owner, const QString& title, const QString& filter,
                                      QFileDialog::AcceptMode mode);
