/*
 * Drives the list view through a whole main window. Databases are written into a temporary
 * installation and opened through ShowFileContentsList or the full open command, and the outcome
 * is read from the list model, the frame's state and the files on disk. Answers to questions are
 * queued in the fixture's prompter beforehand, while dialogs and menus are handled by timers
 * started before the call that opens them. The later tests run the open command with its
 * self-check on an intact database, on damaged ones and with the dialog cancelled.
 */
#include "app/CMainFrame.h"
#include "app/CPrpPagesz.h"
#include "app/CPrpst.h"
#include "app/VIVerozave.h"
#include "database/CSelectcheck.h"
#include "database/CSelfcheckprogress.h"
#include "database/DatabaseCommands.h"
#include "database/OpenDatabaseCommand.h"
#include "filecontents/add/AddFileCommands.h"
#include "filecontents/add/AddFiles.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/DatabaseDetails.h"
#include "filecontents/list/FileContentsModel.h"
#include "filecontents/list/ListviewCommands.h"
#include "filecontents/list/PrintListing.h"
#include "platform/Registry.h"
#include "session/ConfigValues.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"
#include "support/TempDir.h"
#include "support/gui/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::DatabaseContents;
using testsupport::Installation;

namespace {

using ui::Answer;

// Asks for the display text, so a check sees what the user reads, formatting included, and not the
// stored value.
QString Cell(const CListview& view, int row, int column) {
    const auto* model = view.listModel();
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

// A main window over private settings whose backup folder holds the fixture's Database Index.
class ListviewTest : public ::testing::Test {
protected:
    // The settings are written before the window is made, so that it finds them from the start. A
    // failed ASSERT in here keeps the test body from running.
    void SetUp() override {
        auto& prompter = db.prompter;
        ASSERT_TRUE(session::WriteConfigValue("Install Directory", install.path() + "/", prompter));
        ASSERT_TRUE(
            session::WriteConfigValue("Backup\\Backup Files Directory", db.backupFolder, prompter));
        // These agree with what the fixture makes and the tests expect: "~" as the backup
        // character with copies beside the database gives stock~.db next to stock.db, and a page
        // holds 5000 rows.
        for (const auto& [setting, value] : {std::pair{session::Setting::BackupCharacter, "~"},
                                             {session::Setting::BackupEachDatabase, "1"},
                                             {session::Setting::BackupDatabaseFolder, ""},
                                             {session::Setting::BackupBesideDatabase, "1"},
                                             {session::Setting::RowsPerPage, "5000"},
                                             {session::Setting::InfoBarSeconds, "5"},
                                             {session::Setting::ThemedProgressBars, "0"},
                                             {session::Setting::AnimatedTrayIcon, "1"}})
            ASSERT_TRUE(testsupport::StoreSettingText(setting, value));
        frame = std::make_unique<CMainFrame>(&prompter);
        // The key and the index vector come from the fixture, because its databases and index were
        // written with them; with others the window could not read them.
        frame->state().m_fileKey = db.key;
        frame->state().m_indexIv = db.indexAccess().iv;
        frame->resize(1200, 700);
    }

    // What the open step leaves in the frame before it shows the list.
    CListview* Open(const std::string& path, int sealState = 0) {
        frame->state().m_databasePath = path;
        // Type 0 is the one whose heading reads MD5, and it fits the 32-character digests of the
        // fixture's entries.
        frame->state().m_digestType = "0";
        frame->state().m_currentPage = 1;
        frame->state().m_pageCount = 1;
        frame->state().m_sealState = sealState;
        // Gives null when no list came up, as after a declined copy, so the tests check the result
        // before using it.
        return filecontents::ShowFileContentsList(*frame);
    }

    // A database of `entries` entries changed outside the program: its backup copy is opened and
    // the restore declined, so the list goes on showing the copy.
    CListview* OpenCopyOfChangedDatabase(int entries) {
        db.makeDatabase(
            session::Kind::FileContents, path,
            DatabaseContents().listing(Installation::Entries(entries)).withDatabaseCopy());
        Installation::Tamper(path);
        // Both answers are queued before Open because that one call asks both questions, in this
        // order.
        db.prompter.queue(Answer::Yes); // open the backup database
        db.prompter.queue(Answer::No);  // do not restore
        return Open(path, 1);
    }

    // Members are destroyed from last to first, so the window goes before the prompter it was
    // given, and the scoped settings go last.
    testsupport::ScopedSettings settings;
    testsupport::TempDir install;
    Installation db;
    std::unique_ptr<CMainFrame> frame;
    std::string path = db.databasePath("stock.db");
    std::string copy = db.databasePath("stock~.db");
};

TEST_F(ListviewTest, ListsTheOpenDatabase) {
    auto entries = Installation::Entries(3, 1023);
    // A file directly in the root and without an extension: its name is shown without the slash,
    // and its type is plain "File".
    entries[0].path = "/rootfile";
    entries[1].modified = platform::FileTimeFromUnix(300000000, 0); // 1979
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(entries).withDatabaseCopy());
    CListview* view = Open(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->activeView(), view);
    ASSERT_EQ(view->listModel()->rowCount(), 3);
    EXPECT_EQ(Cell(*view, 0, FileContentsModel::FileName), "rootfile");
    EXPECT_EQ(Cell(*view, 0, FileContentsModel::FileType), "File");
    EXPECT_EQ(Cell(*view, 1, FileContentsModel::Location), "/data/file1024.txt");
    EXPECT_EQ(Cell(*view, 1, FileContentsModel::Size), "1024");
    EXPECT_EQ(Cell(*view, 2, FileContentsModel::Size), "1025 [1.0 KB]");
    EXPECT_EQ(Cell(*view, 2, FileContentsModel::Attributes), "A");
    // The 1979 time is stored like the others, but the column does not show it as a date.
    EXPECT_EQ(Cell(*view, 1, FileContentsModel::Modified), "Indeterminate");
    EXPECT_EQ(Cell(*view, 2, FileContentsModel::Digest), QString(32, u'a'));
    EXPECT_EQ(view->listModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Digest value [MD5]");
    EXPECT_EQ(frame->windowTitle().toStdString(), "Darirudizi   - Database: " + path);
    EXPECT_EQ(frame->state().m_contentsText, "Database contains 3 Files");
    EXPECT_EQ(frame->state().m_fileDatabaseOpen, 1);
    EXPECT_TRUE(view->listControl()->showGrid());
    // The view's own count agrees with the rows; with a single page the two are the same.
    EXPECT_EQ(view->m_nEntryCount, 3);
    EXPECT_TRUE(db.prompter.shown().empty());
}

TEST_F(ListviewTest, PagesForwardAndBackWithinTheDatabase) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(5001)).withDatabaseCopy());
    CListview* view = Open(path);
    ASSERT_NE(view, nullptr);
    // 5001 entries fill the first page with 5000 and leave one for the second.
    EXPECT_EQ(view->listModel()->rowCount(), 5000);
    EXPECT_EQ(frame->state().m_pageText, "Page: 1 of 2");
    view->OnPreviousPage(); // on page 1: nothing happens
    EXPECT_EQ(view->m_nPage, 1);
    view->OnNextPage();
    EXPECT_EQ(view->listModel()->rowCount(), 1);
    EXPECT_EQ(Cell(*view, 0, FileContentsModel::FileName), "file5001.txt");
    // A row names its line in the whole database, as the commands on selected rows take it.
    EXPECT_EQ(view->listModel()->lineAt(0), 5000);
    EXPECT_EQ(view->listModel()->digestAt(0), std::string(32, 'a'));
    EXPECT_EQ(frame->state().m_pageText, "Page: 2 of 2");
    view->OnNextPage(); // on the last page: nothing happens
    EXPECT_EQ(view->m_nPage, 2);
    view->OnPreviousPage();
    EXPECT_EQ(view->listModel()->rowCount(), 5000);
}

