#pragma once

#include "filecontents/check/FileChkReport.h"

#include <QWidget>
#include <functional>
#include <string>

class CMainFrame;
class FileTypeCache;
class QTreeWidget;

// The view of a file-contents report: for every changed file the entry as recorded and, under it
// in red on light grey, the values the check found; one page of Config15 rows at a time.
class CFileview : public QWidget {
    Q_OBJECT

public:
    explicit CFileview(CMainFrame& frame, QWidget* parent = nullptr);
    ~CFileview() override;

    // Lists the current page of the report (the current one, or the saved one the frame names).
    void OnInitialUpdate();
    void OnInvertColourScheme();
    void OnGridLines();
    void OnNextPage();
    void OnPreviousPage();
    void OnViewNextReport();
    // Closes the report: the five current component reports are deleted and the idle view comes
    // back in File Contents mode.
    void OnCloseDatabase();

    // Shows the next report of a complete-system chain (the directory-structure report).
    std::function<void()> showNextReport;

    QTreeWidget* listControl() const { return m_list; }
    int m_nPage = 1;
    int m_nPageCount = 0;

    // Shared by every report view of the run.
    static bool s_bInverted;
    static bool s_bGridLines;

private:
    void listLines(const std::vector<filecontents::FileChkLine>& lines);

    CMainFrame& m_frame;
    QTreeWidget* m_list;
    std::unique_ptr<FileTypeCache> m_fileTypes;
};
