#pragma once

#include "session/FolderPermissions.h"

#include <QIcon>
#include <QTableWidget>
#include <functional>
#include <vector>

class QDialog;
class QHBoxLayout;

// A list of permission entries with the sixteen columns of the permissions windows: the account
// with a tick for full control or a warning otherwise, the domain, then a tick or a cross for each
// right.
class PermissionsList : public QTableWidget {
    Q_OBJECT

public:
    enum Image { kGranted = 0, kDenied = 1, kWarning = 2 };

    explicit PermissionsList(QWidget* parent = nullptr);

    // Replaces the rows.
    void setRows(const std::vector<session::PermissionRow>& rows);
    // The image a cell shows (for tests): kGranted, kDenied, kWarning, or -1 for none.
    int imageAt(int row, int column) const;

    static QIcon ImageIcon(Image image);
};

// The Help (1194) and OK buttons that close both permissions windows' rows of buttons, at the
// right; OK accepts the window.
void AddHelpAndOk(QDialog& window, QHBoxLayout& buttons, std::function<void()> help);
