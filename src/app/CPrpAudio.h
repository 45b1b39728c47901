#pragma once

#include "app/ConfigurationPage.h"

#include <functional>
#include <string>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class SoundPlayer;
}

// The Audio page: the countdown's sound and the sound of a detected change, each choice heard as
// a sample when it is clicked.
class CPrpAudio : public ConfigurationPage {
    Q_OBJECT

public:
    // Asks for a WAV file and puts its path into the text; false when none was chosen.
    using WavFileChooser = std::function<bool(QWidget* owner, std::string& path)>;

    CPrpAudio(database::ConfigurationValues& values, ui::SoundPlayer& samples,
              QWidget* parent = nullptr);

    void showValues() override;
    bool takeValues(ui::Prompter& prompter) override;
    void setWavFileChooser(WavFileChooser choose) { m_chooseWavFile = std::move(choose); }

    void OnBrowse();

    QButtonGroup* m_countdown;   // 1241 "Bleep." = 0, 1204 "Silent." = 1
    QButtonGroup* m_changeSound; // 1247, 1246, 1242, 1243, 1245 = 0..4
    QLineEdit* m_soundFile;      // 1093
    QPushButton* m_browse;       // 1092

private:
    void playSampleOf(int changeSound);

    ui::SoundPlayer& m_samples;
    WavFileChooser m_chooseWavFile;
};
