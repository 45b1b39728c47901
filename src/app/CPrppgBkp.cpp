/*
 * Edits two kinds of backup: copies of the files listed in each database, and copies of the
 * databases themselves with an appended character and a location. showValues() and takeValues()
 * move the settings between the widgets and m_values. The click handlers keep dependent controls
 * enabled or disabled to match the check boxes. Folder choice goes through m_chooseFolder, which
 * can be replaced so that no dialog opens.
 */
#include "app/CPrppgBkp.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace {

// Builds a box without a parent; the layout it is added to gives it one. Text and name are read as
// Latin-1, so only such characters belong in the literals.
QCheckBox* Check(const char* text, const char* name) {
    auto* box = new QCheckBox(QString::fromLatin1(text));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// The Qt dialog returns an empty string when it is cancelled, which becomes "nothing chosen" here.
std::optional<std::string> ChooseFolderInDialog(QWidget* owner) {
    const QString folder = QFileDialog::getExistingDirectory(owner, QString());
    if (folder.isEmpty())
        return std::nullopt;
    return folder.toStdString();
}

} // namespace

CPrppgBkp::CPrppgBkp(database::ConfigurationValues& values, QWidget* parent)
    : ConfigurationPage(values, "configbackup.html", parent), m_chooseFolder(ChooseFolderInDialog) {
    auto* contents = new QGroupBox(QStringLiteral("Database contents"));
    auto* contentsLayout = new QVBoxLayout(contents);
    m_backupListedFiles = Check("Backup the files listed in each database [for possible "
                                "subsequent restoration].   ",
                                "backupListedFiles");
    m_encrypt = Check("Encrypt the backup files. [ 256 bit AES ].", "encryptBackupFiles");
    contentsLayout->addWidget(m_backupListedFiles);
    contentsLayout->addWidget(m_encrypt);
    body()->addWidget(contents);

    auto* database = new QGroupBox(QStringLiteral("Database "));
    auto* databaseLayout = new QVBoxLayout(database);
    m_backupEachDatabase = Check("Backup each database.", "backupEachDatabase");
    databaseLayout->addWidget(m_backupEachDatabase);
    auto* characterRow = new QHBoxLayout;
    m_character = new QLineEdit;
    m_character->setObjectName(QStringLiteral("backupCharacter"));
    // Caps the field at one character, and the pattern below also lets it be empty.
    m_character->setMaxLength(1);
    m_character->setFixedWidth(30);
    // One printable character: anything else would read back as "~".
    m_character->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x7e]?")), m_character));
    m_characterLabel = new QLabel(
        QStringLiteral("Character to append to name of database for backup database name."));
    characterRow->addWidget(m_character);
    characterRow->addWidget(m_characterLabel, 1);
    databaseLayout->addLayout(characterRow);

    m_locationGroup = new QGroupBox(QStringLiteral("Location for backup database:"));
    m_locationGroup->setObjectName(QStringLiteral("locationGroup"));
    auto* locationLayout = new QVBoxLayout(m_locationGroup);
    m_sameAsDatabase = Check("Same as database.", "sameAsDatabase");
    locationLayout->addWidget(m_sameAsDatabase);
    locationLayout->addLayout(PathRow("backupFolder", m_folder, m_browse));
    databaseLayout->addWidget(m_locationGroup);
    body()->addWidget(database);

    // The character and the location wait for "Backup each database.", the folder for a location
    // of its own.
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_character, m_characterLabel, m_locationGroup, m_folder, m_sameAsDatabase, m_browse})
        control->setEnabled(false);
    // Sets texts and ticks only. The enabled states are worked out separately below, starting from
    // everything disabled.
    showValues();
    if (m_values.backupEachDatabase) {
        for (QWidget* control : std::initializer_list<QWidget*>{m_character, m_characterLabel,
                                                                m_locationGroup, m_sameAsDatabase})
            control->setEnabled(true);
        m_character->setFocus();
    }
    // The folder row sits inside m_locationGroup, and Qt keeps children of a disabled group
    // disabled. With "Backup each database." off, enabling the field here therefore takes effect
    // only once the group is enabled.
    if (!m_values.backupBesideDatabase) {
        m_folder->setEnabled(true);
        m_browse->setEnabled(true);
    }
    m_encrypt->setEnabled(m_values.backupListedFiles);

    // clicked is emitted for the user's clicks and not for setChecked(), so showValues() can tick
    // boxes without running these handlers or moving the focus.
    connect(m_backupEachDatabase, &QCheckBox::clicked, this, &CPrppgBkp::OnBackupEachDatabase);
    connect(m_sameAsDatabase, &QCheckBox::clicked, this, &CPrppgBkp::OnSameAsDatabase);
    connect(m_backupListedFiles, &QCheckBox::clicked, this, &CPrppgBkp::OnBackupListedFiles);
    connect(m_browse, &QPushButton::clicked, this, &CPrppgBkp::OnBrowse);
}

