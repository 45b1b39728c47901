#include "app/VIVerozave.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryChange.h"
#include "filecontents/check/CFileview.h"
#include "session/KindReport.h"
#include "session/ShellCommands.h"
#include "support/gui/ReportViewFixture.h"
#include "windows/PictureNumbers.h"
#include "windows/ReportChain.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

using session::Kind;

namespace {

// One report line as it lies in the file, subject as stored.
std::string Line(const std::string& subject, const std::string& code) {
    return subject + '\x7F' + code + "\x7F\r\n";
}

// One report line written by the check's own writer.
std::string Written(const std::string& subject, const std::string& code) {
    dirstructure::DirectoryChangeRecord record{subject, {}};
    EXPECT_TRUE(dirstructure::ParseCodeText(code, record.code)) << code;
    return dirstructure::DirectoryReportLine(record);
}

// The drive of the report views' pictures: that of an item directly in a drive's root.
constexpr int kDrive = 56;

struct DirectoryReportView : testsupport::ReportViewOf<CDirview> {
    DirectoryReportView() : ReportViewOf(Kind::DirectoryStructure) {}
};

TEST_F(DirectoryReportView, EveryCodeShowsItsTextColourAndPictures) {
    const QColor list; // invalid: the list's own background
    const QColor grey(245, 245, 245);
    enum Name { Folder, FileType };
    enum StatusPicture { NoPicture, Bin, Warning };
    const struct {
        const char* subject;
        const char* code;
        int data;
        const char* status;
        QColor text;
        QColor background;
        Name name;
        StatusPicture picture;
    } rows[] = {
        {"/home/ann/notes.txt", "A", 3, "File added.", QColor(0, 0, 255), list, FileType,
         NoPicture},
        {"/home/ann/old.txt", "R", 2, "File removed.", QColor(255, 0, 0), grey, FileType,
         NoPicture},
        {"/home/ann/gone.txt", "B", 1, "File moved to Recycle Bin.", QColor(180, 0, 0), grey,
         FileType, Bin},
        {"/home/ann/brief.txt", "FN", 7,
         "File created then moved to Recycle Bin between database checks.", QColor(200, 0, 255),
         list, FileType, Bin},
        {"/home/ann/new", "DA", 6, "Directory added.", QColor(0, 0, 255), list, Folder, NoPicture},
        {"/home/ann/old", "DR", 5, "Directory removed.", QColor(255, 0, 0), grey, Folder,
         NoPicture},
        {"/home/ann/binned", "DB", 4, "Directory moved to Recycle Bin.", QColor(180, 0, 0), grey,
         Folder, Bin},
        {"/home/ann/short", "DN", 8,
         "Directory created then moved to Recycle Bin between database checks.",
         QColor(200, 0, 255), list, Folder, Bin},
        {"/home/ann/notes.txt:user.origin", "AA", 10, "Alternate Data Stream Added.",
         QColor(0, 220, 0), list, FileType, Warning},
        {"/srv:user.tag", "AR", 9, "Alternate Data Stream Removed.", QColor(0, 180, 0), grey,
         FileType, Warning},
    };
    std::string text;
    for (const auto& r : rows)
        text += Written(r.subject, r.code);
    writeReport(text);
    CDirview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), static_cast<int>(std::size(rows)));

    // The first file type's picture is the first after the 57 every report view has.
    const int fileTypeImage = row(shown, 0)->data(0, CDirview::kImageRole).toInt();
    EXPECT_TRUE(fileTypeImage == 57 || fileTypeImage == images::kDocument) << fileTypeImage;
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(r.code);
        const QTreeWidgetItem* item = row(shown, i);
        EXPECT_EQ(item->text(1), r.subject);
        EXPECT_EQ(item->text(2), r.status);
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), r.data);
        testsupport::ExpectRowColours(*item, 3, r.text, r.background);
        const int nameImage = item->data(0, CDirview::kImageRole).toInt();
        if (r.name == Folder) {
            EXPECT_EQ(nameImage, images::kFolder);
        } else if (std::string_view(r.subject).ends_with("txt") ||
                   std::string_view(r.code) == "AA") {
            // A text file's icon comes from its name, joins the images once and serves every row
            // of its type, a stream's row included.
            EXPECT_EQ(nameImage, fileTypeImage);
        }
        EXPECT_FALSE(item->icon(0).isNull());
        const int location = item->data(1, CDirview::kImageRole).toInt();
        EXPECT_EQ(location,
                  std::string_view(r.subject).starts_with("/srv") ? kDrive : images::kFolder);
        const int status = item->data(2, CDirview::kImageRole).toInt();
        if (r.picture == NoPicture) {
            EXPECT_EQ(status, -1);
            EXPECT_TRUE(item->icon(2).isNull());
        } else {
            // The warning and the Recycle Bin of the report views' pictures.
            EXPECT_EQ(status, r.picture == Warning ? 23 : 24);
            EXPECT_FALSE(shown.image(status).isNull());
        }
    }
    EXPECT_EQ(row(shown, 0)->text(0), "notes.txt");
    EXPECT_EQ(row(shown, 8)->text(0), "notes.txt:user.origin");
    EXPECT_EQ(row(shown, 4)->text(0), "new");

    // With inverted colours the folders take the picture for a dark ground.
    shown.OnInvertColourScheme();
    EXPECT_EQ(row(shown, 4)->data(0, CDirview::kImageRole).toInt(), images::kFolderInverted);
    EXPECT_EQ(row(shown, 4)->data(1, CDirview::kImageRole).toInt(), images::kFolderInverted);
}

