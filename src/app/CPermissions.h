#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class PermissionsList;
class QLabel;
class QPushButton;

namespace session {
class FolderPermissions;
}

// The install folder's permissions now, with Strengthen. Closing it with OK is the caller's cue
// to record what it last read (folderRights()).
class CPermissions : public QDialog {
    Q_OBJECT

public:
    CPermissions(session::FolderPermissions& permissions, std::function<void(QWidget*)> openHelp,
                 QWidget* parent = nullptr);

    // Reads the folder and fills the list and the recommendation. A reading that fails leaves
    // them, the button and folderRights() as they were.
    void OnInitDialog();
    void OnStrengthen();
    void OnHelp();

    // The text of the folder as the last reading found it; nothing when no reading succeeded.
    const std::optional<std::string>& folderRights() const { return m_folderRights; }
    PermissionsList* list() const { return m_list; }
    QLabel* recommendation() const { return m_recommendation; }
    QPushButton* strengthenButton() const { return m_strengthen; }

private:
    void showEntries(bool readable);

    session::FolderPermissions& m_permissions;
    std::function<void(QWidget*)> m_openHelp;
    PermissionsList* m_list = nullptr;
    QLabel* m_recommendation = nullptr;
    QPushButton* m_strengthen = nullptr;
    std::optional<std::string> m_folderRights;
};
