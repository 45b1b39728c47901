/*
 * Drives the two progress windows of the directory structure kind, first on their own and then
 * through real runs on fixture trees. The first two tests set texts, positions and buttons by hand
 * and read them back from the controls. The third runs a creation against a database made
 * beforehand, with a timer acting as the user. The last goes through the frame's commands, where
 * the database stored by Create is the baseline that Check compares with the changed tree. Waits
 * for an answer block, so the press that ends one has to be scheduled before it begins.
 */
#include "app/CMainFrame.h"
#include "database/CreateDatabase.h"
#include "dirstructure/CDirscheck.h"
#include "dirstructure/CDirscreate.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryCreation.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "frames/KindPlugIn.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/CommandRun.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/MarkPlace.h"
#include "support/gui/Screenshot.h"
#include "support/gui/ShownLabel.h"
#include "windows/PathLabel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace ids = ui::progress_ids;

using testsupport::ShowsLabel;

// Each figure is shown whole, once the window has laid out its new texts.
void ExpectWholeFigures(const ProgressWindow& window, std::initializer_list<int> figures) {
    // Layout after a text change is done by posted events; without running them the widths below
    // would be those of the former texts.
    QApplication::processEvents();
    for (int id : figures) {
        // The label is found by its text, since the id isn't visible on the widget. A path label
        // showing the same text is passed over, and where several others match, the last one found
        // is measured.
        const QLabel* figure = nullptr;
        for (const QLabel* label : window.findChildren<QLabel*>())
            if (label->text() == window.shownText(id) && !qobject_cast<const PathLabel*>(label))
                figure = label;
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // with its next line. Here it keeps the null pointer from being used below.
        ASSERT_NE(figure, nullptr) << id;
        EXPECT_GE(figure->contentsRect().width(),
                  figure->fontMetrics().horizontalAdvance(figure->text()))
            << id;
    }
}

