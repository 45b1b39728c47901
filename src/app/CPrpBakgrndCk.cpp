/*
 * Offers three check boxes: background checking at system start up, the tray progress bar and the
 * animated tray icon. The constructor builds them in two groups and fills them through
 * showValues(), and takeValues() copies their state back into m_values. The boxes do not depend on
 * one another, so no click handlers are needed.
 */
#include "app/CPrpBakgrndCk.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

CPrpBakgrndCk::CPrpBakgrndCk(database::ConfigurationValues& values, QWidget* parent)
    : ConfigurationPage(values, "configbackgroundchecking.html", parent) {
    auto* startUp = new QGroupBox(QStringLiteral("Start up"));
    auto* startUpLayout = new QVBoxLayout(startUp);
    m_startUp = new QCheckBox(QStringLiteral("Enable background checking at system start up."));
    m_startUp->setObjectName(QStringLiteral("backgroundChecking"));
    startUpLayout->addWidget(m_startUp);
    startUpLayout->addWidget(new QLabel(
        QStringLiteral("[ If there is more than one account on your system then this occurs "
                       "when you log on\ninitially log on to your account ]. ")));
    body()->addWidget(startUp);

    auto* tray = new QGroupBox(QStringLiteral("Status tray"));
    auto* trayLayout = new QVBoxLayout(tray);
    m_trayProgressBar = new QCheckBox(QStringLiteral("Enable status tray progress bar."));
    m_trayProgressBar->setObjectName(QStringLiteral("trayProgressBar"));
    m_animatedIcon = new QCheckBox(QStringLiteral("Animated icon."));
    m_animatedIcon->setObjectName(QStringLiteral("animatedIcon"));
    trayLayout->addWidget(m_trayProgressBar);
    trayLayout->addWidget(m_animatedIcon);
    body()->addWidget(tray);
    // Must follow the creation of all three boxes, since showValues() uses each pointer without a
    // test.
    showValues();
}

// Mirrors takeValues(): a new setting needs a line in both, or it is either not displayed or not
// kept.
void CPrpBakgrndCk::showValues() {
    m_startUp->setChecked(m_values.backgroundChecking);
    m_trayProgressBar->setChecked(m_values.trayProgressBar);
    m_animatedIcon->setChecked(m_values.animatedTrayIcon);
}

// A check box has no invalid state, so the prompter is unused and the answer is true.
bool CPrpBakgrndCk::takeValues(ui::Prompter&) {
    m_values.backgroundChecking = m_startUp->isChecked();
    m_values.trayProgressBar = m_trayProgressBar->isChecked();
    m_values.animatedTrayIcon = m_animatedIcon->isChecked();
    return true;
}
