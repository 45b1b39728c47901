/*
 * Builds the dialog for adding all files, whose one choice of its own is among three backup modes.
 * The protected constructor lays out whatever wording it is given. The chosen mode lives in
 * m_nBackupMode: exchangeOwn ties it to the radio buttons, and criteria and setCriteria convert it
 * to and from BackupMode.
 */
#include "filecontents/select/CAddall.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Indexed by backup mode and used only in the object names: mode 1 becomes "radio1144". The button
// group knows the radios by mode, not by these numbers.
constexpr int kRadioIds[] = {1306, 1144, 1205};

} // namespace

CAddall::CAddall(QWidget* parent)
    : CAddall({.title = "Add all files to a database.",
               .helpTopic = "addall.html",
               .objectName = "addall",
               .caption = "Add all files on your system to a database.",
               .radios = {"Don't backup every file.  [ Fast. Will detect any modification of your "
                          "files. File restoration unavailable ].",
                          "Backup every file. [ Slower. Will detect any modification of your "
                          "files. File restoration enabled ]. ",
                          "Backup every file and encrypt backup files. [ Slower. Will detect any "
                          "modification of your files.\n File restoration enabled. Secure backup "
                          "files - 256 bit AES encryption ]."}},
              parent) {}

CAddall::CAddall(const Texts& texts, QWidget* parent)
    : CriteriaDialog(texts.title, texts.helpTopic, 0, parent), m_backup(new QButtonGroup(this)) {
    setObjectName(texts.objectName);

    auto* group = new QGroupBox(texts.caption, this);
    auto* layout = new QVBoxLayout(group);
    layout->setSpacing(8);
    // The index picks the text and the name and becomes the button's id in the group, so radios,
    // kRadioIds and the modes listed at m_nBackupMode must keep one order.
    for (int mode = 0; mode < 3; ++mode) {
        auto* radio = new QRadioButton(texts.radios[mode], group);
        radio->setObjectName(QString("radio%1").arg(kRadioIds[mode]));
        m_backup->addButton(radio, mode);
        layout->addWidget(radio);
    }
    layout->addSpacing(6);
    auto* warning = new QLabel("If you have a large number of files on your system, backing up "
                               "every file could take a considerable length of time.",
                               group);
    layout->addWidget(warning);

    body()->addWidget(group);
    if (texts.offersNotify)
        addNotifyChecks(false);
}

void CAddall::exchangeOwn(bool save) {
    Exchange(save, m_backup, m_nBackupMode);
}

filecontents::AddCriteria CAddall::criteria() const {
    filecontents::AddCriteria criteria;
    criteria.notifyNotAddable = m_bNotifyNotAddable != 0;
    // The cast relies on BackupMode numbering its values as the radios are numbered: 0, 1, 2.
    criteria.backupMode = static_cast<filecontents::BackupMode>(m_nBackupMode);
    return criteria;
}

// Only these two members are restored; the other criteria have no field in this dialog and are
// ignored.
void CAddall::setCriteria(const filecontents::AddCriteria& criteria) {
    m_bNotifyNotAddable = criteria.notifyNotAddable ? 1 : 0;
    m_nBackupMode = static_cast<int>(criteria.backupMode);
}