// The check window: every count in its own control and colour, a phase line that wraps, the bar,
// and View Report, Cancel and Help.
TEST(DirectoryWindowsTest, CheckWindowShowsTheCountsInTheirColours) {
    CDirscheck window;
    EXPECT_EQ(window.windowTitle(), "Checking the directory structure.");
    window.setWindowTitle("Checking directory structure database: /var/db/machine");
    window.showProgress();
    for (const char* label : {"Checking The Directory Structure:", "Differences Detected:",
                              "Scanning Drive:", "Files Moved To Recycle Bin: ",
                              "Directories Created Then Moved To Recycle Bin Between Checks:",
                              "Alternate Data Streams Removed:"})
        EXPECT_TRUE(ShowsLabel(window, label)) << label;

    // The rows pair files with folders: added, removed, trashed and made-then-trashed share one
    // colour per pair. The total and the two stream counts stand by themselves.
    const struct {
        int id;
        QColor colour; // invalid: the style's own
    } counts[] = {
        {ids::kScanTotal, {}},
        {ids::kFilesAdded, QColor(0, 0, 255)},
        {ids::kFoldersAdded, QColor(0, 0, 255)},
        {ids::kFilesRemoved, QColor(255, 0, 0)},
        {ids::kFoldersRemoved, QColor(255, 0, 0)},
        {ids::kFilesTrashed, QColor(180, 0, 0)},
        {ids::kFoldersTrashed, QColor(180, 0, 0)},
        {ids::kFilesMadeTrashed, QColor(200, 0, 255)},
        {ids::kFoldersMadeTrashed, QColor(200, 0, 255)},
        {ids::kStreamsAdded, QColor(0, 240, 0)},
        {ids::kStreamsRemoved, QColor(0, 180, 0)},
    };
    // A default-made QColor is invalid, which is how the total's row asks for this palette colour
    // instead of one of its own.
    const QColor plain = window.palette().color(QPalette::WindowText);
    for (const auto& count : counts) {
        // Multiplying by the id gives controls with different ids different texts, so a figure
        // that landed in another control would not read back here.
        const std::string shown = std::to_string(count.id * 7); // a figure of its own per control
        window.setText(count.id, shown);
        EXPECT_EQ(window.shownText(count.id).toStdString(), shown);
        EXPECT_EQ(window.textColour(count.id), count.colour.isValid() ? count.colour : plain)
            << count.id;
    }
    window.setText(ids::kScanDrive, "/home");
    window.setText(ids::kScanFile, "/home/ann/letters/to-the-bank.txt");
    window.setText(ids::kScanStatus, "Checking For Files Created Then Moved To Recycle Bin Between "
                                     "Database Checks...");
    EXPECT_EQ(window.shownText(ids::kScanDrive), "/home");
    EXPECT_EQ(window.shownText(ids::kScanFile), "/home/ann/letters/to-the-bank.txt");
    // The bar's full range is 65000, so 32500 / 65000 reads as 50%; the full value is set further
    // down and reads as 100%.
    window.setPosition(32500);
    EXPECT_EQ(window.percentText(), "50%");

    // Help shows the kind's check topic through the frame's opener.
    std::vector<std::string> topics;
    // The handler keeps a reference to the local list, which is in scope for as long as the button
    // is clicked here.
    window.setHelpHandler([&topics](const std::string& topic) { topics.push_back(topic); });
    ASSERT_NE(window.helpButton(), nullptr);
    window.helpButton()->click();
    EXPECT_EQ(topics, std::vector<std::string>{"dirscheck.html"});
    // Asking for help must not count as cancelling, or a running check would stop when its Help
    // was opened.
    EXPECT_FALSE(window.checkCancel());

    // View Report waits, disabled, for the end of the check; then it or Cancel ends the wait.
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "View Report");
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    window.setPosition(65000);
    window.enableProceed(true);
    EXPECT_EQ(window.percentText(), "100%");
    // As a check leaves it for View Report.
    dirstructure::ShowDirectoryCounts(window, {.filesAdded = 1204,
                                               .filesRemoved = 37,
                                               .filesMovedToBin = 5,
                                               .filesCreatedThenBinned = 2,
                                               .foldersAdded = 16,
                                               .foldersRemoved = 1,
                                               .foldersMovedToBin = 1,
                                               .foldersCreatedThenBinned = 0,
                                               .streamsAdded = 3,
                                               .streamsRemoved = 0});
    ui::ShowCompletion(window, dirstructure::kCheckWindowCompletion);
    // The counts just shown include 1204, a four-digit figure, so the width check covers more than
    // single digits.
    ExpectWholeFigures(window, {ids::kScanTotal, ids::kFilesAdded, ids::kFilesRemoved});
    testsupport::CheckScreenshot(
        window, {QStringLiteral("Checking directory structure database: /var/db/machine")},
        "dirs-check.png");
    // waitForAnswer blocks until a button is pressed, so the click is queued first and arrives 20
    // ms into the wait. View Report gives true and Cancel gives false; asking twice on one window
    // also shows that the first answer doesn't carry over into the second wait.
    QTimer::singleShot(20, window.proceedButton(), &QPushButton::click);
    EXPECT_TRUE(window.waitForAnswer());
    QTimer::singleShot(20, window.cancelButton(), &QPushButton::click);
    EXPECT_FALSE(window.waitForAnswer());
    window.finish();
}

// The creation window: no bar and no Help; Cancel (or Esc) only raises the flag while the walk
// runs; at the end the tick shows, Cancel is greyed out and the window stays until OK.
TEST(DirectoryWindowsTest, CreationWindowWaitsForOkOnceComplete) {
    CDirscreate window;
    EXPECT_EQ(window.windowTitle(), "Creating a new directory structure database.");
    window.setWindowTitle("Creating new directory structure database: /var/db/machine");
    window.showProgress();
    // There is no bar to read from, so the percentage comes back empty. Qt treats a null and an
    // empty string as equal, so either one meets the next expectation.
    EXPECT_EQ(window.helpButton(), nullptr);
    EXPECT_EQ(window.percentText(), QString());
    EXPECT_TRUE(ShowsLabel(window, "Total Number Of Alternate Data Streams:"));
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "OK");
    EXPECT_FALSE(window.proceedButton()->isEnabled());

    window.setText(ids::kScanDrive, "/");
    window.setText(ids::kScanTotal, "66537");
    window.setText(ids::kStreamsAdded, "12");
    EXPECT_EQ(window.shownText(ids::kStreamsAdded), "12");
    // While the walk runs, Esc is a request that the walk has to pick up through checkCancel. The
    // window stays visible, because the work behind it still writes to it.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.checkCancel());
    EXPECT_TRUE(window.isVisible());

    // Taken before the icon is set, so that the picture found afterwards is known to come from
    // setStatusIcon.
    EXPECT_TRUE(window.markPicture().isNull());
    window.setStatusIcon(ui::Progress::StatusIcon::Complete);
    EXPECT_FALSE(window.markPicture().isNull());
    EXPECT_TRUE(testsupport::MarkLeadsItsGroup(window, 1202)) << "at the left of its frame";
    // This overwrites the total of 66537, so the width check below measures the word and not the
    // number. The stream count keeps its 12.
    for (int id : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        window.setText(id, "Complete.");
    window.setText(ids::kScanStatus, "");
    window.enableCancel(false);
    window.enableProceed(true);
    EXPECT_FALSE(window.cancelButton()->isEnabled());
    ExpectWholeFigures(window, {ids::kScanTotal, ids::kStreamsAdded});
    testsupport::CheckScreenshot(
        window, {QStringLiteral("Creating new directory structure database: /var/db/machine")},
        "dirs-create.png");

    // Esc and the close box are passed over: only OK ends the wait.
    QTimer::singleShot(10, &window, [&window] {
        // Esc and close come at 10 ms, the press of OK at 60 ms. Had either of the first two ended
        // the wait, the answer would not be the true that OK gives, or the window would be gone.
        QTest::keyClick(&window, Qt::Key_Escape);
        window.close();
    });
    QTimer::singleShot(60, window.proceedButton(), &QPushButton::click);
    EXPECT_TRUE(window.waitForAnswer());
    // The end of the wait doesn't hide the window; finish does. The cancel flag is down as well:
    // the Esc pressed during the walk has been dealt with, and the one pressed during the wait
    // raised nothing.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.checkCancel());
    window.finish();
    EXPECT_FALSE(window.isVisible());
}

} // namespace

