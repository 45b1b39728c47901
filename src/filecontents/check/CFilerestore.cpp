/*
 * Asks what becomes of the changed file when its backup is put back, and leaves the answer in
 * m_nChangedFileAction. That number starts as the preset and decides which radio button is checked
 * at first; only accept replaces it, so the caller reads it after the dialog closes, however it
 * closed.
 */
#include "filecontents/check/CFilerestore.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFilerestore::CFilerestore(const filecontents::RestoreChoice& choice, const QIcon& fileIcon,
                           QWidget* parent)
    : CheckDialogBase(parent, "File restore from backup."),
      m_nChangedFileAction(static_cast<int>(choice.preset)) {
    addNameRows(0, "File name:", choice.name, fileIcon.pixmap(32, 32));
    body()->setColumnStretch(2, 1);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    m_choices = new QButtonGroup(this);
    auto* remove =
        new QRadioButton("Restore the original file and delete the changed file.", group);
    remove->setObjectName("choice1201");
    auto* move = new QRadioButton(
        "Restore the original file and move the changed file to the 'Changed Files' folder.",
        group);
    move->setObjectName("choice1202");
    // The ids are the values of ChangedFileAction, 0 for Delete and 1 for MoveToChangedFiles. They
    // must stay equal, because the preset is looked up by id and the checked id is stored as the
    // result.
    m_choices->addButton(remove, 0);
    m_choices->addButton(move, 1);
    groupLayout->addWidget(remove);
    groupLayout->addWidget(move);
    if (QAbstractButton* preset = m_choices->button(m_nChangedFileAction))
        preset->setChecked(true);
    body()->addWidget(group, 1, 0, 1, 5);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    auto* help = new QPushButton("Help", this);
    buttonRow()->addStretch(1);
    buttonRow()->addWidget(ok);
    buttonRow()->addWidget(cancel);
    buttonRow()->addWidget(help);
    connect(ok, &QPushButton::clicked, this, &CFilerestore::accept);
    connect(cancel, &QPushButton::clicked, this, &CFilerestore::reject);
    connect(help, &QPushButton::clicked, this, [this] {
        if (onHelp)
            onHelp();
    });
}

void CFilerestore::accept() {
    // With no button checked checkedId() is -1, which is no valid action, so the earlier value
    // stands.
    if (m_choices->checkedId() >= 0)
        m_nChangedFileAction = m_choices->checkedId();
    QDialog::accept();
}
