/*
 * Provides the frame that the criteria dialogs build on, and the transfer between their controls,
 * members and criteria. A derived constructor adds its parts to the body and may ask for the
 * location and notify boxes. Each showing fills the controls through UpdateData(false); OK runs
 * UpdateData(true), which validates first, then reads the shared controls and lastly the derived
 * dialog's own through exchangeOwn. Shared controls that were never created stay null and are
 * skipped, so their members keep their values.
 */
#include "filecontents/select/CriteriaDialog.h"

#include "windows/BannerStrip.h"
#include "windows/CHelpWindow.h"
#include "windows/Pictures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>
#include <limits>

const char* const CriteriaDialog::kNotifyListedText =
    "Notify if files have been listed previously.";
const char* const CriteriaDialog::kNotifyNotAddableText = "Notify if files cannot be added.";
const char* const CriteriaDialog::kLocationHint = "Enter * for any location.";
const char* const CriteriaDialog::kNotANumberText = "Please enter an integer.";
const char* const CriteriaDialog::kFolderTooLongText =
    "The path of the chosen folder is longer than the location field can hold.";

namespace {

// The members hold UTF-8 while the controls hold QString, so text crosses over through Q and S.
// Passing the length keeps the conversion from depending on a terminating null.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

// Parses in 64 bits so that a number too large for int32_t can still be recognised and refused:
// 2147483647 passes, 2147483648 gives nullopt. Empty text fails the parse and gives nullopt as
// well.
std::optional<int32_t> ReadWholeNumber(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

CriteriaDialog::CriteriaDialog(const char* title, std::string helpTopic, int iconId,
                               QWidget* parent)
    : QDialog(parent), m_helpTopic(std::move(helpTopic)), m_ownPrompter(this) {
    setWindowTitle(QString::fromLatin1(title));
    if (iconId != 0)
        setWindowIcon(IconResource(iconId));

    // Both defaults can be replaced through the setters. getExistingDirectory returns a null
    // string on Cancel, which OnBrowse treats as no choice.
    m_chooseFolder = [](QWidget* owner, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, QString(), start);
    };
    m_openHelp = [this](const std::string& topic) { openHelpInViewer(topic); };

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setObjectName("ok1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancel2");
    buttons->button(QDialogButtonBox::Help)->setObjectName("help1193");
    // OK goes through the overridden accept(), so the dialog closes only when UpdateData(true)
    // succeeds. Cancel goes straight to QDialog::reject, which transfers nothing and so leaves the
    // members alone.
    connect(buttons, &QDialogButtonBox::accepted, this, &CriteriaDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &CriteriaDialog::OnHelp);

    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    // A column of its own keeps the notify boxes below the body, in whatever order a derived
    // constructor adds its parts.
    m_notifyColumn = new QVBoxLayout;
    m_notifyColumn->setSpacing(4);

    auto* column = new QVBoxLayout;
    column->addLayout(m_body);
    column->addLayout(m_notifyColumn);
    column->addStretch(1);
    column->addSpacing(6);
    column->addWidget(buttons);

    auto* layout = new QHBoxLayout(this);
    // Ties the dialog to its size hint, so the user cannot resize it and it follows changes in its
    // contents.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setSpacing(14);
    layout->addLayout(column, 1);
    layout->addWidget(new BannerStrip(this));
}

CriteriaDialog::CriteriaDialog(const DialogFace& face, QWidget* parent)
    : CriteriaDialog(face.title, face.helpTopic, face.iconId, parent) {
    // The copy holds bare pointers, so the face's texts must outlive the dialog, as string
    // literals do.
    m_face = face;
    setObjectName(face.objectName);
}

QString CriteriaDialog::heading() const {
    return QString::fromLatin1(m_face.heading);
}

QString CriteriaDialog::note(const char* text) const {
    return QString::fromLatin1(text).arg(QString::fromLatin1(m_face.verb));
}

QWidget* CriteriaDialog::fieldOrOk(QWidget* field) const {
    return field ? field : m_ok;
}

// Also sets m_location, the one field that UpdateData and OnBrowse work on, so a dialog should
// call this at most once.
QGroupBox* CriteriaDialog::makeLocationGroup(const QString& title, int limit, int controlId) {
    auto* group = new QGroupBox(title, this);
    group->setObjectName("locationGroup");
    m_location = new QLineEdit(group);
    m_location->setObjectName(QString("location%1").arg(controlId));
    m_location->setMinimumWidth(340);
    if (limit > 0)
        m_location->setMaxLength(limit);
    auto* browse = new QPushButton("Browse...", group);
    browse->setObjectName("browse1092");
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // press Browse instead of OK.
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, &CriteriaDialog::OnBrowse);

    auto* row = new QHBoxLayout;
    row->addWidget(m_location, 1);
    row->addWidget(browse);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(row);
    auto* hint = new QLabel(kLocationHint, group);
    // Disabling a label only draws it greyed, which sets the hint apart from the controls.
    hint->setEnabled(false);
    layout->addWidget(hint);
    return group;
}

