#pragma once

#include "filecontents/select/AddCriteria.h"
#include "windows/ButtonGroups.h"
#include "windows/QtPrompter.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// How a dialog whose layout the Add and Remove menus share shows itself: its caption, help page and
// icon, the wording of its criterion's group and notes, and whether it is the Add menu's, which
// asks for a location to walk and offers the notify boxes.
struct DialogFace {
    const char* objectName;
    const char* title;
    const char* helpTopic;
    int iconId;
    const char* heading; // the title of the criterion's group
    const char* verb;    // what the notes say is done with the files: "add" or "remove"
    bool addsFiles;
};

// What the criteria dialogs of the Add menu share: the picture strip at the right edge, OK, Cancel
// and Help, the location with its Browse button, the two notify boxes, and the data exchange
// between the members and the controls. A dialog object keeps its members from one showing to the
// next, so a front end that shows it again finds the choices made last; Cancel leaves them as they
// were.
class CriteriaDialog : public QDialog {
    Q_OBJECT

public:
    // Picks a folder for Browse; an empty result means none was chosen.
    using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
    // Shows a help topic by its page name ("addlocation.html").
    using HelpOpener = std::function<void(const std::string& topic)>;

    void setFolderChooser(FolderChooser chooser) { m_chooseFolder = std::move(chooser); }
    void setHelpOpener(HelpOpener opener) { m_openHelp = std::move(opener); }
    // Where the dialog's own messages go (a refused field, an over-long folder).
    void setPrompter(ui::Prompter& prompter) { m_prompter = &prompter; }

    const std::string& helpTopic() const { return m_helpTopic; }

    // Moves the members into the controls (false), or the controls into the members (true). Before
    // reading back, a field that does not hold what it must is said, gets the focus, and false is
    // returned with every member left as it was.
    bool UpdateData(bool saveAndValidate);

    // The members as the engines take them.
    virtual filecontents::AddCriteria criteria() const = 0;
    // Presets the members from criteria, as a front end does before showing the dialog.
    virtual void setCriteria(const filecontents::AddCriteria& criteria) = 0;

    // Shared members; each dialog shows those it has controls for.
    std::string m_strLocation;
    int m_bNotifyListed = 0;
    int m_bNotifyNotAddable = 0;

    // Texts the dialogs show.
    static const char* const kNotifyListedText;
    static const char* const kNotifyNotAddableText;
    static const char* const kLocationHint;
    static const char* const kNotANumberText;
    static const char* const kFolderTooLongText;

public slots:
    void accept() override;

protected:
    // title: the caption; iconId: the window icon's resource number (0 for none).
    CriteriaDialog(const char* title, std::string helpTopic, int iconId, QWidget* parent);
    explicit CriteriaDialog(const DialogFace& face, QWidget* parent);

    const DialogFace& face() const { return m_face; }
    // The face's heading, and a note with the face's verb put in for %1.
    QString heading() const;
    QString note(const char* text) const;

    // The column left of the picture strip, above the notify boxes and the buttons.
    QVBoxLayout* body() const { return m_body; }

    // A group with the location field, Browse and "Enter * for any location."; limit 0 means
    // unlimited.
    QGroupBox* makeLocationGroup(const QString& title, int limit, int controlId);
    // The notify boxes below the body; "listed" only where the dialog asks about listed files.
    void addNotifyChecks(bool withListed);
    // The Add menu's "Which are located in:" below the body, and both notify boxes; returns the
    // location field, or null for a dialog of the Remove menu, which takes neither.
    QLineEdit* addWalkedLocation(int limit);
    void setFirstFocus(QWidget* widget) { m_firstFocus = widget; }
    QPushButton* okButton() const { return m_ok; }
    // The field, or OK where the dialog has none to start in.
    QWidget* fieldOrOk(QWidget* field) const;

    // Each dialog's own members, in the order of their transfer.
    virtual void exchangeOwn(bool save) = 0;
    // Whether every field of the dialog can be read back.
    virtual bool validateOwn() { return true; }
    // After the controls were filled: controls whose state follows another's.
    virtual void syncEnabling() {}

    // A whole number from 0 to 2147483647, or a disabled field, which keeps its member.
    bool checkNumber(QLineEdit* field);

    ui::Prompter& prompter() { return m_prompter ? *m_prompter : m_ownPrompter; }

    // Fills the shared fields of criteria from the shared members.
    void fillShared(filecontents::AddCriteria& criteria) const;
    void takeShared(const filecontents::AddCriteria& criteria);

    void showEvent(QShowEvent* event) override;

private:
    void OnBrowse();
    void OnHelp();
    void openHelpInViewer(const std::string& topic);

    std::string m_helpTopic;
    DialogFace m_face{};
    QVBoxLayout* m_body = nullptr;
    QVBoxLayout* m_notifyColumn = nullptr;
    QPushButton* m_ok = nullptr;
    QLineEdit* m_location = nullptr;
    QCheckBox* m_notifyListed = nullptr;
    QCheckBox* m_notifyNotAddable = nullptr;
    QWidget* m_firstFocus = nullptr;
    FolderChooser m_chooseFolder;
    HelpOpener m_openHelp;
    QtPrompter m_ownPrompter;
    ui::Prompter* m_prompter = nullptr;
};

// The data exchange of one control and its member: save reads the control into the member, else
// the member is shown in the control.
void Exchange(bool save, QCheckBox* box, int& member);
void Exchange(bool save, QButtonGroup* group, int& member);
void Exchange(bool save, QLineEdit* field, std::string& member);
// A digits-only field; one that holds no number keeps its member (only a disabled field can, as
// reading back checks the enabled ones first).
void Exchange(bool save, QLineEdit* field, int32_t& member);
// Makes a field take digits only, as many as the largest size has.
void MakeDigitsOnly(QLineEdit* field);
