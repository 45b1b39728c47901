/*
 * Runs a modal Qt file dialog and returns its first selected path.
 */
#include "windows/FileChooser.h"

#include <QFile>

std::optional<std::string> ChooseFile(QWidget* owner, const QString& title, const QString& filter,
                                      QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, title, QString(), filter);
    dialog.setAcceptMode(mode);
    // ExistingFile would refuse a new name, so saving needs AnyFile.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // encodeName gives the bytes Qt uses for file names on this system.
    return QFile::encodeName(dialog.selectedFiles().first()).toStdString();
}
