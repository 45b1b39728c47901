/*
 * Edits whether mail is sent after scheduled checks, when, in what form, to whom and with what
 * timeout. One check box governs the rest: OnEmailNotification() enables or disables the controls
 * gathered in m_dependents. showValues() fills the page from m_values, and takeValues() writes it
 * back only once the timeout has been accepted.
 */
#include "app/CPrpemail.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

CPrpemail::CPrpemail(database::ConfigurationValues& values, QWidget* parent)
    : ConfigurationPage(values, "configemail.html", parent) {
    auto* group = new QGroupBox(QStringLiteral("Email notification"));
    auto* layout = new QVBoxLayout(group);
    m_notification = new QCheckBox(QStringLiteral("Enable Email notification."));
    m_notification->setObjectName(QStringLiteral("emailNotification"));
    layout->addWidget(m_notification);

    m_when = new QButtonGroup(this);
    auto* afterEach =
        Radio("Send Email after each scheduled database check.", "afterEachCheck", m_when, 0);
    auto* onChange =
        Radio("Send Email only when modifications are detected.", "onlyOnChange", m_when, 1);
    // Four radio buttons share one parent, where Qt would otherwise treat them as a single
    // exclusive set. The two button groups keep the choice of when separate from the choice of
    // form.
    m_form = new QButtonGroup(this);
    auto* plain = Radio("Send Checking Log as plaintext Email.", "plaintext", m_form, 0);
    auto* attached =
        Radio("Send Checking Log as encrypted Email attachment.", "encryptedAttachment", m_form, 1);
    for (QWidget* radio : {afterEach, onChange, plain, attached})
        layout->addWidget(radio);

    auto* recipientRow = new QHBoxLayout;
    auto* recipientLabel = new QLabel(QStringLiteral("Recipient Email address: "));
    m_recipient = new QLineEdit;
    m_recipient->setObjectName(QStringLiteral("recipient"));
    recipientRow->addWidget(recipientLabel);
    recipientRow->addWidget(m_recipient, 1);
    layout->addLayout(recipientRow);

    auto* timeoutRow = new QHBoxLayout;
    auto* timeoutLabel = new QLabel(QStringLiteral("Timeout:"));
    m_timeout = DigitsField("timeout", 40);
    // The up-down control is built with the same limits object that takeValues() later passes to
    // TakeNumber(), so both work to one range.
    QWidget* upDown = UpDown(m_timeout, database::kEmailTimeoutEntry, "timeoutUpDown");
    auto* minutes = new QLabel(QStringLiteral("minutes."));
    timeoutRow->addWidget(timeoutLabel);
    timeoutRow->addWidget(m_timeout);
    timeoutRow->addWidget(upDown);
    timeoutRow->addWidget(minutes);
    timeoutRow->addStretch(1);
    layout->addLayout(timeoutRow);
    layout->addWidget(
        new QLabel(QStringLiteral("Note: Your Email client may need configuring to allow this.")));
    body()->addWidget(group);

    // Filled after the controls exist and before OnEmailNotification() first runs. The check box
    // itself is left out, since disabling it would leave no way to turn mail on again.
    m_dependents = {afterEach,   onChange,     plain,     attached, recipientLabel,
                    m_recipient, timeoutLabel, m_timeout, upDown,   minutes};
    showValues();
    // setChecked() does not emit clicked, so the first enabled state has to be set by a direct
    // call.
    OnEmailNotification();
    connect(m_notification, &QCheckBox::clicked, this, &CPrpemail::OnEmailNotification);
}

void CPrpemail::OnEmailNotification() {
    for (QWidget* control : m_dependents)
        control->setEnabled(m_notification->isChecked());
}

void CPrpemail::showValues() {
    m_notification->setChecked(m_values.emailNotification);
    // Used without a null test because the constructor gives both groups the ids 0 and 1, the only
    // two asked for here and below.
    m_when->button(m_values.emailOnlyOnChange ? 1 : 0)->setChecked(true);
    m_form->button(m_values.emailLogEncrypted ? 1 : 0)->setChecked(true);
    m_recipient->setText(QString::fromStdString(m_values.emailRecipient));
    ShowNumber(m_timeout, m_values.emailTimeoutMinutes);
}

bool CPrpemail::takeValues(ui::Prompter& prompter) {
    // The only field that can be refused is taken first, so a bad timeout returns before any of
    // m_values has changed.
    const std::optional<int64_t> minutes =
        TakeNumber(m_timeout, database::kEmailTimeoutEntry, prompter);
    if (!minutes)
        return false;
    m_values.emailNotification = m_notification->isChecked();
    // The bool is id 1 in each group: "only when modifications are detected" here and "encrypted
    // Email attachment" on the next line.
    m_values.emailOnlyOnChange = m_when->checkedId() == 1;
    m_values.emailLogEncrypted = m_form->checkedId() == 1;
    m_values.emailRecipient = m_recipient->text().toStdString();
    m_values.emailTimeoutMinutes = *minutes;
    return true;
}
