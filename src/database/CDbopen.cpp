/*
 * Wraps Qt's open-file dialog so that a caller gets one existing WAV file as a plain byte path.
 */
#include "database/CDbopen.h"

#include <QFile>

CDbopen::CDbopen(QWidget* parent)
    // Names here are case-sensitive: the pattern takes both spellings of the extension.
    : QFileDialog(parent, "Select WAV file.", QString(), "WAV (*.WAV *.wav)") {
    setObjectName("dbopen");
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setOption(QFileDialog::DontUseNativeDialog);
    setLabelText(QFileDialog::Accept, "Select");
}

bool CDbopen::ChooseWavFile(QWidget* parent, std::string& wavFile) {
    CDbopen dialog(parent);
    // The second test guards first(), which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    // encodeName gives the bytes the file system uses for the name.
    wavFile = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return true;
}
