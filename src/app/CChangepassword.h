#pragma once

#include <QDialog>
#include <functional>
#include <string>

class MaskedPasswordEdit;
class QPushButton;

// "Password details. ": the current password, the new one and its confirmation, each typed
// behind masks. The dialog only collects; the command judges the entries and shows it again with
// the fields it emptied.
class CChangepassword : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kHelpTopic = "changepassword.html";

    // help: shows a help topic (the program's help window, or a test's recorder).
    explicit CChangepassword(std::function<void(const std::string& topic)> help,
                             QWidget* parent = nullptr);

    const std::string& currentPassword() const;
    const std::string& newPassword() const;
    const std::string& confirmation() const;

    void EmptyCurrentPassword();
    void EmptyNewPasswordAndConfirmation();
    // Overwrites the three hidden texts and empties them: the new password, the confirmation,
    // then the current password.
    void Scrub();

    MaskedPasswordEdit* currentField() const { return m_editCurrent; }
    MaskedPasswordEdit* newField() const { return m_editNew; }
    MaskedPasswordEdit* confirmationField() const { return m_editConfirm; }
    QPushButton* helpButton() const { return m_btnHelp; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnHelp();

    std::function<void(const std::string&)> m_help;
    MaskedPasswordEdit* m_editConfirm = nullptr;
    MaskedPasswordEdit* m_editNew = nullptr;
    MaskedPasswordEdit* m_editCurrent = nullptr;
    QPushButton* m_btnHelp = nullptr;
};
