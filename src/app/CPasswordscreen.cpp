/*
 * Shows a frameless, fixed-size dialog that collects a password and ends as accepted on Enter or
 * rejected on EXIT or Escape. The caller reads the outcome from the dialog result, password() and
 * the flags m_bExit and m_bReset. RESET and HELP leave the dialog open and reach the rest of the
 * program through the Services given at construction.
 */
#include "app/CPasswordscreen.h"

#include "app/ShellArtwork.h"
#include "platform/FileError.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// Places on the 798 by 564 screen: the entry field and the three buttons below it.
const QRect kEntryPlace(14, 315, 263, 23);
// The buttons line up under the entry field: each is 83 wide with a gap of 7, so they start at 14,
// 104 and 194, and the last ends at 277, the field's own right edge (14 + 263).
const QRect kExitPlace(14, 362, 83, 28);
const QRect kHelpPlace(104, 362, 83, 28);
const QRect kResetPlace(194, 362, 83, 28);

// An alpha of 235 out of 255 lets a little of the painted backdrop show through the field.
constexpr char kFieldStyle[] =
    "QLineEdit { background: rgba(255, 255, 255, 235); color: #0f223d; border: 1px solid #9db3d3;"
    " border-radius: 3px; padding: 0 4px; font-size: 13px; }";
constexpr char kButtonStyle[] =
    "QPushButton { color: white; font-weight: bold; letter-spacing: 1px;"
    " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3d6fb0, stop:1 #1d3f6e);"
    " border: 1px solid #9db3d3; border-radius: 3px; }"
    "QPushButton:hover { border-color: #e8b94a; }"
    "QPushButton:pressed { background: #0f223d; }"
    "QPushButton:focus { border-color: #e8b94a; }";

} // namespace

CPasswordscreen::CPasswordscreen(Services services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_services(std::move(services)) {
    setObjectName(QStringLiteral("CPasswordscreen"));
    setWindowTitle(QStringLiteral("Darirudizi"));
    setFixedSize(kWidth, kHeight);

    m_editPassword = new MaskedPasswordEdit(this);
    m_editPassword->setObjectName(QStringLiteral("passwordEntry"));
    m_editPassword->setGeometry(kEntryPlace);
    m_editPassword->setStyleSheet(QString::fromLatin1(kFieldStyle));
    connect(m_editPassword, &QLineEdit::returnPressed, this, &QDialog::accept);

    m_btnExit = makeButton(QStringLiteral("EXIT"), kExitPlace);
    m_btnHelp = makeButton(QStringLiteral("HELP"), kHelpPlace);
    m_btnReset = makeButton(QStringLiteral("RESET"), kResetPlace);
    connect(m_btnExit, &QPushButton::clicked, this, &CPasswordscreen::OnExit);
    connect(m_btnHelp, &QPushButton::clicked, this, &CPasswordscreen::OnHelp);
    connect(m_btnReset, &QPushButton::clicked, this, &CPasswordscreen::OnReset);
}

QPushButton* CPasswordscreen::makeButton(const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, this);
    button->setGeometry(place);
    // No button may take Enter: Enter ends the screen, whatever has the focus.
    button->setAutoDefault(false);
    button->setDefault(false);
    // Tab still reaches the button, but a mouse click doesn't take the focus from the entry field.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    return button;
}

void CPasswordscreen::ClearPassword() {
    m_editPassword->clearPassword();
}

void CPasswordscreen::OnExit() {
    // EXIT and Escape both end in a rejected dialog; this flag is what tells them apart.
    m_bExit = 1;
    reject();
}

void CPasswordscreen::OnHelp() {
    // The hook is optional; without it HELP does nothing.
    if (m_services.openHelp)
        m_services.openHelp(this);
}

void CPasswordscreen::OnReset() {
    // Unlike the two hooks, the prompter has no null test, so it must be set before RESET can be
    // pressed.
    ui::Prompter& prompter = *m_services.prompter;
    if (prompter.askYesNo(kResetQuestion, ui::Icon::Warning) == ui::Answer::Yes) {
        // The folders are asked for only after Yes. A missing hook and unreadable folders both
        // give nullopt, and then no reset is tried.
        const auto folders = m_services.resetFolders ? m_services.resetFolders() : std::nullopt;
        if (folders) {
            try {
                session::ResetForgottenPassword(*folders, m_services.now());
                // Reached only when the reset returns normally; a FileError jumps past it, so the
                // flag never reports a reset that stopped partway.
                m_bReset = 1;
            } catch (const platform::FileError& error) {
                prompter.error("Darirudizi could not reset this file:\n\n" + error.path() + "\n\n" +
                               ui::ReasonText(error.causeName()) +
                               "\n\nNothing was lost; the files reset so far were kept beside "
                               "their new empty versions.");
            }
        }
    }
    // Runs after No, a finished reset and a reported failure alike, so typing can go on at once.
    m_editPassword->setFocus();
}

void CPasswordscreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    artwork::PaintPasswordBackdrop(painter, rect(), kEntryPlace.topLeft());
}

void CPasswordscreen::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter, so both are tested.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event); // Escape ends the screen as Cancel
}

void CPasswordscreen::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done at each showing, so a reused dialog starts in the entry field, wherever the focus was
    // before.
    m_editPassword->setFocus();
}