TEST_F(ListviewTest, FallsBackToTheCopyAndKeepsListingItAfterADeclinedRestore) {
    CListview* view = OpenCopyOfChangedDatabase(4);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->listModel()->rowCount(), 4);
    EXPECT_EQ(frame->windowTitle().toStdString(), "Darirudizi  - Database: " + copy);
    EXPECT_EQ(view->m_strDatabasePath, copy);
    // Open passed state 1. It is back to 0 once the copy is listed, so a refresh does not ask
    // about the change again.
    EXPECT_EQ(frame->state().m_sealState, 0);

    db.prompter.clear();
    // Switches the grid lines and lists again, which is enough to show that a refresh reads the
    // copy without a question.
    view->OnGridLines(); // any refresh
    EXPECT_EQ(view->listModel()->rowCount(), 4);
    EXPECT_FALSE(view->listControl()->showGrid());
    EXPECT_TRUE(db.prompter.shown().empty());
    // The second switch turns the lines on again, as they were before.
    view->OnGridLines();
}

TEST_F(ListviewTest, TheShownCopyIsReadUnderItsDatabasesVectorAndNeverWritten) {
    CListview* view = OpenCopyOfChangedDatabase(4);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_shown.isBackupCopy());
    // Both files are read once the copy is open and compared after the last command, so a command
    // that writes in spite of its refusal is caught.
    const std::string database = testsupport::ReadFile(path);
    const std::string backup = testsupport::ReadFile(copy);

    // Details and printing only read, so they work on the copy too. They are given the shown
    // database and not just a path, because the copy is decrypted under the vector of the database
    // it belongs to.
    const filecontents::DatabaseDetailsTexts details = filecontents::ReadDatabaseDetails(
        view->m_shown, StoreContextOf(frame->state(), db.prompter));
    EXPECT_EQ(details.fileCount, "4");
    EXPECT_EQ(details.pathLines[0], copy);
    const std::string& digit = frame->state().m_digestType;
    // The digit is the first character of the digest type, with 0 standing in for an empty one.
    const filecontents::PrintListing listing = filecontents::ReadPrintListing(
        view->m_shown, digit.empty() ? '0' : digit[0], StoreContextOf(frame->state(), db.prompter));
    ASSERT_EQ(listing.entries.size(), 4u);
    EXPECT_EQ(listing.entries[0].path, "/data/file1.txt");
    EXPECT_EQ(listing.entries[3].path, "/data/file4.txt");

    const std::string restoreFirst = "\nRestore the database from its backup copy first.";
    // Pairs commands with their refusals; adding, checking and deleting differ in wording and
    // share the ending. Dropped files and the deletion are called directly, while the others go
    // through the view's command handler.
    const std::pair<std::function<void()>, std::string> commands[] = {
        {[&] { view->OnCommand(shell::cmd::kAddLocation); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddSize); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddTime); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddType); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddContents); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddAbilities); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddAttributes); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddCombination); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kAddAllFiles); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { filecontents::RunAddDroppedFiles(*view, {install.path()}, false); },
         "Files can't be added while the backup copy of the database is shown."},
        {[&] { view->OnCommand(shell::cmd::kCheckDatabase); },
         "Files can't be checked while the backup copy of the database is shown."},
        {[&] { filecontents::RunDeleteOpenDatabase(*view, {}); },
         "The database can't be deleted while its backup copy is shown."},
    };
    for (const auto& [command, refusal] : commands) {
        db.prompter.clear();
        command();
        // Comparing the whole list of texts allows one message and no more: a command that refused
        // and then went on to ask something would fail here.
        EXPECT_EQ(db.prompter.texts(), std::vector<std::string>{refusal + restoreFirst});
    }
    // The removals share one refusal, so their command numbers are enough. The number is printed
    // on failure to tell which of them broke.
    for (const int removal :
         {shell::cmd::kRemoveSelectedFiles, shell::cmd::kRemoveAllFiles,
          shell::cmd::kRemoveLocation, shell::cmd::kRemoveSize, shell::cmd::kRemoveTime,
          shell::cmd::kRemoveType, shell::cmd::kRemoveAttributes, shell::cmd::kRemoveContents,
          shell::cmd::kRemoveAbilities, shell::cmd::kRemoveCombination}) {
        db.prompter.clear();
        view->OnCommand(removal);
        EXPECT_EQ(db.prompter.texts(),
                  std::vector<std::string>{
                      "Files can't be removed while the backup copy of the database is shown." +
                      restoreFirst})
            << removal;
    }
    EXPECT_EQ(frame->activeView(), view);
    EXPECT_EQ(testsupport::ReadFile(path), database);
    EXPECT_EQ(testsupport::ReadFile(copy), backup);
}

