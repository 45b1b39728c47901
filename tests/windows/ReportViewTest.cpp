#include "windows/ReportView.h"

#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "dirstructure/CDirview.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/FileChkReport.h"
#include "permissions/CPermview.h"
#include "platform/FileFacts.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "registry/CRegview.h"
#include "services/CServview.h"
#include "session/KindReport.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/ReportViewFixture.h"
#include "windows/FileTypeCache.h"
#include "windows/PictureNumbers.h"
#include "windows/ReportChain.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using session::Kind;

namespace {

// A report view of another kind than file contents: one row per line of its report.
class LinesView : public ReportView {
public:
    explicit LinesView(CMainFrame& frame)
        : ReportView(frame, Kind::DirectoryStructure, Look::Own,
                     {.title = "Lines Report.",
                      .notChecked = "Not checked.",
                      .noChanges = "Nothing to report."},
                     {"Line"}, kWidths, nullptr) {}

private:
    static constexpr int kWidths[] = {200};

    platform::ReportLineTaker& readPage(int64_t first, int64_t size) override {
        return m_page.emplace([](std::string_view raw) { return raw; },
                              platform::ReportLineEnds::AnyLineFeed, static_cast<size_t>(first),
                              static_cast<size_t>(size));
    }
    std::optional<int64_t> listReport(const platform::ReportReadCounts& read,
                                      const std::string&) override {
        listPage(static_cast<int64_t>(read.count), [&](int64_t i) -> QTreeWidgetItem* {
            const size_t at = static_cast<size_t>(i) - m_page->first();
            if (at >= m_page->lines().size())
                return nullptr;
            const std::string_view line = m_page->lines()[at];
            return new QTreeWidgetItem(QStringList{QString::fromUtf8(line.data(), line.size())});
        });
        return static_cast<int64_t>(read.count);
    }

    std::optional<platform::ReportPage<std::string_view>> m_page;
};

struct ReportViewFixture : ::testing::Test {
    ReportViewFixture() {
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
        inst.prompter.clear();
    }

    session::KindReport current(Kind kind) const {
        return session::KindReport::Current(inst.installFolder, kind);
    }
    void writeReport(Kind kind, const std::string& text) {
        current(kind).write(text, inst.store());
    }
    int rows() const {
        return static_cast<ReportView*>(frame.activeView())->listControl()->topLevelItemCount();
    }

    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
};

} // namespace

