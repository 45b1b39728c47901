/*
 * Asks for one password in a masked field and hands it to the caller. takePassword runs the dialog
 * modally, takes the text only after OK and empties the field whichever way the dialog ended, so
 * the same instance can be shown again with nothing left in it.
 */
#include "schedule/CLogpassword.h"

#include "windows/BannerStrip.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

CLogpassword::CLogpassword(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("logpassword"));
    setWindowTitle(QStringLiteral("Different Log Password."));

    m_password = new QLineEdit;
    m_password->setObjectName(QStringLiteral("edit1260"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setContextMenuPolicy(Qt::NoContextMenu);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Alternative password:"), m_password);
    auto* group = new QGroupBox(
        QStringLiteral("Enter the altenative password that the log file was encrypted with:"));
    group->setLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* column = new QVBoxLayout;
    column->addWidget(group);
    column->addStretch(1);
    column->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(column, 1);
    layout->addWidget(new BannerStrip);
    m_password->setFocus();
}

std::optional<std::string> CLogpassword::takePassword() {
    std::optional<std::string> typed;
    if (exec() == QDialog::Accepted)
        typed = m_password->text().toStdString();
    // The text has to be taken before this point. The blanks match its length, so 12 typed
    // characters become 12 spaces before the field is cleared.
    m_password->setText(QString(m_password->text().size(), QLatin1Char(' ')));
    m_password->clear();
    return typed;
}