void CriteriaDialog::addNotifyChecks(bool withListed) {
    if (withListed) {
        m_notifyListed = new QCheckBox(kNotifyListedText, this);
        m_notifyListed->setObjectName("check1122");
        m_notifyColumn->addWidget(m_notifyListed);
    }
    m_notifyNotAddable = new QCheckBox(kNotifyNotAddableText, this);
    m_notifyNotAddable->setObjectName("check1305");
    m_notifyColumn->addWidget(m_notifyNotAddable);
}

QLineEdit* CriteriaDialog::addWalkedLocation(int limit) {
    if (!m_face.addsFiles)
        return nullptr;
    m_body->addWidget(makeLocationGroup("Which are located in:", limit, 1105));
    addNotifyChecks(true);
    return m_location;
}

void Exchange(bool save, QCheckBox* box, int& member) {
    if (save)
        member = box->isChecked() ? 1 : 0;
    else
        box->setChecked(member != 0);
}

void Exchange(bool save, QButtonGroup* group, int& member) {
    // Gives -1 when no button is checked, the same value that some dialogs' members start with.
    if (save)
        member = group->checkedId();
    else
        SetCheckedId(group, member);
}

void Exchange(bool save, QLineEdit* field, std::string& member) {
    if (save)
        member = S(field->text());
    else
        field->setText(Q(member));
}

void Exchange(bool save, QLineEdit* field, int32_t& member) {
    if (!save) {
        field->setText(QString::number(member));
        return;
    }
    if (const std::optional<int32_t> value = ReadWholeNumber(field->text()))
        member = *value;
}

// Ten characters fit 2147483647 but also 9999999999, and the pattern accepts an empty field. The
// limits here therefore only narrow the typing; checkNumber still has to test the value before it
// is read.
void MakeDigitsOnly(QLineEdit* field) {
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
    field->setMaxLength(10);
    field->setAlignment(Qt::AlignRight);
}

bool CriteriaDialog::checkNumber(QLineEdit* field) {
    if (!field->isEnabled() || ReadWholeNumber(field->text()))
        return true;
    prompter().ask({kNotANumberText, {}, ui::Icon::Warning, ui::Buttons::Ok});
    // Focus and selection let the user type the corrected number straight over the refused one.
    field->setFocus();
    field->selectAll();
    return false;
}

bool CriteriaDialog::UpdateData(bool saveAndValidate) {
    // Has to come before the first Exchange, because the transfers below overwrite members one by
    // one and cannot be undone.
    if (saveAndValidate && !validateOwn())
        return false;
    if (m_location)
        Exchange(saveAndValidate, m_location, m_strLocation);
    if (m_notifyListed)
        Exchange(saveAndValidate, m_notifyListed, m_bNotifyListed);
    if (m_notifyNotAddable)
        Exchange(saveAndValidate, m_notifyNotAddable, m_bNotifyNotAddable);
    exchangeOwn(saveAndValidate);
    // Enabling depends on the values just put into the controls, so it comes last. Saving changes
    // no control and needs no sync.
    if (!saveAndValidate)
        syncEnabling();
    return true;
}

void CriteriaDialog::fillShared(filecontents::AddCriteria& criteria) const {
    criteria.location = m_strLocation;
    criteria.notifyListed = m_bNotifyListed != 0;
    criteria.notifyNotAddable = m_bNotifyNotAddable != 0;
}

void CriteriaDialog::takeShared(const filecontents::AddCriteria& criteria) {
    m_strLocation = criteria.location;
    m_bNotifyListed = criteria.notifyListed ? 1 : 0;
    m_bNotifyNotAddable = criteria.notifyNotAddable ? 1 : 0;
}

void CriteriaDialog::accept() {
    if (UpdateData(true))
        QDialog::accept();
}

void CriteriaDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. Refilling the controls then would replace the user's unsaved edits with the old
    // member values.
    if (event->spontaneous())
        return;
    UpdateData(false);
    if (m_firstFocus)
        m_firstFocus->setFocus();
}

void CriteriaDialog::OnBrowse() {
    const QString folder = m_chooseFolder ? m_chooseFolder(this, m_location->text()) : QString();
    // Only a local folder becomes the location; a cancelled browser leaves it as it was. The
    // other controls are not touched, so every other choice stays as the user set it.
    if (!folder.startsWith('/'))
        return;
    // QLineEdit::setText cuts text at maxLength, so without this test a 300-character folder in a
    // field limited to 260 would turn into a different path.
    if (m_location->maxLength() < folder.size()) {
        prompter().ask({kFolderTooLongText, {}, ui::Icon::Information, ui::Buttons::Ok});
        return;
    }
    m_location->setText(folder);
    m_ok->setFocus();
}

void CriteriaDialog::OnHelp() {
    if (m_openHelp)
        m_openHelp(m_helpTopic);
}

void CriteriaDialog::openHelpInViewer(const std::string& topic) {
    OpenHelpTopic(this, topic, prompter());
}
