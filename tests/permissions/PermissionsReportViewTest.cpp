#include "app/VIVerozave.h"
#include "dirstructure/CDirview.h"
#include "permissions/CPermview.h"
#include "platform/FileFacts.h"
#include "session/ShellCommands.h"
#include "support/gui/ReportViewFixture.h"
#include "windows/PictureNumbers.h"
#include "windows/ReportChain.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <set>

using session::Kind;

namespace {

// One report line as the check writes it: the path, then each entry, each followed by the
// separator, and CR LF.
std::string Line(const std::string& path, const std::vector<std::string>& entries) {
    std::string line = path + '\x7F';
    for (const std::string& entry : entries)
        line += entry + '\x7F';
    return line + "\r\n";
}

// The words of the rights columns that show a tick in a row.
std::set<std::string> Ticks(const QTreeWidgetItem& row) {
    std::set<std::string> ticked;
    for (int column = CPermview::kFirstRightColumn; column < CPermview::kColumnCount; ++column) {
        const int image = row.data(column, CPermview::kImageRole).toInt();
        EXPECT_TRUE(image == CPermview::kTickImage || image == CPermview::kCrossImage) << column;
        EXPECT_TRUE(row.text(column).isEmpty());
        if (image == CPermview::kTickImage)
            ticked.insert(row.treeWidget()->headerItem()->text(column).toStdString());
    }
    return ticked;
}

// The drive of the report views' pictures: that of a file directly in a drive's root.
constexpr int kDrive = 56;

struct PermissionsReportView : testsupport::ReportViewOf<CPermview> {
    PermissionsReportView() : ReportViewOf(Kind::Permissions) {}
};

// A changed file shows its recorded entries in black and those found now in red on light grey,
// one row each; a line without entries keeps one row.
TEST_F(PermissionsReportView, EveryEntryIsARowInTheColoursOfItsLine) {
    writeReport(Line("/home/ann/notes.txt", {"ann,Owner,131519", "staff,Owning Group,131209"}) +
                Line("/home/ann/notes.txt",
                     {"ann,Owner,131519", "staff,Owning Group,131209", "bob,User,131209"}) +
                Line("/srv/empty", {}) + Line("/srv/empty", {"0,0,0"}));
    CPermview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), 7);
    ASSERT_EQ(shown.listControl()->columnCount(), CPermview::kColumnCount);
    EXPECT_EQ(shown.listControl()->headerItem()->text(4), "Full Control");
    EXPECT_EQ(shown.listControl()->headerItem()->text(17), "Change Attributes");

    const QColor red(255, 0, 0);
    const QColor grey(245, 245, 245);
    const struct {
        const char* name; // nullptr: a further row of the same line
        bool current;
        const char* account;
        const char* domain;
    } rows[] = {
        {"notes.txt", false, "ann", "Owner"},
        {nullptr, false, "staff", "Owning Group"},
        {"notes.txt", true, "ann", "Owner"},
        {nullptr, true, "staff", "Owning Group"},
        {nullptr, true, "bob", "User"},
        {"empty", false, "", ""},
        {"empty", true, "0", "0"},
    };
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const auto& r = rows[i];
        SCOPED_TRACE(i);
        const QTreeWidgetItem* item = row(shown, i);
        EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), r.current ? 0 : 1);
        EXPECT_EQ(item->text(2), r.account);
        EXPECT_EQ(item->text(3), r.domain);
        testsupport::ExpectRowColours(*item, CPermview::kColumnCount, r.current ? red : QColor(),
                                      r.current ? grey : QColor());
        const int nameImage = item->data(0, CPermview::kImageRole).toInt();
        EXPECT_FALSE(item->icon(0).isNull());
        if (!r.name) {
            EXPECT_EQ(item->text(0), "");
            EXPECT_EQ(item->text(1), "");
            EXPECT_EQ(nameImage, 61); // the blank of a further row
            EXPECT_FALSE(item->data(1, CPermview::kImageRole).isValid());
            continue;
        }
        EXPECT_EQ(item->text(0), r.name);
        EXPECT_EQ(item->data(1, CPermview::kImageRole).toInt(), images::kFolder);
        if (r.current)
            EXPECT_EQ(nameImage, 59); // the warning
        else if (std::string_view(r.name).ends_with(".txt"))
            EXPECT_TRUE(nameImage == images::kDocument || nameImage == 62); // the first file type
        else
            EXPECT_EQ(nameImage, images::kDocument);
    }
    EXPECT_EQ(row(shown, 0)->text(1), "/home/ann/notes.txt");
    EXPECT_EQ(Ticks(*row(shown, 0)),
              (std::set<std::string>{"Read", "Write", "Execute", "List Folder", "Traverse Folder",
                                     "Create Files", "Create Folders", "Read Permissions",
                                     "Read Attributes", "Change Attributes"}));
    // The line without entries shows no marks; the unreadable list a cross in every column.
    for (int column = CPermview::kFirstRightColumn; column < CPermview::kColumnCount; ++column)
        EXPECT_FALSE(row(shown, 5)->data(column, CPermview::kImageRole).isValid());
    EXPECT_TRUE(Ticks(*row(shown, 6)).empty());
    EXPECT_EQ(CPermview::kTickImage, 57);
    EXPECT_EQ(CPermview::kCrossImage, 58);
    EXPECT_FALSE(shown.image(CPermview::kTickImage).isNull());
    EXPECT_FALSE(shown.image(CPermview::kCrossImage).isNull());
}

