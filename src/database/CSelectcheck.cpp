/*
 * Reshapes Qt's file dialog so that choose returns true only with a path found in m_databases. Two
 * ways of input exclude each other: the file name field with the folder view, and the combo box
 * that Find All turns on. Leaving the combo box empties its text, so OnOK can tell the way in use
 * from that text alone. OnOK and accept both test the path with isListed and pass it to confirm,
 * the one place that sets m_confirmed; choose resets that state before exec and reads it
 * afterwards.
 */
#include "database/CSelectcheck.h"

#include "database/OpenDatabase.h"
#include "ui/Prompter.h"
#include "windows/PathLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

// Paths are UTF-8 in std::string and UTF-16 in the widgets. S converts back the same way, so
// isListed can compare a widget's text with the listed paths.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

constexpr const char* kFindAllHint =
    " is not a valid database. To show all valid databases use the  'Find All'  box.";
constexpr const char* kDropDownHint =
    " is not a valid database. A valid database can be selected from the drop-down box.";

} // namespace

CSelectcheck::CSelectcheck(session::Kind kind, std::vector<std::string> databases,
                           ui::Prompter& prompter, QWidget* parent)
    : QFileDialog(parent), m_kind(session::KindRow(kind)), m_databases(std::move(databases)),
      m_prompter(prompter) {
    // The widgets that standard() looks up exist only in Qt's own dialog, so this must come before
    // the first lookup.
    setOption(QFileDialog::DontUseNativeDialog);
    // Keeps the folder view from renaming, deleting or creating anything.
    setOption(QFileDialog::ReadOnly);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(Q(std::string(m_kind.openTitle)));

    // The standard buttons and the type filter give way to the dialog's own controls.
    for (const char* name : {"buttonBox", "fileTypeCombo", "fileTypeLabel"}) {
        if (QWidget* widget = standard(name))
            widget->hide();
    }
    if (auto* label = qobject_cast<QLabel*>(standard("fileNameLabel")))
        label->setText(tr("Database:"));

    m_comboLabel = new QLabel(tr("Database:"), this);
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    // Enter on typed text must not add it to the list of databases.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    KeepPathComboNarrow(m_combo);
    std::vector<std::string> sorted = m_databases;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& path : sorted)
        m_combo->addItem(Q(path));
    // Adding the first item to an empty combo box selects it. Left so, its path would count as the
    // user's choice in OnOK.
    m_combo->setCurrentIndex(-1);
    m_combo->clearEditText();
    m_nDatabaseCount = m_combo->count();
    m_combo->setEnabled(false);
    m_comboLabel->setEnabled(false);
    m_findAll = new QCheckBox(tr("Find All"), this);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    m_help = new QPushButton(tr("Help"), this);
    m_help->setEnabled(false);

    auto* row = new QHBoxLayout;
    row->addWidget(m_comboLabel);
    row->addWidget(m_combo, 1);
    row->addWidget(m_findAll);
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addWidget(m_help);
    // rowCount() is the first free row, so these controls go below Qt's own, across the full
    // width.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());

    connect(ok, &QPushButton::clicked, this, &CSelectcheck::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CSelectcheck::reject);
    connect(m_help, &QPushButton::clicked, this, &CSelectcheck::OnHelp);
    // toggled also fires when code changes the tick, which is why OnFileNameChange blocks it.
    connect(m_findAll, &QCheckBox::toggled, this, &CSelectcheck::OnFindAll);
    connect(this, &QFileDialog::currentChanged, this, &CSelectcheck::OnFileNameChange);
}

// Finds one of Qt's own child widgets by its object name. The result is null when there is none,
// so callers test it before use.
QWidget* CSelectcheck::standard(const char* name) const {
    return findChild<QWidget*>(QString::fromLatin1(name));
}

void CSelectcheck::setHelpOpener(std::function<void(const std::string&)> opener) {
    m_helpOpener = std::move(opener);
    m_help->setEnabled(static_cast<bool>(m_helpOpener));
}

// The result comes from m_confirmed, not from exec. Both fields are reset first, so a dialog shown
// twice can't report the earlier choice.
bool CSelectcheck::choose() {
    m_chosen.clear();
    m_confirmed = false;
    exec();
    return m_confirmed && !m_chosen.empty();
}

