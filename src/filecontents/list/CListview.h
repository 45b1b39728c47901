#pragma once

#include "filecontents/list/FileContentsListing.h"
#include "ui/CommandTarget.h"
#include "windows/FileTypeCache.h"

#include <QIcon>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class CDocu;
class ShellHost;
class FileContentsModel;
class QTableView;

namespace ui {
class Prompter;
}

// The view of an open file-contents database: one page of its entries as a list, the info bars
// and the page bar, and the home of every command on the open database. Its members are the
// working state those commands share.
class CListview : public QWidget, public CommandTarget {
    Q_OBJECT

public:
    explicit CListview(ShellHost& frame, QWidget* parent = nullptr);
    ~CListview() override;

    CDocu& GetDocument();
    ShellHost& frame() { return m_frame; }

    bool HasCommandHandler(int id) const override;
    bool OnCommand(int id) override;

    // Opens the database the frame names and lists its page; also the view's refresh after every
    // change.
    void OnInitialUpdate();

    void OnInvertColourScheme();
    void OnGridLines();
    // The check marks of the two commands.
    bool OnUpdateGridLines() const;
    bool OnUpdateInvertColourScheme() const;
    void OnNextPage();
    void OnPreviousPage();
    // globalPos (-1, -1): asked for from the keyboard.
    void OnContextMenu(QPoint globalPos);
    void OnCloseDatabase();
    // Scheduled checking does not run under this view: its two starts are refused.
    void OnStartScheduledChecking();
    // "Adjust Darirudizi Configuration", as the idle view runs it.
    void OnAdjustConfiguration();
    void OnStartBackgroundChecking();
    // The view's own countdown; no operation arms a timer on this view.
    void OnTimer(int id);

    // Leaves the type icon of the file's name in m_hFileTypeIcon.
    void DescribeFileType(std::string path);

    // Where an opened database is added to the recent-database list (the application's list).
    void setRecentListAdder(std::function<void(const std::string&)> adder) {
        m_addToRecentList = std::move(adder);
    }

    QTableView* listControl() const { return m_list; }
    FileContentsModel* listModel() const { return m_model; }
    // The context menu of the last OnContextMenu, while it is open (for tests).
    QPoint lastContextMenuPosition() const { return m_lastMenuPosition; }

    // Shared working state of the commands on the open database.
    // The stored file shown: the backup copy's path once the view fell back to it. Commands that
    // decrypt, encrypt, seal or copy the database go through m_shown (OpenShownDatabase,
    // CommitShownDatabase), which keep the vector of the database's own path and never seal the
    // copy.
    std::string m_strDatabasePath;
    std::string m_strBackupFolder;
    int m_bBackupCopy = 0;
    int m_bDecryptFailed = 0;
    int m_bFallbackDeclined = 0;
    int m_nPage = 0;
    int m_nPageCount = 0;
    int64_t m_nEntryCount = 0;
    double m_dTotalSize = 0;
    QIcon m_hFileTypeIcon;
    int m_nCountdownSeconds = 0;
    // The database shown: its own path, and the backup copy's once the view fell back to it.
    filecontents::ShownDatabase m_shown;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Files dropped from a file manager are added to the database (OnDropFiles).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyAppearance();
    void setColumnWidths(char digit);
    void setWindowTitleText(const std::string& title);

    ShellHost& m_frame;
    QTableView* m_list;
    FileContentsModel* m_model;
    FileTypeCache m_fileTypes;
    std::function<void(const std::string&)> m_addToRecentList;
    QPoint m_lastMenuPosition;
};
