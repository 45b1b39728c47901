#pragma once

#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;

// Asks for the password that an imported log was encrypted with on another installation.
class CLogpassword : public QDialog {
    Q_OBJECT

public:
    explicit CLogpassword(QWidget* parent = nullptr);

    QLineEdit* passwordField() const { return m_password; }

    // Shows the dialog; the typed text after OK, nothing after Cancel. The field is overwritten
    // with blanks and emptied before the text is handed on.
    std::optional<std::string> takePassword();

private:
    QLineEdit* m_password = nullptr;
};