TEST_F(ListviewTest, DecliningTheCopyBringsTheIdleViewBack) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    Installation::Tamper(path);
    db.prompter.queue(Answer::No);
    // Null tells the caller that no list is up. The frame must then show the idle view again and
    // not an empty list.
    EXPECT_EQ(Open(path, 1), nullptr);
    EXPECT_EQ(frame->activeView(), frame->idleView());
    EXPECT_EQ(frame->state().m_fileDatabaseOpen, 0);
}

TEST_F(ListviewTest, ColourSchemeAndGridLinesToggleWithTheirCheckMarks) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    CListview* view = Open(path);
    ASSERT_NE(view, nullptr);
    QAction* invert = frame->commandAction(shell::cmd::kInvertColourScheme);
    QAction* grid = frame->commandAction(shell::cmd::kGridLines);
    ASSERT_TRUE(invert && grid);
    // SetUp stores neither setting, so these are the starting values: grid lines on, colours not
    // inverted.
    EXPECT_TRUE(grid->isChecked());
    EXPECT_FALSE(invert->isChecked());
    // The command enters at the frame and has to reach the list: the check mark and the list's
    // palette must change together.
    frame->RunCommand(shell::cmd::kInvertColourScheme);
    EXPECT_TRUE(invert->isChecked());
    EXPECT_EQ(view->listControl()->palette().color(QPalette::Base), QColor(Qt::black));
    frame->RunCommand(shell::cmd::kInvertColourScheme);
    EXPECT_FALSE(invert->isChecked());
    // Black is the text colour of the normal scheme, where it was the background of the inverted
    // one.
    EXPECT_EQ(view->listControl()->palette().color(QPalette::Text), QColor(Qt::black));
    // The commands of the open database are offered, and the folder's permissions beside them.
    EXPECT_TRUE(frame->commandAction(shell::cmd::kFolderPermissions)->isEnabled());
    EXPECT_TRUE(frame->commandAction(shell::cmd::kCheckFolderPermissions)->isEnabled());
    EXPECT_TRUE(frame->commandAction(shell::cmd::kRemoveAllFiles)->isEnabled());
}

