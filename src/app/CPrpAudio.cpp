/*
 * Lets the user pick the countdown sound and the sound for a detected modification, playing a
 * choice when it is clicked. Each radio button carries an id, and showValues() and takeValues()
 * translate between those ids and m_values. The sound player is held by reference and must outlive
 * the page.
 */
#include "app/CPrpAudio.h"

#include "database/CDbopen.h"
#include "ui/SoundPlayer.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The id of "Bleep." in the countdown group; the click handler plays a sample for this id alone.
constexpr int kBleep = 0;
constexpr int kWavFile = 4;

} // namespace

CPrpAudio::CPrpAudio(database::ConfigurationValues& values, ui::SoundPlayer& samples,
                     QWidget* parent)
    : ConfigurationPage(values, "configaudio.html", parent), m_samples(samples),
      m_chooseWavFile(CDbopen::ChooseWavFile) {
    auto* countdown = new QGroupBox(QStringLiteral("Countdown"));
    auto* countdownLayout = new QVBoxLayout(countdown);
    m_countdown = new QButtonGroup(this);
    countdownLayout->addWidget(Radio("Bleep.", "bleep", m_countdown, 0));
    countdownLayout->addWidget(Radio("Silent.", "countdownSilent", m_countdown, 1));
    body()->addWidget(countdown);

    auto* change = new QGroupBox(QStringLiteral("On Modification Detection"));
    auto* changeLayout = new QVBoxLayout(change);
    // The ids 0 to 4 are stored directly as changeSound, so renumbering a button would change the
    // meaning of values already stored.
    m_changeSound = new QButtonGroup(this);
    changeLayout->addWidget(Radio("Calm.", "calm", m_changeSound, 0));
    changeLayout->addWidget(Radio("Warning.", "warning", m_changeSound, 1));
    changeLayout->addWidget(Radio("Alarm.", "alarm", m_changeSound, 2));
    changeLayout->addWidget(Radio("Silent.", "changeSilent", m_changeSound, 3));
    changeLayout->addWidget(Radio("WAV File", "wavFile", m_changeSound, kWavFile));
    changeLayout->addLayout(PathRow("soundFile", m_soundFile, m_browse));
    body()->addWidget(change);
    // idClicked follows clicks and not setChecked(), so filling the page makes no sound.
    showValues();

    // A click plays the choice as a sample; "Silent." plays nothing.
    connect(m_countdown, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == kBleep)
            m_samples.playSample({ui::SoundRequest::Source::Resource, "blp"});
    });
    connect(m_changeSound, &QButtonGroup::idClicked, this, &CPrpAudio::playSampleOf);
    connect(m_browse, &QPushButton::clicked, this, &CPrpAudio::OnBrowse);
}

// Plays nothing when ChangeSoundFor() returns no request. Text typed into the path field is not
// heard until takeValues() has moved it into m_values.
void CPrpAudio::playSampleOf(int changeSound) {
    // The file heard is the one the page holds (typed and taken, or browsed), as a check would
    // play it once stored.
    if (const std::optional<ui::SoundRequest> sample =
            ui::ChangeSoundFor(changeSound, m_values.changeSoundFile))
        m_samples.playSample(*sample);
}

void CPrpAudio::showValues() {
    if (QAbstractButton* button = m_countdown->button(m_values.silentCountdown ? 1 : 0))
        button->setChecked(true);
    // button() returns null for an id that the group lacks. A stored changeSound of 7, for
    // example, checks nothing instead of crashing.
    if (QAbstractButton* button = m_changeSound->button(m_values.changeSound))
        button->setChecked(true);
    m_soundFile->setText(QString::fromStdString(m_values.changeSoundFile));
}

bool CPrpAudio::takeValues(ui::Prompter&) {
    m_values.silentCountdown = m_countdown->checkedId() == 1;
    // checkedId() is -1 when no button is checked; the stored choice is then kept rather than
    // overwritten with -1.
    if (m_changeSound->checkedId() >= 0)
        m_values.changeSound = m_changeSound->checkedId();
    m_values.changeSoundFile = m_soundFile->text().toStdString();
    // Nothing here is validated, so this page does not hold up leaving the tab or pressing OK.
    return true;
}

void CPrpAudio::OnBrowse() {
    m_chooseWavFile(this, m_values.changeSoundFile);
    showValues();
}
