/*
 * Builds a settings page of four groups and moves its values between the controls and m_values.
 * The constructor makes the controls, fills them through showValues and sets which of them can be
 * used. While the page is open, clicks change only the controls. takeValues copies them back into
 * m_values, and does so only when both number fields yield a number.
 */
#include "app/CMru.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

CMru::CMru(database::ConfigurationValues& values, bool themesAvailable, QWidget* parent)
    : ConfigurationPage(values, "configinterface.html", parent) {
    auto* recent = new QGroupBox(QStringLiteral("Recently opened databases "));
    auto* recentLayout = new QVBoxLayout(recent);
    m_recentListOn = new QCheckBox(QStringLiteral("Store a list of recently opened databases. "));
    m_recentListOn->setObjectName(QStringLiteral("recentListOn"));
    recentLayout->addWidget(m_recentListOn);
    auto* lengthRow = new QHBoxLayout;
    // The field comes first because UpDown is handed it. The entry constant given to UpDown here
    // is also the one takeValues checks the typed number with, so change both together.
    m_recentListLength = DigitsField("recentListLength", 40);
    m_recentListUpDown =
        UpDown(m_recentListLength, database::kRecentListLengthEntry, "recentListUpDown");
    m_recentListLabel =
        new QLabel(QStringLiteral("Number of databases to list on the database menu."));
    lengthRow->addWidget(m_recentListLength);
    lengthRow->addWidget(m_recentListUpDown);
    lengthRow->addWidget(m_recentListLabel, 1);
    recentLayout->addLayout(lengthRow);
    body()->addWidget(recent);

    auto* bars = new QGroupBox(QStringLiteral("Memory / Disk space"));
    auto* barsLayout = new QHBoxLayout(bars);
    m_infoBarSeconds = DigitsField("infoBarSeconds", 40);
    barsLayout->addWidget(
        new QLabel(QStringLiteral("Update the memory and disk space info bars every:")));
    barsLayout->addWidget(m_infoBarSeconds);
    barsLayout->addWidget(
        UpDown(m_infoBarSeconds, database::kInfoBarSecondsEntry, "infoBarSecondsUpDown"));
    barsLayout->addWidget(new QLabel(QStringLiteral("seconds.")));
    barsLayout->addStretch(1);
    body()->addWidget(bars);

    auto* progress = new QGroupBox(QStringLiteral("Progress bars"));
    auto* progressLayout = new QVBoxLayout(progress);
    m_themedProgressBars = new QCheckBox(QStringLiteral("Themed progress bars."));
    m_themedProgressBars->setObjectName(QStringLiteral("themedProgressBars"));
    progressLayout->addWidget(m_themedProgressBars);
    body()->addWidget(progress);

    auto* fileManager = new QGroupBox(QStringLiteral("File manager"));
    auto* fileManagerLayout = new QVBoxLayout(fileManager);
    m_folderIcons = new QCheckBox(QStringLiteral("Darirudizi folder icon."));
    m_folderIcons->setObjectName(QStringLiteral("folderIcons"));
    fileManagerLayout->addWidget(m_folderIcons);
    body()->addWidget(fileManager);

    // Must follow the creation of all the controls, since showValues writes to each value control
    // through its pointer.
    showValues();
    // setChecked emits no clicked signal, so OnRecentListOn doesn't run for the value just shown.
    // The length controls take their first state straight from m_values instead.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_recentListLength, m_recentListUpDown, m_recentListLabel})
        control->setEnabled(m_values.recentListOn);
    // A disabled box still shows the stored choice, and takeValues writes that same choice back.
    m_themedProgressBars->setEnabled(themesAvailable);
    connect(m_recentListOn, &QCheckBox::clicked, this, &CMru::OnRecentListOn);
}

// Only greys the length controls. The number stays in its field, and takeValues still reads and
// checks it when the list is off.
void CMru::OnRecentListOn() {
    const bool on = m_recentListOn->isChecked();
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_recentListLength, m_recentListUpDown, m_recentListLabel})
        control->setEnabled(on);
}

void CMru::showValues() {
    m_recentListOn->setChecked(m_values.recentListOn);
    ShowNumber(m_recentListLength, m_values.recentListLength);
    ShowNumber(m_infoBarSeconds, m_values.infoBarSeconds);
    m_themedProgressBars->setChecked(m_values.themedProgressBars);
    m_folderIcons->setChecked(m_values.folderIcons);
}

// Reads both numbers before writing to m_values, so a refusal leaves no half-taken page: with a
// good length but refused seconds, the new length isn't stored either.
bool CMru::takeValues(ui::Prompter& prompter) {
    const std::optional<int64_t> length =
        TakeNumber(m_recentListLength, database::kRecentListLengthEntry, prompter);
    // Tests whether there is a number, not its value, so a length of 0 would pass here.
    if (!length)
        return false;
    const std::optional<int64_t> seconds =
        TakeNumber(m_infoBarSeconds, database::kInfoBarSecondsEntry, prompter);
    if (!seconds)
        return false;
    m_values.recentListOn = m_recentListOn->isChecked();
    m_values.recentListLength = *length;
    m_values.infoBarSeconds = *seconds;
    m_values.themedProgressBars = m_themedProgressBars->isChecked();
    m_values.folderIcons = m_folderIcons->isChecked();
    return true;
}