TEST_F(ListviewTest, TheKeyboardContextMenuOpensBesideTheListCorner) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(1)).withDatabaseCopy());
    CListview* view = Open(path);
    ASSERT_NE(view, nullptr);
    frame->show();
    // Started before the menu opens, since an open menu can hold the call below until it is
    // closed; the timer then closes it from inside.
    QTimer::singleShot(50, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    // The position -1, -1 means that the menu was asked for by keyboard, so there is no mouse
    // point to open it at. It is placed 5 pixels inside the list's corner instead, in screen
    // coordinates.
    view->OnContextMenu(QPoint(-1, -1));
    EXPECT_EQ(view->lastContextMenuPosition(),
              view->listControl()->viewport()->mapToGlobal(QPoint(5, 5)));
}

TEST_F(ListviewTest, ClosingReturnsToTheIdleView) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    CListview* view = Open(path);
    ASSERT_NE(view, nullptr);
    // From here on only the frame is looked at, since the view is no longer the active one.
    frame->RunCommand(32799);
    EXPECT_EQ(frame->activeView(), frame->idleView());
    EXPECT_EQ(frame->state().m_contentsText, "Databases locked");
    EXPECT_EQ(frame->state().m_sizeText, "Databases locked");
    EXPECT_EQ(frame->state().m_fileDatabaseOpen, 0);
    EXPECT_EQ(frame->state().m_showDbIntegrityIcon, 0);
    // The emptied path goes with the bare window title below: neither names the closed database
    // any more.
    EXPECT_TRUE(frame->state().m_databasePath.empty());
    EXPECT_EQ(frame->windowTitle(), "Darirudizi");
}

// The open database's list runs the configuration command as the idle view does: the sheet shows
// the stored values, and what it confirms is stored while the database stays listed.
TEST_F(ListviewTest, TheConfigurationCommandRunsOverTheOpenDatabase) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(2)).withDatabaseCopy());
    CListview* view = Open(path);
    ASSERT_NE(view, nullptr);
    platform::RegKey run;
    ASSERT_EQ(platform::Registry().createKey(platform::RegRoot::CurrentUser, session::kRunKey, run),
              platform::reg::kSuccess);
    db.prompter.clear();
    QString shownRows;
    // Fires inside the sheet's own event loop, as the command returns only after the sheet is
    // closed. That is also why shownRows can be captured by reference.
    QTimer::singleShot(0, [&shownRows] {
        auto* sheet = qobject_cast<CPrpst*>(QApplication::activeModalWidget());
        // An ASSERT in here leaves only the lambda. shownRows would then stay empty, and the check
        // for 5000 would fail too.
        ASSERT_NE(sheet, nullptr);
        // Read before it is overwritten: this is the value SetUp stored, and it shows that the
        // sheet was filled from the settings.
        shownRows = sheet->m_pageSizePage->m_rows->text();
        sheet->m_pageSizePage->m_rows->setText("2000");
        sheet->m_ok->click();
    });
    ASSERT_TRUE(frame->commandAction(shell::cmd::kConfiguration)->isEnabled());
    frame->RunCommand(shell::cmd::kConfiguration);
    EXPECT_EQ(shownRows, "5000");
    // Read from the stored settings and not from the sheet, so it proves that OK wrote the new
    // number.
    EXPECT_EQ(db.config("Config15"), "2000");
    EXPECT_EQ(frame->activeView(), view);
    EXPECT_EQ(frame->state().m_fileDatabaseOpen, 1);
}