// A creation in its window: OK is offered only once the lists are stored, and pressing it ends
// the creation.
TEST(DirectoryWindowsTest, CreationRunsInItsWindowUntilOk) {
    testsupport::Installation inst;
    testsupport::WriteFile(inst.file("drive/a.txt"), "a");
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 8:1 / " + inst.root + " rw - ext4 /dev/x rw\n");
    const platform::RecycleBin bin;
    const session::StoreContext store = inst.store();
    // The database has to exist before the creation can fill it, so this pass makes it first, and
    // its seal and text are checked after the run.
    ASSERT_TRUE(database::CreateDatabasePass(
                    {inst.databaseFolder, "made", session::Kind::DirectoryStructure},
                    inst.openDatabase(), store, inst.settings)
                    .created);
    const std::string made = inst.databasePath("made");

    CDirscreate window;
    window.showProgress();
    // Stays true once set, so a single tick that finds OK enabled too soon fails the test even if
    // later ticks look right.
    bool offeredEarly = false;
    QTimer answer;
    // Plays the user while the creation holds the thread, looking in whenever events are
    // processed. Until the file line reads "Complete." an enabled OK counts as too early. After
    // that a tick that finds OK still disabled does nothing, and a later one presses it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (window.shownText(ids::kScanFile) != "Complete.")
            offeredEarly = offeredEarly || window.proceedButton()->isEnabled();
        else if (window.proceedButton()->isEnabled())
            window.proceedButton()->click();
    });
    answer.start(5);
    // Returns once the timer has pressed OK; without that press the window would go on waiting.
    EXPECT_EQ(dirstructure::CreateDirectoryStructureDatabase(
                  made, {store, inst.settings, mounts, bin, window}),
              dirstructure::CreationResult::Created);
    EXPECT_FALSE(offeredEarly);
    EXPECT_TRUE(inst.sealHolds(made));
    EXPECT_NE(inst.databaseText(made).find(inst.file("drive/a.txt")), std::string::npos);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
}

namespace {

// The ten counts of the check window, by their labels' order.
std::vector<std::string> ShownCounts(const ProgressWindow& window) {
    // Files come first as added, removed, trashed and made-then-trashed, then folders in the same
    // four steps, then streams added and removed. Callers compare by position, so a change of
    // order here changes what their expected lists mean.
    std::vector<std::string> shown;
    for (const int id :
         {ids::kFilesAdded, ids::kFilesRemoved, ids::kFilesTrashed, ids::kFilesMadeTrashed,
          ids::kFoldersAdded, ids::kFoldersRemoved, ids::kFoldersTrashed, ids::kFoldersMadeTrashed,
          ids::kStreamsAdded, ids::kStreamsRemoved})
        shown.push_back(window.shownText(id).toStdString());
    return shown;
}

} // namespace