void CPrppgBkp::showValues() {
    m_backupListedFiles->setChecked(m_values.backupListedFiles);
    m_encrypt->setChecked(m_values.encryptBackupFiles);
    m_backupEachDatabase->setChecked(m_values.backupEachDatabase);
    m_character->setText(QString::fromStdString(m_values.backupCharacter));
    m_sameAsDatabase->setChecked(m_values.backupBesideDatabase);
    m_folder->setText(QString::fromStdString(m_values.backupFolder));
}

// Reads disabled controls as well, so an encryption tick or a folder survives while the option
// that governs it is off. No field is refused here, so the result is true.
bool CPrppgBkp::takeValues(ui::Prompter&) {
    m_values.backupListedFiles = m_backupListedFiles->isChecked();
    m_values.encryptBackupFiles = m_encrypt->isChecked();
    m_values.backupEachDatabase = m_backupEachDatabase->isChecked();
    m_values.backupCharacter = m_character->text().toStdString();
    m_values.backupBesideDatabase = m_sameAsDatabase->isChecked();
    m_values.backupFolder = m_folder->text().toStdString();
    return true;
}

void CPrppgBkp::OnBackupEachDatabase() {
    const bool on = m_backupEachDatabase->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_character, m_characterLabel,
                                                            m_locationGroup, m_sameAsDatabase})
        control->setEnabled(on);
    if (on) {
        // Puts the cursor in the character field, the first thing to fill in once database backups
        // are on.
        m_character->setFocus();
    } else {
        m_folder->setEnabled(false);
        m_browse->setEnabled(false);
    }
}

// Ticking the box puts back the folder held in m_values and drops text typed since. If the page
// holds "/a" and "/b" was typed but not taken, the field shows "/a" again. Unticking leaves the
// text alone and moves the cursor to it.
void CPrppgBkp::OnSameAsDatabase() {
    const bool beside = m_sameAsDatabase->isChecked();
    m_folder->setEnabled(!beside);
    m_browse->setEnabled(!beside);
    if (beside)
        m_folder->setText(QString::fromStdString(m_values.backupFolder));
    else
        m_folder->setFocus();
}

// Encryption applies to the copies of listed files, so its box is available only while those
// copies are wanted. The tick itself is not changed.
void CPrppgBkp::OnBackupListedFiles() {
    m_encrypt->setEnabled(m_backupListedFiles->isChecked());
}

// The test for an empty path comes before front(), which must not be called on an empty string. A
// choice of "/home/backup" is stored, while "backup" or a cancelled dialog is not.
void CPrppgBkp::OnBrowse() {
    // Only a full path is taken: anything else leaves the last location the page holds.
    if (const std::optional<std::string> chosen = m_chooseFolder(this);
        chosen && !chosen->empty() && chosen->front() == '/')
        m_values.backupFolder = *chosen;
    // showValues() refills the page from m_values, so the character and the ticks taken here are
    // stored first; otherwise they would fall back to their earlier state.
    m_values.backupCharacter = m_character->text().toStdString();
    m_values.backupEachDatabase = m_backupEachDatabase->isChecked();
    m_values.backupListedFiles = m_backupListedFiles->isChecked();
    m_values.backupBesideDatabase = m_sameAsDatabase->isChecked();
    showValues();
}