// A listed database as the documentation pictures it (the picture is kept when pictures are
// asked for).
TEST_F(ListviewTest, Screenshot) {
    std::vector<filecontents::FileContentsEntry> entries;
    const char* names[] = {"/home/ann/report.txt",
                           "/home/ann/photo.png",
                           "/etc/hosts",
                           "/usr/bin/env",
                           "/home/ann/notes.pdf",
                           "/var/log/syslog",
                           "/home/ann/song.ogg",
                           "/opt/tool/setup.sh",
                           "/home/ann/data.csv",
                           "/home/ann/archive.tar.gz",
                           "/vmlinuz",
                           "/home/ann/empty.cfg"};
    // Runs in parallel with the names, twelve of each. The loop counts by the names, so a name
    // added above needs a size here.
    uint64_t sizes[] = {1834,    2456789, 412,   48264,     845112,   9123456,
                        5123456, 2210,    88213, 734003200, 11534336, 0};
    for (size_t i = 0; i < std::size(names); ++i) {
        // Starts from a fixture entry, so the fields not set below hold usable values.
        filecontents::FileContentsEntry entry = Installation::Entries(1)[0];
        entry.path = names[i];
        entry.size = sizes[i];
        entry.digest = "9e107d9d372bb6826bd81d3542a419d6";
        // Entries 0, 4 and 8 get the other attribute code, so that the column does not show one
        // value throughout.
        entry.attributeCode = i % 4 == 0 ? 0x21 : 0x20;
        // The times lie one day of 86400 seconds apart; the last, i = 11, is 11 * 86400 = 950400
        // seconds after the first.
        entry.modified =
            platform::FileTimeFromUnix(1700000000 + static_cast<int64_t>(i) * 86400, 0);
        // The last entry has a zero creation time, to picture a row without one beside rows that
        // have it.
        entry.created = i == 11 ? platform::FileTime{} : platform::FileTimeFromUnix(1690000000, 0);
        entries.push_back(entry);
    }
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(entries).withDatabaseCopy());
    frame->resize(1280, 800);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    // Open goes straight to the list, without the self-check of the open command, so the texts and
    // flags of the integrity pane are set by hand.
    frame->state().m_dbIntegrityText = "Database File Integrity ";
    frame->state().m_showDbIntegrityIcon = 1;
    frame->state().m_databaseSealOk = 1;
    frame->SetPaneText(1, frame->state().m_dbIntegrityText);
    ASSERT_NE(Open(path), nullptr);
    // Gives the window time to finish painting, and is spent only when pictures were asked for.
    if (testsupport::ScreenshotsAsked())
        QTest::qWait(300);
    testsupport::CheckScreenshot(
        *frame, {QString::fromStdString("Darirudizi   - Database: " + path), QSize(1280, 800)},
        "listview.png");
}

} // namespace

namespace {

// Answers the open dialog with a typed path and acknowledges the self-check's verdict.
void AnswerOpenDialogs(const std::string& typedPath, std::string* verdict) {
    // Has to be started before the open command, which blocks in its dialogs; the timer then looks
    // every 20 ms at whichever window is modal. The string behind verdict must live until the
    // command has returned.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, typedPath, verdict] {
        // Null between two dialogs: both casts then give null as well, and the tick does nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<CSelectcheck*>(modal)) {
            // Go to the folder, then type the name: a whole path typed into the name field is
            // cut to its name by the dialog's completion, which may run before the folder follows.
            const QFileInfo typed(QString::fromStdString(typedPath));
            dialog->setDirectory(typed.absolutePath());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText(typed.fileName());
            dialog->OnOK();
            // After OK another window may be the modal one, so the next tick looks afresh instead
            // of going on with this pointer.
            return;
        }
        // The enabled button is taken as the sign that the check is over, so the status read here
        // is the verdict and not a text from its progress.
        if (auto* window = qobject_cast<CSelfcheckprogress*>(modal);
            window && window->cancelButton()->isEnabled()) {
            *verdict = window->shownText(ui::progress_ids::kStatus).toStdString();
            window->cancelButton()->click();
            // Deleted later and not at once, because this code runs inside the timer's own signal.
            // The verdict is the last thing to answer, so the polling ends here.
            timer->deleteLater();
        }
    });
    timer->start(20);
}