// The kind from the menus, on a fixture machine: Create lists the drive, the tree changes, Check
// counts the changes in its window, and View Report lists them.
TEST(DirectoryWindowsTest, CreateThenCheckFromTheCommands) {
    testsupport::Installation inst;
    // The drive and the home are sibling folders, and the mount table below names the drive alone.
    // What lands in the home's trash is therefore outside the walk and isn't counted as an added
    // file.
    const std::string drive = inst.file("drive");
    const std::string home = inst.file("home");
    for (const char* name : {"keep.txt", "old.txt", "docs/letter.txt", "docs/plan.txt"})
        testsupport::WriteFile(drive + "/" + name, name);
    // Both functions hold their path by value, so they don't depend on the locals here. The bin
    // ignores the mounts passed to it and names this process's user and group with the fixture's
    // home.
    const dirstructure::DirectoryMachine machine{
        .mounts =
            [drive] {
                return platform::MountTable::Parse("1 0 8:1 / " + drive + " rw - ext4 /dev/x rw\n");
            },
        .bin =
            [home](const platform::MountTable&) {
                return platform::RecycleBin({::getuid(), ::getgid(), home}, {});
            }};

    testsupport::CommandRun run(inst);
    frames::RegisterKind(run.frame, dirstructure::PlugIn(machine));
    run.enterMode(shell::cmd::kDirectoryStructureMode);
    const std::string database = inst.databasePath("machine");

    QString createdTitle;
    std::map<int, std::string> created;
    // The texts are copied out while the window is at hand in the callback, and compared after the
    // run has ended.
    ASSERT_TRUE(run.create<CDirscreate>("machine", [&](ProgressWindow& window) {
        createdTitle = window.windowTitle();
        created = testsupport::ShownTexts(window, {ids::kScanTotal, ids::kStreamsAdded});
    }));
    EXPECT_EQ(createdTitle.toStdString(), "Creating new directory structure database: " + database);
    // The total ends as a word, not a number. No extended attribute was set on the fixture's
    // files, hence no streams.
    EXPECT_EQ(created, (std::map<int, std::string>{{ids::kScanTotal, "Complete."},
                                                   {ids::kStreamsAdded, "0"}}));
    EXPECT_TRUE(inst.sealHolds(database));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // A file added, one deleted, one moved to the trash as a desktop does.
    testsupport::WriteFile(drive + "/new.txt", "new");
    std::filesystem::remove(drive + "/old.txt");
    const std::string trash = home + "/.local/share/Trash";
    // A rename doesn't create the folder it moves into, so the trash's files folder must be there
    // first.
    testsupport::MakeDirs(trash + "/files");
    std::filesystem::rename(drive + "/docs/letter.txt", trash + "/files/letter.txt");
    // The entry under files keeps just the name; the Path line is what ties it to its former place
    // in docs.
    testsupport::WriteFile(trash + "/info/letter.txt.trashinfo",
                           "[Trash Info]\nPath=" + drive + "/docs/letter.txt\n");

    QString checkedTitle;
    std::vector<std::string> counts;
    std::map<int, std::string> checked;
    ASSERT_TRUE(run.check<CDirscheck>(database, [&](ProgressWindow& window) {
        checkedTitle = window.windowTitle();
        counts = ShownCounts(window);
        checked = testsupport::ShownTexts(
            window, {ids::kScanDrive, ids::kScanFile, ids::kScanTotal, ids::kScanStatus});
    }));
    EXPECT_EQ(checkedTitle.toStdString(), "Checking directory structure database: " + database);
    // By position: new.txt is the one added, old.txt the one removed and letter.txt the one
    // trashed. The moved file isn't counted as removed too, or the second figure would be 2. The
    // docs folder still stands, so the folder figures remain 0.
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "1", "1", "0", "0", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(checked, (std::map<int, std::string>{{ids::kScanDrive, "Complete."},
                                                   {ids::kScanFile, "Complete."},
                                                   {ids::kScanTotal, "Complete."},
                                                   {ids::kScanStatus, ""}}));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // The pointer form of the cast gives null for a view of another type, so the assertion also
    // shows that View Report opened this kind's list. The rows read from it hold the path and then
    // the change.
    const auto* view = dynamic_cast<CDirview*>(run.frame.activeView());
    ASSERT_NE(view, nullptr);
    // In the walk's order: a folder's files before its folders.
    EXPECT_EQ(
        testsupport::ListedRows(*view, {1, 2}),
        (std::vector<std::string>{drive + "/new.txt File added.", drive + "/old.txt File removed.",
                                  drive + "/docs/letter.txt File moved to Recycle Bin."}));
    // Comes last because it closes the report that the view above belongs to.
    testsupport::ExpectReportClosesToFileContentsMode(run.frame);
}