// Paths are as long as the file system makes them, and escaped bytes show as their pictures.
TEST_F(DirectoryReportView, LongAndEscapedPathsShowWhole) {
    const std::string folder = "/data/" + std::string(250, 'd');
    const std::string longPath = folder + "/" + std::string(39, 'f') + ".txt";
    ASSERT_EQ(longPath.size(), 300u);
    writeReport(Line(longPath, "R") + Line("/data/line%0Abreak%25.txt", "A"));
    CDirview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), 2);
    EXPECT_EQ(row(shown, 0)->text(1).toStdString(), longPath);
    EXPECT_EQ(row(shown, 0)->text(0).toStdString(), std::string(39, 'f') + ".txt");
    EXPECT_EQ(row(shown, 1)->text(0), QString::fromUtf8("line\u240Abreak%.txt"));
}

// An item directly in "/" or in a mount point lies in a drive's root; /proc is mounted wherever
// this runs, /proc/self is a folder within it. A stream lies where its file does.
TEST_F(DirectoryReportView, AnItemDirectlyInADriveShowsTheDrive) {
    writeReport(Line("/a.txt", "A") + Line("/proc/a", "DA") + Line("/proc/self/a", "A") +
                Line("/proc/a.txt:user.x", "AA"));
    CDirview shown(frame);
    shown.OnInitialUpdate();
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), 4);
    const auto location = [&](int i) {
        return row(shown, i)->data(1, CDirview::kImageRole).toInt();
    };
    EXPECT_EQ(location(0), kDrive);
    EXPECT_EQ(location(1), kDrive);
    EXPECT_EQ(location(2), images::kFolder);
    EXPECT_EQ(location(3), kDrive);
    shown.OnInvertColourScheme();
    EXPECT_EQ(location(1), kDrive);
    EXPECT_EQ(location(2), images::kFolderInverted);
}

