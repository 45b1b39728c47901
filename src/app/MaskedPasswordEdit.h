#pragma once

#include "session/MaskedPassword.h"

#include <QLineEdit>
#include <string>

// A password field that never keeps what is typed: each keystroke moves into a hidden text and
// the field shows one "*" per hidden character, with the insertion point in front of the masks
// where the next character is looked for. Backspace takes the last character off.
class MaskedPasswordEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit MaskedPasswordEdit(QWidget* parent = nullptr);

    const std::string& password() const { return m_entry.password(); }
    // Overwrites the hidden password and empties it and the field.
    void clearPassword();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onEdited(const QString& fieldText);
    void showMasks(const std::string& display);

    session::MaskedPassword m_entry;
};
