#pragma once

#include <QFileDialog>
#include <string>

// The file dialog with which the sound settings pick the WAV file played when a check finds a
// change: an open-file dialog titled "Select WAV file." whose OK button reads "Select".
class CDbopen : public QFileDialog {
    Q_OBJECT

public:
    explicit CDbopen(QWidget* parent = nullptr);

    // Runs the dialog; on OK puts the chosen file's full path into wavFile and returns true. Cancel
    // leaves wavFile as it was.
    static bool ChooseWavFile(QWidget* parent, std::string& wavFile);
};