TEST_F(PermissionsReportView, TicksShowTheRightsOfTheMaskAsTheRecordsMapIt) {
    const std::set<std::string> all = {"Full Control",
                                       "Read",
                                       "Write",
                                       "Execute",
                                       "List Folder",
                                       "Traverse Folder",
                                       "Create Files",
                                       "Create Folders",
                                       "Delete",
                                       "Delete Subfolders/Files",
                                       "Read Permissions",
                                       "Change Permissions",
                                       "Read Attributes",
                                       "Change Attributes"};
    std::set<std::string> allButFullControl = all;
    allButFullControl.erase("Full Control");
    const struct {
        const char* mask;
        std::set<std::string> ticks;
    } cases[] = {
        {"0", {}},
        {"131209", {"List Folder", "Read", "Read Attributes", "Read Permissions"}}, // r
        {"131350",
         {"Create Files", "Create Folders", "Write", "Change Attributes", "Read Permissions"}}, // w
        {"131232", {"Traverse Folder", "Read Attributes", "Read Permissions"}}, // x alone
        {"131241",
         {"List Folder", "Read", "Traverse Folder", "Read Attributes", "Read Permissions",
          "Execute"}}, // r and x
        {"131519",
         {"List Folder", "Create Files", "Create Folders", "Read", "Write", "Traverse Folder",
          "Read Attributes", "Change Attributes", "Read Permissions", "Execute"}}, // rwx
        {"2032127", all},   // every file right with synchronise
        {"268435456", all}, // generic all
        {"2147483648",
         {"List Folder", "Read", "Read Attributes", "Read Permissions"}}, // generic read
        {"524288", {}},                                                   // the owner bit alone
        {"459263", allButFullControl},                                    // all but the owner bit
        {"65536", {"Delete"}},
    };
    std::vector<std::string> entries;
    for (const auto& c : cases)
        entries.push_back(std::string("ann,Owner,") + c.mask);
    writeReport(Line("/data/a", entries));
    CPermview shown(frame);
    shown.OnInitialUpdate();
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].mask);
        EXPECT_EQ(Ticks(*row(shown, i)), cases[i].ticks);
    }
}

// Names and paths are shown as they are on the disk, however long, with the bytes a record escapes
// decoded.
TEST_F(PermissionsReportView, EscapedNamesAndLongLinesShowWhole) {
    const std::string longPath = "/data/" + std::string(3990, 'p') + ".txt";
    std::vector<std::string> manyEntries;
    for (int i = 0; i < 400; ++i)
        manyEntries.push_back("user" + std::to_string(i) + ",User,131209");
    writeReport(Line("/data/line%0Abreak%25.txt",
                     {"smith%2C jr,Owner,131519", "Unnamed account,Owning Group 4242,131209"}) +
                Line(longPath, manyEntries));
    CPermview shown(frame);
    shown.OnInitialUpdate();
    EXPECT_TRUE(inst.prompter.texts().empty());
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), 402);
    EXPECT_EQ(row(shown, 0)->text(0), QString::fromUtf8("line\u240Abreak%.txt"));
    EXPECT_EQ(row(shown, 0)->text(2), "smith, jr");
    EXPECT_EQ(row(shown, 1)->text(2), "Unnamed account");
    EXPECT_EQ(row(shown, 1)->text(3), "Owning Group 4242");
    EXPECT_EQ(row(shown, 2)->text(1).toStdString(), longPath);
    EXPECT_EQ(row(shown, 401)->text(2), "user399");
}