// The name and location columns are wider on the screens the view was laid out for, and their
// headers carry a document and a folder.
TEST_F(DirectoryReportView, ColumnsFollowTheScreenWidthAndShowTheirPictures) {
    const struct {
        int screenWidth;
        std::array<int, 3> widths;
    } cases[] = {
        {1024, {180, 240, 800}},
        {1280, {180, 324, 800}},
        {1600, {220, 440, 800}},
        {1920, {180, 240, 800}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDirview::ColumnWidths(c.screenWidth), c.widths) << c.screenWidth;

    writeReport(Line("/a", "A"));
    CDirview shown(frame);
    shown.OnInitialUpdate();
    const std::array<int, 3> widths = CDirview::ColumnWidths(ReportView::ScreenWidth());
    const QTreeWidgetItem* header = shown.listControl()->headerItem();
    for (int column = 0; column < 3; ++column) {
        EXPECT_EQ(shown.listControl()->columnWidth(column), widths[static_cast<size_t>(column)]);
        EXPECT_EQ(header->icon(column).isNull(), column == 2) << column;
    }
}

// A report whose lines are text but not all of this kind's is named as no directory-structure
// report after the rows of the lines before the first of them; one that is no text at all (say,
// decrypted under another password) is named damaged, and nothing of it is listed.
TEST_F(DirectoryReportView, AMissingEmptyForeignOrDamagedReportSaysSo) {
    const std::string damaged = session::DamagedReportText(current().path());
    const Refused cases[] = {
        {"no report", std::nullopt, "The Directory Structure component was not checked."},
        {"empty report", std::string(), "There are no Directory Structure changes to report."},
        {"unknown code", Line("/a", "A") + Line("/b", "X") + Line("/c", "A"), notAReport(), 1},
        {"no code", Line("/a", "A") + "/b\x7F\r\n", notAReport(), 1},
        {"trailing field",
         "/a\x7F"
         "A\x7F"
         "x\x7F\r\n",
         notAReport()},
        {"relative path", Line("a/b", "DA"), notAReport()},
        {"blank line", Line("/a", "A") + Line("/b", "R") + "\r\n", notAReport(), 2},
        {"registry report",
         "HKEY_USERS\\S-1\\a\x7FREG_SZ\x7Fon\x7F"
         "A\x7F\n",
         notAReport()},
        {"raw control byte", Line("/a", "A") + Line("/a\tb", "A"), damaged},
        // A block spoilt inside a name, or over a line end so that two lines became one.
        {"a block spoilt inside a name",
         Line("/a", "A") + Line("/a" + testsupport::kSpoiltBlock + "b", "A"), damaged},
        {"no text",
         Line("/a", "A") + "\x8F\x02\xC3(\x7F"
                           "A\x7F\r\n",
         damaged},
    };
    expectEachRefused(cases);
}

TEST_F(DirectoryReportView, PagesHoldConfig15RowsEach) {
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += Line("/data/f" + std::to_string(i), "A");
    writeReport(text);
    CDirview::Register(frame);
    ASSERT_TRUE(frame.kindEntryPoints().showReport(Kind::DirectoryStructure));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->m_nPageCount, 3);
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 3");
    EXPECT_EQ(view()->listControl()->topLevelItemCount(), 1000);

    frame.RunCommand(shell::cmd::kNextPage);
    frame.RunCommand(shell::cmd::kNextPage);
    frame.RunCommand(shell::cmd::kNextPage); // past the last page: nothing
    EXPECT_EQ(view()->m_nPage, 3);
    ASSERT_EQ(view()->listControl()->topLevelItemCount(), 500);
    EXPECT_EQ(row(*view(), 0)->text(0), "f2000");
    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_EQ(row(*view(), 0)->text(0), "f1000");

    expectCloseRemovesTheReport();
}

TEST_F(DirectoryReportView, ThePageSizeIsConfig15AsItStands) {
    expectConfig15AsItStands([](int i) { return Line("/data/f" + std::to_string(i), "A"); });
}

// The chain of a complete-system check goes from the file-contents report to this one and back.
TEST_F(DirectoryReportView, TheChainReachesItBesideTheFileContentsReport) {
    CFileview::Register(frame);
    CDirview::Register(frame);
    session::KindReport::Current(inst.installFolder, Kind::FileContents).write("", inst.store());
    writeReport(Line("/data/a.txt", "A"));
    ReportChain(frame).start(Kind::FileContents);
    ASSERT_NE(dynamic_cast<CFileview*>(frame.activeView()), nullptr);
    frame.RunCommand(shell::cmd::kViewNextReport);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(frame.state().m_nChainPosition, 2);
    EXPECT_EQ(frame.currentMenu(), 610);
    EXPECT_EQ(view()->listControl()->topLevelItemCount(), 1);
    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_NE(dynamic_cast<CFileview*>(frame.activeView()), nullptr);
}

// View Saved Report in this mode takes a name ending in "D" and lists it with this view.
TEST_F(DirectoryReportView, ViewSavedReportOfADirectoryReportShowsIt) {
    CDirview::Register(frame);
    const std::string saved = inst.file("kept") + "D";
    writeSavedReport(saved, Line("/data/a", "DA") + Line("/data/b", "DR"));
    expectSavedReportListed(saved, 2);
}

TEST_F(DirectoryReportView, Screenshot) {
    writeReport(Line("/home/ann/report.odt", "A") + Line("/home/ann/photos", "DA") +
                Line("/home/ann/draft.txt", "R") + Line("/etc/old.conf", "B") +
                Line("/home/ann/tmp", "DB") + Line("/home/ann/scratch.txt", "FN") +
                Line("/home/ann/report.odt:user.xdg.origin.url", "AA") +
                Line("/opt:user.tag", "AR"));
    CDirview::Register(frame);
    checkReportPicture(QStringLiteral("Darirudizi - Directory Structure Report."),
                       "dirs-report.png");
}

} // namespace
