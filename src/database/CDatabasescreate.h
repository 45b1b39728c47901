#pragma once

#include "session/DatabaseKind.h"

#include <QDialog>
#include <functional>
#include <string>

class QButtonGroup;
class QLineEdit;

// "Create a new database.": the name, the folder and, for the kinds that digest files, the digest
// algorithm of a new database. The values stay in the object from one showing to the next.
class CDatabasescreate : public QDialog {
    Q_OBJECT

public:
    // kind: the current mode's kind, which gives the title, the help and whether the digest can
    // be chosen.
    explicit CDatabasescreate(session::Kind kind, QWidget* parent = nullptr);

    // Moves the members into the controls (false) or the controls into the members (true).
    void UpdateData(bool saveAndValidate);

    // Where the Help button's topic is shown.
    void setHelpHandler(std::function<void(const std::string&)> openHelp) {
        m_openHelp = std::move(openHelp);
    }

    // The folder Browse opens in while the location names no folder.
    void setStartFolder(std::string folder) { m_startFolder = std::move(folder); }

    std::string m_strLocation;
    std::string m_strName;
    int m_nDigest = 0; // 0 MD5, 1 SHA1, 2 SHA-256, 3 SHA-512

    QLineEdit* locationEdit() const { return m_location; }
    QLineEdit* nameEdit() const { return m_name; }
    QButtonGroup* digestGroup() const { return m_digest; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnBrowse();
    void OnHelp();

    const session::DatabaseKind& m_kind;
    QLineEdit* m_location;
    QLineEdit* m_name;
    QButtonGroup* m_digest;
    std::function<void(const std::string&)> m_openHelp;
    std::string m_startFolder;
};