TEST_F(ListviewTest, TheOpenCommandChecksTheSealThenListsTheDatabase) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(3)).withDatabaseCopy());
    std::string verdict;
    AnswerOpenDialogs(path, &verdict);
    // False does not promise a list: a changed database whose copy is declined gives false too,
    // while a cancelled dialog gives true. Hence the look at the active view below.
    EXPECT_FALSE(database::RunOpenDatabase(*frame));
    EXPECT_EQ(verdict, "Database File Integrity Self Check...OK");
    auto* view = dynamic_cast<CListview*>(frame->activeView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->listModel()->rowCount(), 3);
    EXPECT_EQ(frame->state().m_databaseSealOk, 1);
    EXPECT_EQ(frame->state().m_showDbIntegrityIcon, 1);
    EXPECT_EQ(frame->state().m_sealState, 0);
    // This digest type was set by the open command itself, not by the fixture's Open.
    EXPECT_EQ(frame->state().m_digestType, "0");
}

TEST_F(ListviewTest, AChangedOrEmptiedDatabaseIsReportedItsCopyOfferedAndNeverAddedTo) {
    const std::string file = install.path() + "/new.txt";
    testsupport::WriteFile(file, "new");
    struct Case {
        const char* what;
        int entries;
        // Run once the database and its copy exist, so that only the database is damaged and the
        // copy stays intact.
        std::function<void()> damage;
    };
    // The emptied file had 301 entries to lose. It must be reported as changed and not taken for a
    // new database without entries.
    const Case cases[] = {
        {"one byte changed", 3, [&] { Installation::Tamper(path); }},
        {"cut to 0 bytes", 301, [&] { testsupport::WriteFile(path, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.makeDatabase(
            session::Kind::FileContents, path,
            DatabaseContents().listing(Installation::Entries(c.entries)).withDatabaseCopy());
        // Read before the damage, and the damaged file right after it. Both must be unchanged at
        // the end, so neither the refused add nor a backup made on the way may have written to
        // them.
        const std::string sealedCopy = testsupport::ReadFile(copy);
        c.damage();
        const std::string damaged = testsupport::ReadFile(path);
        db.prompter.clear();
        // Queued after the clear and before the command, which asks this once the self-check has
        // failed.
        db.prompter.queue(Answer::No); // do not open the backup database
        std::string verdict;
        AnswerOpenDialogs(path, &verdict);
        EXPECT_FALSE(database::RunOpenDatabase(*frame));
        EXPECT_EQ(verdict, "Self check...Database File Changed!");
        EXPECT_EQ(db.prompter.texts().at(0),
                  path + " has been changed!\n\nWould you like to open the backup database? ");
        EXPECT_EQ(frame->activeView(), frame->idleView());
        EXPECT_EQ(frame->state().m_databaseSealOk, 0);

        // An add that reaches the database all the same takes nothing and leaves the copy.
        testsupport::RecordingProgress progress;
        // Calls the adding step directly with the path, since no list is open whose commands could
        // be used.
        const filecontents::AddFilesSummary summary = filecontents::AddFilesByPath(
            {path, '0'}, {file}, progress, StoreContextOf(frame->state(), db.prompter),
            frame->settings());
        EXPECT_EQ(summary.added, 0);
        EXPECT_EQ(db.prompter.texts().back(),
                  path + " database file has been changed and no files can be added to it!");
        EXPECT_EQ(testsupport::ReadFile(path), damaged);
        EXPECT_EQ(testsupport::ReadFile(copy), sealedCopy);
        // The next case makes its database at the same path, so the record of this one is taken
        // out first.
        crypto::RemoveDatabaseIndexRecord(db.indexAccess(), path);
    }
}

TEST_F(ListviewTest, EscapeInTheOpenDialogCancelsTheOpen) {
    db.makeDatabase(session::Kind::FileContents, path,
                    DatabaseContents().listing(Installation::Entries(1)).withDatabaseCopy());
    // The key goes to whichever dialog is modal after 50 ms, by then the open dialog that the
    // command below is waiting in.
    QTimer::singleShot(50, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // True is the cancelled outcome: the idle view stays up, and no database counts as chosen.
    EXPECT_TRUE(database::RunOpenDatabase(*frame));
    EXPECT_EQ(frame->activeView(), frame->idleView());
    EXPECT_EQ(frame->state().m_databaseChosen, 0);
}

} // namespace
