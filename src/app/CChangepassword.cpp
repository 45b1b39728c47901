/*
 * Collects three masked password entries and hands them to the caller, which reads them through
 * the getters after the dialog closes. OK accepts whatever was typed, without comparing the new
 * password with its confirmation. The caller can then empty the current password alone, the other
 * two together, or all three, and show the same dialog again. Help goes through a callback and
 * leaves the dialog open.
 */
#include "app/CChangepassword.h"

#include "app/MaskedPasswordEdit.h"
#include "windows/BannerStrip.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The field starts without a parent; it gets one, and with it an owner, when the form layout
// holding it is set on the group box.
MaskedPasswordEdit* PasswordField(const char* name) {
    auto* field = new MaskedPasswordEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setMinimumWidth(290);
    return field;
}

} // namespace

CChangepassword::CChangepassword(std::function<void(const std::string& topic)> help,
                                 QWidget* parent)
    : QDialog(parent), m_help(std::move(help)) {
    setObjectName(QStringLiteral("changepassword"));
    setWindowTitle(QStringLiteral("Password details. "));

    m_editCurrent = PasswordField("edit1260");
    m_editNew = PasswordField("edit1259");
    m_editConfirm = PasswordField("edit1261");
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("Current password:"), m_editCurrent);
    form->addRow(QStringLiteral("New password:"), m_editNew);
    form->addRow(QStringLiteral("Confirm new password:"), m_editConfirm);
    auto* group = new QGroupBox(QStringLiteral("Change password"));
    group->setLayout(form);

    auto* warning = new QLabel(
        QStringLiteral("This could take a long time if you have a large number of databases."));

    auto* buttons = new QDialogButtonBox;
    buttons->setCenterButtons(true);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_btnHelp = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    m_btnHelp->setObjectName(QStringLiteral("button1193"));
    // Keeps OK the button that Enter presses, even while Help has the focus.
    m_btnHelp->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button in the help role makes the box emit neither accepted nor rejected, so its click is
    // connected directly.
    connect(m_btnHelp, &QPushButton::clicked, this, &CChangepassword::OnHelp);

    auto* column = new QVBoxLayout;
    column->addWidget(group);
    column->addWidget(warning);
    column->addStretch(1);
    column->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(column, 1);
    auto* banner = new BannerStrip;
    banner->setObjectName(QStringLiteral("picture1120"));
    layout->addWidget(banner);
    // The tab order follows the fields from the top, though the template lists them the other
    // way round.
    setTabOrder(m_editCurrent, m_editNew);
    // The calls are chained from the top down, each putting its second field right after its
    // first. They come last because tab order needs widgets of the same window, which the layouts
    // above have made these.
    setTabOrder(m_editNew, m_editConfirm);
}

// Like the two getters below, this returns a reference, so the caller should be done with it
// before emptying the fields or destroying the dialog.
const std::string& CChangepassword::currentPassword() const {
    return m_editCurrent->password();
}

const std::string& CChangepassword::newPassword() const {
    return m_editNew->password();
}

const std::string& CChangepassword::confirmation() const {
    return m_editConfirm->password();
}

// The new password and its confirmation stay as typed, so only this entry has to be repeated.
void CChangepassword::EmptyCurrentPassword() {
    m_editCurrent->clearPassword();
}

void CChangepassword::EmptyNewPasswordAndConfirmation() {
    m_editNew->clearPassword();
    m_editConfirm->clearPassword();
}

// Neither OK nor Cancel calls this: the caller still needs the entries after OK, and must ask for
// the clearing itself.
void CChangepassword::Scrub() {
    m_editNew->clearPassword();
    m_editConfirm->clearPassword();
    m_editCurrent->clearPassword();
}

void CChangepassword::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Every showing starts at the current password, as the first did.
    m_editCurrent->setFocus();
}

void CChangepassword::OnHelp() {
    if (m_help)
        m_help(kHelpTopic);
}
