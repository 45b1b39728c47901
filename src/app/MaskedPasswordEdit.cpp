#include "app/MaskedPasswordEdit.h"

#include <QKeyEvent>

MaskedPasswordEdit::MaskedPasswordEdit(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    setMaxLength(static_cast<int>(session::MaskedPassword::kMaxCharacters));
    setContextMenuPolicy(Qt::NoContextMenu);
    // Only the user's edits count: the field's own write of the masks is not a keystroke.
    connect(this, &QLineEdit::textEdited, this, &MaskedPasswordEdit::onEdited);
}

void MaskedPasswordEdit::clearPassword() {
    m_entry.clear();
    clear();
}

void MaskedPasswordEdit::onEdited(const QString& fieldText) {
    showMasks(m_entry.fieldChanged(fieldText.toStdString()));
}

void MaskedPasswordEdit::showMasks(const std::string& display) {
    setText(QString::fromStdString(display));
    // The next character typed lands in front of the masks, where the handler looks for it.
    setCursorPosition(0);
}

void MaskedPasswordEdit::keyPressEvent(QKeyEvent* event) {
    // The insertion point stays in front of the masks, where the field's own Backspace does
    // nothing: the field takes the key itself.
    if (event->key() == Qt::Key_Backspace) {
        showMasks(m_entry.removeLast());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