// A file directly in "/" or in a mount point lies in a drive's root; /proc is mounted wherever
// this runs, /proc/self is a folder within it. The root folder is named by its path.
TEST_F(PermissionsReportView, AFileDirectlyInADriveShowsTheDrive) {
    writeReport(Line("/a.txt", {}) + Line("/proc/a", {}) + Line("/proc/self/a", {}) +
                Line("/", {}));
    CPermview shown(frame);
    shown.OnInitialUpdate();
    ASSERT_EQ(shown.listControl()->topLevelItemCount(), 4);
    EXPECT_EQ(row(shown, 3)->text(0), "/");
    EXPECT_EQ(row(shown, 3)->data(1, CPermview::kImageRole).toInt(), kDrive);
    EXPECT_EQ(row(shown, 0)->data(1, CPermview::kImageRole).toInt(), kDrive);
    EXPECT_EQ(row(shown, 1)->data(1, CPermview::kImageRole).toInt(), kDrive);
    EXPECT_EQ(row(shown, 2)->data(1, CPermview::kImageRole).toInt(), images::kFolder);
    shown.OnInvertColourScheme();
    EXPECT_EQ(row(shown, 2)->data(1, CPermview::kImageRole).toInt(), images::kFolderInverted);
    EXPECT_EQ(row(shown, 0)->data(1, CPermview::kImageRole).toInt(), kDrive);
}

// A report whose lines are text but not all of this kind's is named as no permissions report
// after the rows of the lines before the first of them, on whatever page that stands; one that is
// no text at all is named damaged, and nothing of it is listed.
TEST_F(PermissionsReportView, AMissingEmptyForeignOrDamagedReportSaysSo) {
    const std::string damaged = session::DamagedReportText(current().path());
    const std::string good = Line("/a", {"ann,Owner,131519"}) + Line("/a", {"ann,Owner,131209"});
    // A report of three pages whose foreign line is on the third: the first page lists its own.
    std::string foreignOnPageThree;
    for (int i = 0; i < 2100; ++i)
        foreignOnPageThree += Line("/f" + std::to_string(i), {"ann,Owner,131519"});
    foreignOnPageThree += Line("/g", {"ann Owner 131519"});
    const Refused cases[] = {
        {"no report", std::nullopt, "The Permissions component was not checked."},
        {"empty report", std::string(), "There are no Permission changes to report."},
        {"directory-structure report",
         "/a\x7F"
         "A\x7F\r\n",
         notAReport()},
        {"entry without a comma on page 3", foreignOnPageThree, notAReport(), 1000},
        {"one comma", good + Line("/b", {"ann,131519"}), notAReport(), 2},
        {"mask not a number", good + Line("/b", {"ann,Owner,rwx"}), notAReport(), 2},
        {"mask too large", good + Line("/b", {"ann,Owner,4294967296"}), notAReport(), 2},
        {"empty entry", good + "/b\x7F\x7F\r\n", notAReport(), 2},
        {"no separator", good + "/b\r\n", notAReport(), 2},
        {"relative path", good + Line("b", {}), notAReport(), 2},
        {"blank line", good + "\r\n", notAReport(), 2},
        {"raw control byte in a name", good + Line("/b", {"a\tb,Owner,1"}), damaged},
        {"a block spoilt inside a name",
         good + Line("/b" + testsupport::kSpoiltBlock, {"ann,Owner,131519"}), damaged},
        {"no text", good + "/b\x7F\xFF\xFE,\x10,1\x7F\r\n", damaged},
    };
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
    expectEachRefused(cases);
}

// Pages count report lines. With an odd number of lines a page, a file's two lines can fall on
// two pages: the one found now still shows as such on the next page.
TEST_F(PermissionsReportView, PagesCountLinesAndKeepEachLinesSide) {
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1001"));
    std::string text;
    for (int i = 0; i < 1001; ++i) {
        const std::string path = "/data/f" + std::to_string(i);
        text += Line(path, {"ann,Owner,131519"}) + Line(path, {"ann,Owner,131209"});
    }
    writeReport(text);
    CPermview::Register(frame);
    ASSERT_TRUE(frame.kindEntryPoints().showReport(Kind::Permissions));
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(view()->m_nPageCount, 3);
    EXPECT_EQ(frame.state().m_pageText, "Page: 1 of 3");
    ASSERT_EQ(view()->listControl()->topLevelItemCount(), 1001);
    const QTreeWidgetItem* last = row(*view(), 1000);
    EXPECT_EQ(last->text(1), "/data/f500");
    EXPECT_EQ(last->data(0, Qt::UserRole).toInt(), 1);

    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(frame.state().m_pageText, "Page: 2 of 3");
    ASSERT_EQ(view()->listControl()->topLevelItemCount(), 1001);
    const QTreeWidgetItem* first = row(*view(), 0);
    EXPECT_EQ(first->text(1), "/data/f500");
    EXPECT_EQ(first->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(first->data(0, CPermview::kImageRole).toInt(), CPermview::kCurrentImage);
    EXPECT_EQ(first->foreground(0).color(), QColor(255, 0, 0));
    EXPECT_EQ(row(*view(), 1)->data(0, Qt::UserRole).toInt(), 1);

    EXPECT_TRUE(inst.prompter.texts().empty());
    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(view()->listControl()->topLevelItemCount(), 0); // 2002 lines: the last page is empty
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"There are no Permission changes to report."});
    expectCloseRemovesTheReport();
}