TEST_F(ReportViewFixture, AFillSaysWhatBecameOfTheReport) {
    struct Case {
        const char* name;
        std::optional<std::string> stored; // encrypted report text; none: no report
        bool torn;                         // stored bytes that do not decrypt
        int rows;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"no report", std::nullopt, false, 0, {"Not checked."}},
        {"empty report", std::string(), false, 0, {"Nothing to report."}},
        {"two lines", std::string("one\x7F\r\ntwo\x7F\r\n"), false, 2, {}},
        {"torn report",
         std::nullopt,
         true,
         0,
         {"Report file access error.\n\nDarirudizi support reference code: RAE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = current(Kind::DirectoryStructure).path();
        std::remove(path.c_str());
        if (c.stored)
            writeReport(Kind::DirectoryStructure, *c.stored);
        if (c.torn)
            std::ofstream(path, std::ios::binary) << "seven b";
        inst.prompter.clear();
        LinesView view(frame);
        view.OnInitialUpdate();
        EXPECT_EQ(view.listControl()->topLevelItemCount(), c.rows);
        EXPECT_EQ(inst.prompter.texts(), c.texts);
    }
}

// Each kind's report views keep a colour scheme and grid lines of their own for the run. Those of
// the file-contents and directory-structure reports also set the frame's, which the database list
// and the schedule and log windows follow; the services report is always black on white with
// grid lines and has no commands to change them.
TEST_F(ReportViewFixture, EachKindsViewsKeepTheirOwnColoursAndGridLines) {
    // As the list draws itself once shown.
    const auto inverted = [](const ReportView& view) {
        view.listControl()->ensurePolished();
        const QPalette palette = view.listControl()->palette();
        EXPECT_EQ(palette.color(QPalette::Text), palette.color(QPalette::Base) == QColor(Qt::black)
                                                     ? QColor(Qt::white)
                                                     : QColor(Qt::black));
        return palette.color(QPalette::Base) == QColor(Qt::black);
    };
    const auto grid = [](const ReportView& view) { return view.showsGridLines(); };
    CFileview files(frame);
    CDirview dirs(frame);
    CPermview permissions(frame);
    CRegview registry(frame);
    CServview services(frame);
    ReportView* const views[] = {&files, &dirs, &permissions, &registry, &services};
    for (ReportView* view : views) {
        view->OnInitialUpdate();
        EXPECT_FALSE(inverted(*view));
        EXPECT_TRUE(grid(*view)) << "grid lines at start";
    }

    registry.OnInvertColourScheme();
    registry.OnGridLines();
    permissions.OnGridLines();
    EXPECT_EQ(frame.state().m_invertColours, 0);
    EXPECT_EQ(frame.state().m_gridLines, 1);
    for (ReportView* view : views)
        view->OnInitialUpdate();
    EXPECT_TRUE(inverted(registry));
    EXPECT_FALSE(grid(registry));
    EXPECT_FALSE(inverted(permissions));
    EXPECT_FALSE(grid(permissions));
    for (const ReportView* view : {views[0], views[1], views[4]}) {
        EXPECT_FALSE(inverted(*view));
        EXPECT_TRUE(grid(*view));
    }
    // The pair outlives the view.
    CRegview laterRegistry(frame);
    laterRegistry.OnInitialUpdate();
    EXPECT_TRUE(inverted(laterRegistry));

    dirs.OnInvertColourScheme();
    EXPECT_EQ(frame.state().m_invertColours, 1);
    files.OnGridLines();
    EXPECT_EQ(frame.state().m_gridLines, 0);
    files.OnInitialUpdate();
    EXPECT_FALSE(inverted(files));
    EXPECT_TRUE(inverted(dirs));
    EXPECT_TRUE(grid(dirs));

    for (const int command : {shell::cmd::kInvertColourScheme, shell::cmd::kGridLines}) {
        EXPECT_FALSE(services.HasCommandHandler(command)) << command;
        EXPECT_TRUE(registry.HasCommandHandler(command)) << command;
    }
    services.OnInitialUpdate();
    EXPECT_FALSE(inverted(services));
    EXPECT_TRUE(grid(services));
}

TEST_F(ReportViewFixture, TheChainReplacesTheViewInPlaceAndCloseGoesBackToTheIdleView) {
    writeReport(Kind::FileContents, "");
    writeReport(Kind::DirectoryStructure, "one\x7F\r\ntwo\x7F\r\n");
    CFileview::Register(frame);
    frame.kindEntryPoints().registerReportView(
        Kind::DirectoryStructure, [this] { ReplaceActiveView(frame, new LinesView(frame)); });
    const auto active = [&] { return dynamic_cast<ReportView*>(frame.activeView()); };

    frame.RunCommand(shell::cmd::kCompleteSystemMode);
    ReportChain(frame).start(Kind::FileContents);
    ASSERT_TRUE(dynamic_cast<CFileview*>(active()));
    EXPECT_EQ(frame.currentMenu(), 610);
    testsupport::ExpectReportMenuAndToolbar(frame, 1);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"There are no File Content changes to report."});

    ReportView* first = active();
    first->OnPreviousPage(); // the first report has none before it
    EXPECT_EQ(active(), first);

    frame.RunCommand(shell::cmd::kNextPage);
    ASSERT_TRUE(dynamic_cast<LinesView*>(active()));
    EXPECT_EQ(frame.state().m_nChainPosition, 2);
    EXPECT_EQ(rows(), 2);
    testsupport::ExpectReportMenuAndToolbar(frame, 2);

    active()->OnViewPreviousReport();
    ASSERT_TRUE(dynamic_cast<CFileview*>(active()));
    EXPECT_EQ(frame.state().m_nChainPosition, 1);

    active()->OnViewNextReport();
    ASSERT_TRUE(dynamic_cast<LinesView*>(active()));
    frame.RunCommand(shell::cmd::kCloseDatabase);
    EXPECT_EQ(frame.activeView(), frame.idleView());
    EXPECT_EQ(frame.state().m_bReportChain, 0);
    EXPECT_EQ(frame.state().m_nChainPosition, 0);
    EXPECT_EQ(frame.currentMenu(), 128);
    testsupport::ExpectFileContentsModeShown(frame);
    for (const Kind kind : {Kind::FileContents, Kind::DirectoryStructure})
        EXPECT_FALSE(current(kind).exists());
}

