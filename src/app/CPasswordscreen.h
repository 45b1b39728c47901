#pragma once

#include "app/MaskedPasswordEdit.h"
#include "session/PasswordReset.h"

#include <QDialog>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

class QPushButton;

namespace ui {
class Prompter;
}

// The screen that takes the password at every start. It only collects and signals: start-up
// derives the key and tests it. The typed characters never stay in the entry field; it shows one
// mask per character.
class CPasswordscreen : public QDialog {
    Q_OBJECT

public:
    // What the screen needs from the rest of the program.
    struct Services {
        ui::Prompter* prompter = nullptr;
        // The folders of the files a reset empties; nothing when they can't be read.
        std::function<std::optional<crypto::InstallationPaths>()> resetFolders;
        // Shows this screen's help topic.
        std::function<void(QWidget* owner)> openHelp;
        std::function<std::time_t()> now = [] { return std::time(nullptr); };
    };

    static constexpr const char* kResetQuestion =
        "This option should only be used if you have forgotten your password, or if an "
        "adversary\n\nhas managed to corrupt vital files neccessary for Darirudizi to function "
        "properly.\n\nIf you just want to change your password select the 'Change Password' menu "
        "item within Darirudizi.\n\nIf you continue your password "
        "will be reset but your Darirudizi database files, backup files and log files will become "
        "inaccessible.\n\nAre you sure you would like to reset Darirudizi.";

    static constexpr int kWidth = 798;
    static constexpr int kHeight = 564;

    explicit CPasswordscreen(Services services, QWidget* parent = nullptr);

    // The hidden password of the last showing.
    const std::string& password() const { return m_editPassword->password(); }
    // Overwrites the hidden password and empties it and the field, ready for the next showing.
    void ClearPassword();

    int m_bExit = 0;  // EXIT was pressed
    int m_bReset = 0; // a forgotten-password reset was made

    QLineEdit* entryField() const { return m_editPassword; }
    QPushButton* exitButton() const { return m_btnExit; }
    QPushButton* helpButton() const { return m_btnHelp; }
    QPushButton* resetButton() const { return m_btnReset; }

    void OnExit();
    void OnReset();
    void OnHelp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* makeButton(const QString& text, const QRect& place);

    Services m_services;
    MaskedPasswordEdit* m_editPassword = nullptr;
    QPushButton* m_btnExit = nullptr;
    QPushButton* m_btnHelp = nullptr;
    QPushButton* m_btnReset = nullptr;
};