// The match is exact: with "/data/a" listed, "/data/./a" is refused.
bool CSelectcheck::isListed(const std::string& path) const {
    return std::find(m_databases.begin(), m_databases.end(), path) != m_databases.end();
}

void CSelectcheck::showFileNameField(bool shown) {
    for (const char* name : {"fileNameEdit", "fileNameLabel"}) {
        if (QWidget* widget = standard(name)) {
            widget->setVisible(shown);
            widget->setEnabled(shown);
        }
    }
    if (QWidget* folderLabel = standard("lookInLabel"))
        folderLabel->setEnabled(shown);
}

void CSelectcheck::OnFindAll(bool checked) {
    if (checked) {
        // A name left here would be hidden but still read by OnOK whenever the combo text is
        // empty.
        if (auto* edit = qobject_cast<QLineEdit*>(standard("fileNameEdit")))
            edit->clear();
        showFileNameField(false);
        m_combo->setVisible(true);
        m_comboLabel->setVisible(true);
        m_combo->setEnabled(true);
        m_comboLabel->setEnabled(true);
        // The box may be ticked before the dialog is on screen, when there is nothing to drop the
        // list down from.
        if (isVisible())
            m_combo->showPopup();
    } else {
        m_combo->clearEditText();
        m_combo->setEnabled(false);
        m_comboLabel->setEnabled(false);
        showFileNameField(true);
    }
}

// Picking a file in the folder view returns the dialog to file name input. The signal is blocked
// because this method does the work of OnFindAll(false) itself.
void CSelectcheck::OnFileNameChange() {
    const QSignalBlocker block(m_findAll);
    m_findAll->setChecked(false);
    m_combo->clearEditText();
    m_combo->setEnabled(false);
    m_comboLabel->setEnabled(false);
    showFileNameField(true);
}

void CSelectcheck::OnOK() {
    const auto* edit = qobject_cast<QLineEdit*>(standard("fileNameEdit"));
    const std::string fileName = edit ? S(edit->text()) : std::string();
    const std::string comboText = S(m_combo->currentText());
    std::string candidate;
    // Combo text wins over the file name. With both empty, OK does nothing and the dialog stays
    // open.
    if (comboText.empty()) {
        if (fileName.empty())
            return;
        // A relative name is taken from the folder on view: "a" in "/data" gives "/data/a". In the
        // root folder the joining gives "//a", so one slash is dropped below to match the listed
        // form "/a".
        candidate =
            fileName.front() == '/' ? fileName : S(directory().absolutePath()) + "/" + fileName;
        if (candidate.starts_with("//"))
            candidate.erase(0, 1);
        if (!isListed(candidate)) {
            m_prompter.error(candidate + kFindAllHint);
            return;
        }
    } else {
        candidate = comboText;
        if (!isListed(candidate)) {
            m_prompter.error(candidate + kDropDownHint);
            return;
        }
    }
    confirm(candidate);
}

void CSelectcheck::accept() {
    // Enter on a typed path or a double click on a file opens a listed database. A folder is
    // entered as usual.
    const QStringList selected = selectedFiles();
    const QString path = selected.isEmpty() ? QString() : selected.first();
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        QFileDialog::accept();
        return;
    }
    // selectedFiles gives absolute paths, so no folder is joined on as in OnOK.
    const std::string chosen = S(path);
    if (!isListed(chosen)) {
        m_prompter.error(chosen + kFindAllHint);
        return;
    }
    confirm(chosen);
}

void CSelectcheck::confirm(const std::string& path) {
    m_chosen = path;
    m_confirmed = true;
    // Ends the dialog through the base class, because accept is overridden here and itself leads
    // to confirm.
    QDialog::done(QDialog::Accepted);
}

void CSelectcheck::reject() {
    // Cancel, Esc and the title bar all end the dialog without a database, whatever was noted.
    m_chosen.clear();
    m_confirmed = false;
    QDialog::done(QDialog::Rejected);
}

void CSelectcheck::OnHelp() {
    if (m_helpOpener)
        m_helpOpener(std::string(m_kind.openHelpTopic));
}