// The colours a row is drawn in, read off the list's picture at the right end of its last
// column, past any text: its ground, and the grid line along its foot there ("#rrggbb").
struct DrawnRow {
    std::string ground;
    std::string foot;
};
DrawnRow Drawn(const ReportView& view, int row) {
    QTreeWidget* list = view.listControl();
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    const QImage picture = list->viewport()->grab().toImage();
    const int x = rect.right() - 4;
    return {picture.pixelColor(x, rect.center().y()).name().toStdString(),
            picture.pixelColor(x, rect.bottom()).name().toStdString()};
}

// Each view draws the rows its kind puts on light grey on that grey, the others on the list's
// white, with the grid lines over both.
TEST_F(ReportViewFixture, RowsAreDrawnOnTheirGround) {
    const std::string grey = "#f5f5f5"; // 245, 245, 245
    const std::string white = "#ffffff";
    const std::string gridLine = "#d0d0d0";
    const auto fileLine = [](char digit, bool current) {
        return filecontents::FormatFileChkLine(
                   {.path = "/data/notes.txt",
                    .digest = std::string(32, digit),
                    .size = 10,
                    .attributeCode = 0x20,
                    .modified = platform::FileTimeFromUnix(1700000000, 0),
                    .created = platform::FileTimeFromUnix(1600000000, 0),
                    .current = current}) +
               "\r\n";
    };
    const struct {
        Kind kind;
        std::function<ReportView*()> make;
        std::string report;
        int greyRow;
        int whiteRow;
    } cases[] = {
        {Kind::FileContents, [&] { return new CFileview(frame); },
         fileLine('a', false) + fileLine('b', true), 1, 0},
        // An added file, a removed one.
        {Kind::DirectoryStructure, [&] { return new CDirview(frame); },
         "/data/new.txt\x7F"
         "A\x7F\r\n/data/old.txt\x7FR\x7F\r\n",
         1, 0},
        // The entries as recorded, then as found now.
        {Kind::Permissions, [&] { return new CPermview(frame); },
         "/data/a\x7F"
         "ann,Owner,131519\x7F\r\n/data/a\x7F"
         "bob,Owner,131519\x7F\r\n",
         1, 0},
        // An added value, a changed one.
        {Kind::Registry, [&] { return new CRegview(frame); },
         "HKEY_CURRENT_USER\\Software\\New\x7FREG_SZ\x7Fon\x7F"
         "A\x7F\n"
         "HKEY_CURRENT_USER\\Software\\Old\x7FREG_SZ\x7Fon\x7F"
         "C\x7FREG_SZ\x7Foff\x7F\n",
         1, 0},
        // An added service, a removed one; the view lists the last line first.
        {Kind::Services, [&] { return new CServview(frame); },
         "new.service\x7Fnew.service\x7FOWN PROCESS  \x7FRUNNING\x7F\x7F"
         "A\x7F\r\n"
         "gone.service\x7Fgone.service\x7FOWN PROCESS  \x7FSTOPPED\x7F\x7FR\x7F\r\n",
         0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(session::KindRow(c.kind).name);
        writeReport(c.kind, c.report);
        inst.prompter.clear();
        const std::unique_ptr<ReportView> view(c.make());
        view->OnInitialUpdate();
        ASSERT_EQ(inst.prompter.texts(), std::vector<std::string>{});
        ASSERT_EQ(view->listControl()->topLevelItemCount(), 2);
        // Wider than its columns, so the last one has room past its text.
        view->resize(view->listControl()->header()->length() + 200, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->listControl()->clearSelection();
        const DrawnRow onGrey = Drawn(*view, c.greyRow);
        EXPECT_EQ(onGrey.ground, grey);
        EXPECT_EQ(onGrey.foot, gridLine);
        const DrawnRow onWhite = Drawn(*view, c.whiteRow);
        EXPECT_EQ(onWhite.ground, white);
        EXPECT_EQ(onWhite.foot, gridLine);
    }
}

struct FileContentsReportView : testsupport::ReportViewOf<CFileview> {
    FileContentsReportView() : ReportViewOf(Kind::FileContents) {}
};

// Line i of a report of changed files: the recorded line of a pair, or the one found.
TEST_F(FileContentsReportView, ThePageSizeIsConfig15AsItStands) {
    expectConfig15AsItStands([](int i) {
        const filecontents::FileChkLine line{.path = "/data/f" + std::to_string(i / 2),
                                             .digest = std::string(32, i % 2 ? 'b' : 'a'),
                                             .size = 10,
                                             .attributeCode = 0x20,
                                             .modified = platform::FileTimeFromUnix(1700000000, 0),
                                             .created = platform::FileTimeFromUnix(1600000000, 0),
                                             .current = i % 2 == 1};
        return filecontents::FormatFileChkLine(line) + "\r\n";
    });
}

// The picture each column of a row shows, by its position in the view's image list: the file
// type of a recorded row (types from 58 on, each type once, the document when the theme has
// none), the warning 57 of a row of values found now, the folder or the drive of the location,
// the size step, and the warning of the colour scheme beside a size of 0 and an "Indeterminate"
// time. Columns without pictures keep none.
TEST_F(FileContentsReportView, EachRowShowsThePicturesOfItsColumns) {
    const platform::FileTime now = platform::FileTimeFromUnix(1700000000, 0);
    const platform::FileTime in1979 = platform::FileTimeFromUnix(300000000, 0);
    // Offscreen, Qt looks for icon themes among its resources alone; a desktop's platform looks
    // in the system's folder too.
    const QStringList themePaths = QIcon::themeSearchPaths();
    QIcon::setThemeSearchPaths(themePaths + QStringList{"/usr/share/icons"});
    const int textType = FileTypeCache().describe("notes.txt").fromTheme ? 58 : images::kDocument;
    const int none = -1;
    using filecontents::FileChkLine;
    // The pictures of the columns of file name, size, location, modified and created.
    constexpr int kColumns[] = {0, 2, 4, 6, 7};
    using Pictures = std::array<int, std::size(kColumns)>;
    const struct {
        FileChkLine line;
        Pictures normal, inverted;
    } cases[] = {
        {{"/data/notes.txt", std::string(32, 'a'), 10, 0x20, now, now, false},
         {textType, 15, images::kFolder, none, none},
         {textType, 15, images::kFolderInverted, none, none}},
        {{"/data/notes.txt", std::string(32, 'b'), 0, 0x20, in1979, now, true},
         {57, 22, images::kFolder, 22, none},
         {57, 23, images::kFolderInverted, 23, none}},
        {{"/top.zzq", std::string(32, 'c'), 1048576, 0x20, now, in1979, false},
         {images::kDocument, 36, 56, none, 22},
         {images::kDocument, 36, 56, none, 23}},
        {{"/top.zzq", std::string(32, 'd'), 2000000000, 0x20, now, now, true},
         {57, 48, 56, none, none},
         {57, 48, 56, none, none}},
        {{"/data/more/other.txt", std::string(32, 'e'), 1025, 0x20, now, now, false},
         {textType, 25, images::kFolder, none, none},
         {textType, 25, images::kFolderInverted, none, none}},
        {{"/data/more/other.txt", std::string(32, 'f'), 1025, 0x20, now, now, true},
         {57, 25, images::kFolder, none, none},
         {57, 25, images::kFolderInverted, none, none}},
    };
    std::string text;
    for (const auto& c : cases)
        text += filecontents::FormatFileChkLine(c.line) + "\r\n";
    writeReport(text);
    CFileview shown(frame);
    for (const bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "normal");
        if (inverted)
            shown.OnInvertColourScheme();
        else
            shown.OnInitialUpdate();
        ASSERT_EQ(rows(shown), static_cast<int>(std::size(cases)));
        for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(c.line.path + (c.line.current ? " found" : " recorded"));
            const QTreeWidgetItem& item = *row(shown, i);
            Pictures shownPictures;
            for (size_t k = 0; k < std::size(kColumns); ++k) {
                const QVariant kept = item.data(kColumns[k], ReportView::kImageRole);
                shownPictures[k] = kept.isValid() ? kept.toInt() : none;
                EXPECT_EQ(item.icon(kColumns[k]).isNull(), shownPictures[k] == none) << kColumns[k];
            }
            EXPECT_EQ(shownPictures, inverted ? c.inverted : c.normal);
            for (const int column : {1, 3, 5})
                EXPECT_TRUE(item.icon(column).isNull()) << column;
        }
    }
    // The headers' pictures: all but those of the digest and the attributes.
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(shown.listControl()->headerItem()->icon(column).isNull(),
                  column == 1 || column == 5)
            << column;
    QIcon::setThemeSearchPaths(themePaths);
}