// Pages count lines, not rows: each line here has two entries.
TEST_F(PermissionsReportView, ThePageSizeIsConfig15AsItStands) {
    expectConfig15AsItStands([](int i) {
        return Line("/data/f" + std::to_string(i / 2), {"ann,Owner,131519", "staff,Group,0"});
    });
}

// In the chain of a complete-system check this report stands third, between the directory-
// structure report and the registry report.
TEST_F(PermissionsReportView, TheChainReachesItBetweenItsNeighbours) {
    CDirview::Register(frame);
    CPermview::Register(frame);
    session::KindReport::Current(inst.installFolder, Kind::DirectoryStructure)
        .write("", inst.store());
    writeReport(Line("/data/a", {"ann,Owner,131519"}) + Line("/data/a", {"ann,Owner,131209"}));
    ReportChain(frame).start(Kind::DirectoryStructure);
    ASSERT_NE(dynamic_cast<CDirview*>(frame.activeView()), nullptr);
    inst.prompter.clear();
    frame.RunCommand(shell::cmd::kViewNextReport);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(ReportChain::PositionOf(Kind::Permissions), 3);
    EXPECT_EQ(frame.state().m_nChainPosition, 3);
    EXPECT_EQ(frame.currentMenu(), 610);
    EXPECT_EQ(view()->listControl()->topLevelItemCount(), 2);
    EXPECT_TRUE(inst.prompter.texts().empty());

    frame.RunCommand(shell::cmd::kPreviousPage);
    EXPECT_NE(dynamic_cast<CDirview*>(frame.activeView()), nullptr);
    EXPECT_EQ(frame.state().m_nChainPosition, 2);
    frame.RunCommand(shell::cmd::kNextPage);
    ASSERT_NE(view(), nullptr);
    // The registry kind has no view yet: the move shows its place in the chain.
    frame.RunCommand(shell::cmd::kViewNextReport);
    EXPECT_EQ(frame.state().m_nChainPosition, 4);
    EXPECT_EQ(frame.state().m_pageText, "Page: 4 of 5");
}

// View Saved Report in this mode takes a name ending in "P" and lists it with this view.
TEST_F(PermissionsReportView, ViewSavedReportShowsAPermissionsReportOnly) {
    CPermview::Register(frame);
    const std::string saved = inst.file("kept") + "P";
    session::KindReport(Kind::Permissions, saved)
        .write(Line("/data/a", {"ann,Owner,131519"}) + Line("/data/a", {}), inst.store());
    expectSavedReportListed(saved, 2);

    const std::string otherKind = inst.file("kept") + "D";
    session::KindReport(Kind::DirectoryStructure, otherKind).write("", inst.store());
    expectSavedReportRefused(otherKind,
                             otherKind + " does not appear to be a Darirudizi Permissions Report");
}

TEST_F(PermissionsReportView, Screenshot) {
    writeReport(Line("/etc/cron.d/backup",
                     {"root,Owner,131350", "root,Owning Group,131209", "Everyone,Other,131209"}) +
                Line("/etc/cron.d/backup", {"root,Owner,131519", "root,Owning Group,131209",
                                            "Everyone,Other,131209", "Mode,Setuid,0"}) +
                Line("/home/ann/report.odt", {"ann,Owner,131350", "ann,Owning Group,131209"}) +
                Line("/home/ann/report.odt", {"ann,Owner,131350", "ann,Owning Group,131209",
                                              "bob,User,131519", "Mask,Mask,131519"}) +
                Line("/srv/share", {"root,Owner,131519", "Everyone,Other,131241"}) +
                Line("/srv/share", {"Unnamed account,Owner 4242,131519", "Everyone,Other,131241"}));
    CPermview::Register(frame);
    checkReportPicture(QStringLiteral("Darirudizi - Permissions Report."),
                       "permissions-report.png");
}

} // namespace
