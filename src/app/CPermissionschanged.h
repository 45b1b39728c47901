/*
 * Declares a dialog that compares two sets of permission rows handed over at construction. Its
 * accessors lend out the widgets, which belong to the dialog and go when it is destroyed.
 */
#pragma once

#include "session/FolderPermissions.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class PermissionsList;
class QLabel;

// The install folder's permissions now beside those recorded, under a red headline that says
// whether they changed.
class CPermissionschanged : public QDialog {
    Q_OBJECT

public:
    CPermissionschanged(const std::string& headline, const std::vector<session::PermissionRow>& now,
                        const std::vector<session::PermissionRow>& previous,
                        std::function<void(QWidget*)> openHelp, QWidget* parent = nullptr);

    void OnHelp();

    QLabel* headline() const { return m_headline; }
    PermissionsList* nowList() const { return m_now; }
    PermissionsList* previousList() const { return m_previous; }

private:
    // May be empty; OnHelp() tests it before each call and passes the dialog as the owner.
    std::function<void(QWidget*)> m_openHelp;
    QLabel* m_headline = nullptr;
    PermissionsList* m_now = nullptr;
    PermissionsList* m_previous = nullptr;
};
