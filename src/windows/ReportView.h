#pragma once

#include "platform/RecordText.h"
#include "session/DatabaseKind.h"
#include "session/MainFrameState.h"
#include "ui/ChangeColours.h"
#include "ui/CommandTarget.h"
#include "windows/ReportImageList.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

class FileTypeCache;
class ViewFrame;
class QTreeWidget;
namespace session {
class KindReport;
}
class QTreeWidgetItem;

// What every report view does alike: it shows the current report of its kind (or the saved one
// the frame names) one page of Config15 rows at a time, in its kind's colours and grid lines,
// walks the chain of a complete-system check's reports, and on Close deletes the current reports
// and brings back the idle view. A kind's view gives its words, look and columns and turns its
// report's text into rows.
class ReportView : public QWidget, public CommandTarget {
    Q_OBJECT

public:
    // The view's own words.
    struct Texts {
        std::string_view title;      // the main window's title while the view is shown
        std::string_view notChecked; // no current report
        std::string_view noChanges;  // a report with nothing in it
    };
    // How the view's list is coloured and lined.
    enum class Look {
        Own,         // its kind's own colour scheme and grid lines, which its commands turn
        OwnForLists, // the same, and a turn sets the frame's too, which the other lists follow
        Fixed,       // black on white with grid lines, and no commands to turn them
    };
    // Where a row keeps the position of each column's picture in the view's image list (none: -1).
    static constexpr int kImageRole = Qt::UserRole + 1;

    ~ReportView() override;

    session::Kind kind() const { return m_kind; }
    QTreeWidget* listControl() const { return m_list; }
    // Whether the list draws its grid lines now.
    bool showsGridLines() const;

    // Lists the current page. It runs when the view is put in place and after every page,
    // colour or grid-line command.
    void OnInitialUpdate();
    void OnInvertColourScheme();
    void OnGridLines();
    void OnPreviousPage();
    void OnNextPage();
    void OnViewPreviousReport();
    void OnViewNextReport();
    // Closes the report: the current component reports are deleted and the idle view comes back
    // in File Contents mode.
    void OnCloseDatabase();

    bool HasCommandHandler(int id) const override;
    bool OnCommand(int id) override;

    // The screen width that column widths follow: that of the primary screen's room for windows
    // (0 without a screen).
    static int ScreenWidth();

    int m_nPage = 1;
    int m_nPageCount = 0;

protected:
    ReportView(ViewFrame& frame, session::Kind kind, Look look, Texts texts,
               const QStringList& headers, std::span<const int> widths, QWidget* parent);

    // A fill reads the report through once, a piece at a time, and hands each of its lines in
    // turn to the kind's reading, which reads every line as the kind's report and keeps those of
    // the page (a platform::ReportPage of the kind's lines): so a page of a report of any length
    // takes the time of one read through it and the room of a page.
    //
    // The kind's reading for the page of size lines from line first on; it lasts until the next.
    virtual platform::ReportLineTaker& readPage(int64_t first, int64_t size) = 0;
    // Lists the page's rows from what that reading kept (through listPage), read being what it
    // found of the whole report. Gives what the no-changes message looks at (0: nothing to
    // report), or none when the text is not a report of this kind and no such message may follow.
    virtual std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                              const std::string& reportPath) = 0;

    // Lists the current page of a report of lineCount lines: makeRow for each line on the page,
    // in order, until it gives no row. Sets the page count and the page bar, and shows the
    // status-bar progress meanwhile. Gives the number of lines on the page.
    int64_t listPage(int64_t lineCount, const std::function<QTreeWidgetItem*(int64_t)>& makeRow);
    // The same for reports whose lines give any number of rows: makeRows appends the rows of one
    // line, and false ends the listing.
    using RowsOfLine = std::function<bool(int64_t line, QList<QTreeWidgetItem*>& rows)>;
    int64_t listPageRows(int64_t lineCount, const RowsOfLine& makeRows);
    // Says that the report at this path does not read as a report of this kind: it is named as
    // damaged, and nothing of it is listed.
    void refuse(const std::string& reportPath);
    // Before listing, whether or not its lines read as the kind's: when its text is no text as the
    // writers write it (a report decrypted under another password, or a block of it spoilt, even
    // one that lies inside a name or merges two lines) it is named as damaged, nothing of it is
    // listed, and this gives true.
    bool refusedAsDamaged(const platform::ReportReadCounts& read, const std::string& reportPath);
    // After listing the rows of the lines that read: a report that does not read whole is named as
    // no report of the kind and gives none, so no message of its changes follows; else changes.
    std::optional<int64_t> listed(bool whole, int64_t changes, const std::string& reportPath);
    // Gives a row the mark and the colours of its kind of change, across every column.
    void styleRow(QTreeWidgetItem& row, const ui::ReportRowStyle& style) const;
    // A text of the view's own, and a field of the report as a person reads it (escapes decoded,
    // control characters drawn as their pictures, a byte that starts no UTF-8 left as its escape).
    static QString Text(std::string_view text);
    static QString Shown(std::string_view escaped);

    bool inverted() const;
    bool gridLines() const;
    // The width of a column of paths: 240 pixels, 324 on a screen 1280 wide, 440 on one 1600 wide.
    static int PathColumnWidth(int screenWidth);
    // Gives a column's header a picture of the image list.
    void setHeaderImage(int column, int image);
    // Shows the picture at this position of the image list in a column of a row (none: -1), and
    // keeps the position there under kImageRole.
    void setImage(QTreeWidgetItem& row, int column, int image) const;
    // The picture of the folder an item (an escaped path) lies in: the drive (kDrive) for an item
    // directly in "/" or in a mount point, which are the drives' roots here; else the folder of the
    // colour scheme.
    int locationImage(std::string_view escapedPath);
    ViewFrame& frame() { return m_frame; }
    ReportImageList& images() { return m_images; }
    // The types of the listed files, each looked up once.
    FileTypeCache& fileTypes() { return *m_fileTypes; }
    // The position in the image list of the icon of a file's type, found from its name alone
    // (the file is never opened): the plain document when the theme has none. Each type's icon
    // joins the list once a fill.
    int fileTypeImage(const QString& fileName);

private:
    class GridLines;
    struct Command {
        int id;
        void (ReportView::*handler)();
    };
    static const Command* commandOf(int id);

    void applyColours();
    MainFrameState::ReportLook& look() const;
    // The report of the chain's first kind has none before it, that of its last none after it.
    bool firstOfChain() const;
    bool lastOfChain() const;
    void turnPage(int step);
    std::optional<session::KindReport> chooseReport();
    // Reads the report through for the page shown; false when it is missing. A page past the
    // report's last (the report is shorter than at the last fill) becomes its last.
    bool readReport(const session::KindReport& report);

    ViewFrame& m_frame;
    const session::Kind m_kind;
    const Look m_look;
    const Texts m_texts;
    QTreeWidget* m_list;
    GridLines* m_gridLines; // owned by the list
    ReportImageList m_images;
    int64_t m_rowsPerPage = 1;
    const platform::ReportLineTaker* m_read = nullptr; // the reading of the last fill
    std::unique_ptr<FileTypeCache> m_fileTypes;
    QHash<qint64, int> m_typeImages; // icon cache key -> position in m_images
    // The mount points once a row asked where it lies.
    std::optional<std::unordered_set<std::string>> m_mountPoints;
};