// The columns' widths follow the screen: one set for 1280 pixels, one for 1600, one for the rest.
TEST_F(FileContentsReportView, ColumnsFollowTheScreenWidth) {
    const struct {
        int screenWidth;
        std::array<int, 8> widths;
    } cases[] = {
        {1024, {120, 210, 108, 126, 130, 64, 122, 122}},
        {1280, {120, 210, 145, 152, 324, 64, 122, 122}},
        {1600, {220, 210, 195, 208, 440, 72, 122, 122}},
        {1920, {120, 210, 108, 126, 130, 64, 122, 122}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileview::ColumnWidths(c.screenWidth), c.widths) << c.screenWidth;

    CFileview shown(frame);
    shown.OnInitialUpdate();
    const std::array<int, 8> widths = CFileview::ColumnWidths(ReportView::ScreenWidth());
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(shown.listControl()->columnWidth(column), widths[static_cast<size_t>(column)])
            << column;
}

// The report's sizes take a unit only strictly between its bounds: exactly 1048576 bytes shows its
// digits alone, though the list's column gives it "[1.0 MB]".
TEST_F(FileContentsReportView, SizesTakeAUnitOnlyStrictlyBetweenItsBounds) {
    const std::pair<uint64_t, std::string> cases[] = {
        {1024, "1024"},
        {1025, "1025 [1.0 KB]"},
        {1048576, "1048576"},
        {1048577, "1048577 [1.0 MB]"},
        {1073741824, "1073741824"},
        {1073741825, "1073741825 [1.0 GB]"},
    };
    std::string text;
    filecontents::FileChkLine line;
    line.path = "/data/f";
    line.digest = std::string(32, 'a');
    for (const auto& [size, shown] : cases) {
        line.size = size;
        text += filecontents::FormatFileChkLine(line) + "\r\n";
    }
    writeReport(text);
    CFileview shown(frame);
    shown.OnInitialUpdate();
    ASSERT_EQ(rows(shown), static_cast<int>(std::size(cases)));
    for (int i = 0; i < rows(shown); ++i)
        EXPECT_EQ(row(shown, i)->text(2).toStdString(), cases[i].second) << cases[i].first;
}

TEST_F(FileContentsReportView, Screenshot) {
    const platform::FileTime now = platform::FileTimeFromUnix(1700000000, 0);
    const platform::FileTime in1979 = platform::FileTimeFromUnix(300000000, 0);
    const filecontents::FileChkLine lines[] = {
        {"/home/ann/report.odt", std::string(32, 'a'), 48213, 0x20, now, now, false},
        {"/home/ann/report.odt", std::string(32, 'b'), 51977, 0x20, now, now, true},
        {"/boot.cfg", std::string(40, 'c'), 0, 0x21, now, in1979, false},
        {"/boot.cfg", std::string(40, 'd'), 733, 0x21, in1979, in1979, true},
    };
    std::string text;
    for (const filecontents::FileChkLine& line : lines)
        text += filecontents::FormatFileChkLine(line) + "\r\n";
    writeReport(text);
    CFileview::Register(frame);
    checkReportPicture(QStringLiteral("Darirudizi - File Contents Report."), "files-report.png");
}

TEST(ReportChainOrder, PositionsFollowTheComponentsInTheirCheckingOrder) {
    const Kind order[] = {Kind::FileContents, Kind::DirectoryStructure, Kind::Permissions,
                          Kind::Registry, Kind::Services};
    for (int position = 1; position <= ReportChain::kLength; ++position) {
        EXPECT_EQ(ReportChain::KindAt(position), order[position - 1]) << position;
        EXPECT_EQ(ReportChain::PositionOf(order[position - 1]), position);
    }
}
