#include "StoreFixture.h"
#include "app/CMainFrame.h"
#include "database/CAddprogress.h"
#include "database/CSearchsummary.h"
#include "database/OpenDatabaseCommand.h"
#include "filecontents/add/AddLocationCommand.h"
#include "filecontents/add/AllFilesCommand.h"
#include "filecontents/add/CFileadd.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/FileContentsModel.h"
#include "filecontents/list/ListviewCommands.h"
#include "filecontents/select/CriteriaDialog.h"
#include "session/ConfigValues.h"
#include "session/MainFrameState.h"
#include "session/RegistrySettings.h"
#include "support/Installation.h"
#include "support/PlainDatabaseStore.h"
#include "support/gui/FileDialogAnswer.h"
#include "support/gui/Screenshot.h"
#include "windows/QtPrompter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace testsupport;

namespace {

bool IsExposed(QWidget& window) {
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

// Watches the windows of the command as a user would: saves a picture of each when pictures are
// asked for, presses Proceed in the search window and OK in the
// summary.
class WindowWatcher {
public:
    explicit WindowWatcher(bool savePictures = true) : savePictures_(savePictures) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(15);
    }

    QStringList summaries;
    bool sawMovingBar = false;
    // What to choose in the criteria dialog when it comes up, and the location to type there.
    AddCriteria criteria;
    std::string location;
    // The database the add window names in its title.
    std::string database;
    // The file name under which the summary is pictured, when it is to be.
    const char* summaryPicture = nullptr;

private:
    void save(QWidget* window, const QString& title, const char* name) {
        if (savePictures_)
            CheckScreenshot(*window, {title}, name);
    }

    void look() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto* search = qobject_cast<CSearchsummary*>(widget);
                search && search->proceedButton()->isEnabled()) {
                save(search, "Searching...", "add-search.png");
                search->proceedButton()->click();
            }
            if (auto* add = qobject_cast<CAddprogress*>(widget);
                add && !sawMovingBar && add->barValue() > 6500) {
                sawMovingBar = true;
                save(add, QString::fromStdString("Adding files to: " + database),
                     "add-progress.png");
            }
        }
        if (auto* dialog = qobject_cast<CriteriaDialog*>(QApplication::activeModalWidget())) {
            criteria.location = location;
            dialog->setCriteria(criteria);
            dialog->UpdateData(false);
            dialog->accept();
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // A picture waits for the next look once the message is on the screen.
            if ((summaryPicture || savePictures_) && !IsExposed(*box))
                return;
            summaries << box->text();
            // An uncaptioned message is captioned with the program's name.
            if (summaryPicture)
                CheckScreenshot(*box, {QApplication::applicationName()}, summaryPicture);
            else
                save(box, QApplication::applicationName(), "add-summary.png");
            box->accept();
        }
    }

    bool savePictures_;
    QTimer timer_;
};

// An open database in the main window's list, and a small tree to add from.
struct ListFixture {
    StoreFixture f;
    TempDir install;
    QtPrompter prompter;
    std::unique_ptr<CMainFrame> frame;

    ListFixture() {
        EXPECT_TRUE(session::WriteConfigValue("Install Directory", install.path() + "/", prompter));
        EXPECT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "5000"));
        WriteFile(f.tree + "/budget.xls", RandomBytes(40000, 1));
        WriteFile(f.tree + "/letters/to-the-bank.txt", "Dear Sir,\n");
        WriteFile(f.tree + "/letters/minutes.doc", RandomBytes(9000, 2));
        frame = std::make_unique<CMainFrame>(&prompter);
        prompter.setParent(frame.get());
        MainFrameState& state = frame->state();
        state.m_fileKey = f.key;
        state.m_indexIv = crypto::IndexIv();
        state.m_databasePath = f.database;
        state.m_digestType = "0";
        state.m_currentPage = 1;
        state.m_pageCount = 1;
        frame->resize(1280, 800);
    }
    ~ListFixture() { prompter.setParent(nullptr); }

    // The frame on screen with the database's list.
    CListview* show() {
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        return filecontents::ShowFileContentsList(*frame);
    }
};

} // namespace

TEST(AddGui, TheSingleFileDialogNamesItsButton) {
    CFileadd add;
    EXPECT_EQ(add.windowTitle(), "Add file to database.");
    EXPECT_EQ(testsupport::AcceptLabel(add), "Add");
}

TEST(AddGui, AddsAFolderThroughItsWindows) {
    StoreFixture f;
    QtPrompter prompter;
    session::RegistrySettings configured(prompter);
    // The installation's first values, and the choices of this test.
    ASSERT_TRUE(configured.setOn(session::Setting::BackupListedFiles, true));
    ASSERT_TRUE(configured.setOn(session::Setting::EncryptBackupFiles, true));
    for (int i = 0; i < 6; ++i)
        WriteFile(f.tree + "/reports/quarter-" + std::to_string(i) + ".dat",
                  RandomBytes(48 << 20, static_cast<uint64_t>(i)));
    WriteFile(f.tree + "/notes.txt", "Budget notes\n");

    MainFrameState state;
    state.m_fileKey = f.key;
    state.m_digestType = "3";
    QWidget owner;
    owner.resize(1280, 800);
    owner.show();
    prompter.setParent(&owner);

    WindowWatcher watcher;
    watcher.database = f.database;
    const AddOutcome outcome = OnAddLocation(
        &owner, state, f.database, prompter, configured, [&](QWidget*) -> LocationDialog {
            return [&](const LocationChoice&) -> std::optional<LocationChoice> {
                return LocationChoice{f.tree, false, false};
            };
        });

    EXPECT_EQ(outcome.end, AddEnd::Finished);
    EXPECT_EQ(outcome.filesAdded, 7);
    EXPECT_TRUE(watcher.sawMovingBar);
    EXPECT_EQ(watcher.summaries,
              QStringList{QString::fromStdString("7 Files located in " + f.tree +
                                                 "/ successfully added to the database.")});
    EXPECT_EQ(f.listedPaths().size(), 7u);
    EXPECT_EQ(f.restore(f.tree + "/notes.txt"), "Budget notes\n");
}

// The whole way a user takes: the open database's list, the Add menu's "According to Location",
// the dialog, the two windows, the summary and the list showing the new files.
TEST(AddGui, TheListViewCommandAddsAndListsTheFiles) {
    ListFixture l;
    StoreFixture& f = l.f;
    CMainFrame& frame = *l.frame;
    CListview* view = l.show();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->HasCommandHandler(32788));

    WindowWatcher watcher(false); // the windows were pictured above, with a larger tree
    watcher.location = f.tree;
    ASSERT_TRUE(view->OnCommand(32788));

    EXPECT_EQ(watcher.summaries,
              QStringList{QString::fromStdString("3 Files located in " + f.tree +
                                                 "/ successfully added to the database.")});
    auto* shown = qobject_cast<CListview*>(frame.activeView());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->listModel()->rowCount(), 3);
    EXPECT_EQ(f.restore(f.tree + "/letters/to-the-bank.txt"), "Dear Sir,\n");
    if (ScreenshotsAsked())
        QTest::qWait(200);
    CheckScreenshot(
        frame, {QString::fromStdString("Darirudizi   - Database: " + f.database), QSize(1280, 800)},
        "add-list.png");
}

namespace {

// One Add command run from its menu entry, with what its dialog is to choose.
struct CommandStep {
    int command;
    AddCriteria criteria;
    std::string summary; // "@" for the tree
    int rows;            // in the list after it
    const char* summaryPicture = nullptr;
};

void RunFromMenu(ListFixture& l, const std::vector<CommandStep>& steps) {
    CMainFrame& frame = *l.frame;
    for (const CommandStep& step : steps) {
        SCOPED_TRACE(step.command);
        auto* view = qobject_cast<CListview*>(frame.activeView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->HasCommandHandler(step.command));
        // The menu's entry, which the Add Files toolbar shares.
        QAction* action = frame.commandAction(step.command);
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(action->isEnabled());
        WindowWatcher watcher(false);
        watcher.location = l.f.tree;
        watcher.criteria = step.criteria;
        watcher.summaryPicture = step.summaryPicture;
        action->trigger();
        std::string summary = step.summary;
        summary.replace(summary.find('@'), 1, l.f.tree);
        EXPECT_EQ(watcher.summaries, QStringList{QString::fromStdString(summary)});
        auto* shown = qobject_cast<CListview*>(frame.activeView());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->listModel()->rowCount(), step.rows);
    }
}

} // namespace

// Size, time and type from the Add menu, each through its own dialog.
TEST(AddGui, TheSizeTimeAndTypeCommandsAddWhatTheirDialogsChose) {
    ListFixture l;
    StoreFixture& f = l.f;
    SetModifiedTime(f.tree + "/letters/minutes.doc", 1078480800); // 5.3.2004 10:00:00 UTC
    ASSERT_NE(l.show(), nullptr);

    AddCriteria larger;
    larger.sizeTest = SizeTest::LargerThan;
    larger.sizeFirst = 10000;
    AddCriteria older;
    older.timeKind = TimeKind::Modified;
    older.timeTest = TimeTest::Before;
    older.firstMoment = {2005, 1, 1, 0, 0, 0};
    AddCriteria text;
    text.extension = "TXT";
    RunFromMenu(
        l, {
               {32792, larger,
                "1 File located in @/\n\n-Larger than 10000 Bytes \n\n successfully added to the "
                "database.",
                1},
               {32793, older,
                "1 File located in @/\n\n -Modified before 00:00:00 - 1.1.2005\n\n successfully "
                "added to the database.",
                2},
               {32791, text,
                "1 File located in @/\n\n -Type 'TXT'\n\n successfully added to the database.", 3},
           });
    EXPECT_EQ(f.restore(f.tree + "/letters/to-the-bank.txt"), "Dear Sir,\n");
    EXPECT_EQ(f.restore(f.tree + "/letters/minutes.doc"), RandomBytes(9000, 2));
}

// Contents and abilities from the Add menu, each through its own dialog.
TEST(AddGui, TheContentsAndAbilitiesCommandsAddWhatTheirDialogsChose) {
    ListFixture l;
    StoreFixture& f = l.f;
    WriteFile(f.tree + "/cache/index.dat", "cookies");
    WriteFile(f.tree + "/letters/to-the-bank.txt", "Dear Sir or Madam,\n");
    ASSERT_NE(l.show(), nullptr);

    AddCriteria word;
    word.text = "sir";
    word.wholeWord = true;
    AddCriteria cookies;
    cookies.cookieIndex = true;
    RunFromMenu(
        l,
        {
            {shell::cmd::kAddContents, word,
             "1 File located in @/\n\n -Containing text: \" sir \"\n\n successfully added to the "
             "database.",
             1},
            {shell::cmd::kAddAbilities, cookies,
             "1 File located in @/ with\n\n -Cookies.\n\n successfully added to the database.", 2},
        });
    EXPECT_EQ(f.restore(f.tree + "/letters/to-the-bank.txt"), "Dear Sir or Madam,\n");
    EXPECT_EQ(f.restore(f.tree + "/cache/index.dat"), "cookies");
}

// Attributes from the Add menu: the hidden file alone, then the files without attributes, then
// every file, which are all listed by then.
TEST(AddGui, TheAttributesCommandAddsWhatItsDialogChose) {
    ListFixture l;
    StoreFixture& f = l.f;
    WriteFile(f.tree + "/letters/.signature", "Yours faithfully\n");
    ASSERT_NE(l.show(), nullptr);

    AddCriteria hidden;
    hidden.attributes.hidden = true;
    AddCriteria any;
    any.attributes.any = true;
    RunFromMenu(l, {
                       {shell::cmd::kAddAttributes, hidden,
                        "1 File located in @/ with\n \n -Hidden attributes\n\n successfully "
                        "added to the database.",
                        1},
                       {shell::cmd::kAddAttributes, AddCriteria{},
                        "3 Files located in @/ without any attributes\n \n\n successfully added "
                        "to the database.",
                        4},
                       {shell::cmd::kAddAttributes, any,
                        "All files  located in @/ without any attributes\n \n\n were "
                        "previously listed.",
                        4},
                   });
    EXPECT_EQ(f.restore(f.tree + "/letters/.signature"), "Yours faithfully\n");
    EXPECT_EQ(f.restore(f.tree + "/letters/minutes.doc"), RandomBytes(9000, 2));
}

// The combination from the Add menu: every group of its dialog at once.
TEST(AddGui, TheCombinationCommandAddsWhatPassesEveryGroup) {
    ListFixture l;
    StoreFixture& f = l.f;
    WriteFile(f.tree + "/letters/to-the-bank.txt", "Dear Sir or Madam,\n");
    WriteFile(f.tree + "/letters/madam.doc", "Dear Madam,\n");
    ASSERT_NE(l.show(), nullptr);

    AddCriteria combined;
    combined.sizeTest = SizeTest::LargerThan;
    combined.timeKind = TimeKind::Modified;
    combined.timeTest = TimeTest::Before;
    combined.firstMoment = {2100, 1, 1, 0, 0, 0};
    combined.extension = "TXT";
    combined.attributes.any = true;
    combined.text = "Madam";
    RunFromMenu(l, {
                       {shell::cmd::kAddCombination, combined,
                        "1 File located in @/\n\n -Larger than 0 Bytes \n\n -Type 'TXT'\n\n "
                        "-Modified  before 00:00:00 - 1.1.2100\n\n -Containing text: "
                        "\"Madam\"\n\n -Any attributes \n\n\n successfully added to the database.",
                        1, "add-combination-summary.png"},
                   });
    EXPECT_EQ(f.restore(f.tree + "/letters/to-the-bank.txt"), "Dear Sir or Madam,\n");
}

// All Files from the Add menu on a database that lists files already: its dialog, the advice,
// and nothing walked or added.
TEST(AddGui, TheAllFilesCommandAdvisesAnEmptyDatabase) {
    ListFixture l;
    ASSERT_NE(l.show(), nullptr);
    AddCriteria larger;
    larger.sizeTest = SizeTest::LargerThan;
    larger.sizeFirst = 10000;
    RunFromMenu(l, {{32792, larger,
                     "1 File located in @/\n\n-Larger than 10000 Bytes \n\n successfully added to "
                     "the database.",
                     1}});
    QAction* action = l.frame->commandAction(shell::cmd::kAddAllFiles);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    WindowWatcher watcher(false);
    watcher.criteria.backupMode = BackupMode::Backup;
    action->trigger();
    EXPECT_EQ(watcher.summaries, QStringList{kAllFilesAdvice});
    auto* shown = qobject_cast<CListview*>(l.frame->activeView());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->listModel()->rowCount(), 1);
}

// The question All Files asks when the backup folder has no room for the copies, as the user sees
// it: answering Yes goes on with no copies for this run.
TEST(AddGui, TheAllFilesQuestionOffersToGoOnWithoutCopies) {
    TempDir backups;
    PrescanContext context;
    context.backupFolder = backups.path();
    context.freeSpace = [](const std::string&) { return std::optional<uint64_t>(1000); };
    testsupport::PlainDatabaseStore storage(backups.path());
    QtPrompter prompter;

    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !IsExposed(*box))
            return;
        answer.stop(); // the picture below waits in an event loop of its own
        asked = box->text();
        if (ScreenshotsAsked())
            QTest::qWait(100);
        CheckScreenshot(*box, {QApplication::applicationName()}, "add-all-question.png");
        box->button(QMessageBox::Yes)->click();
    });
    answer.start(15);

    BackupMode mode = BackupMode::Backup;
    EXPECT_TRUE(AllFilesMayProceed(5000, mode, context, storage, prompter));
    EXPECT_EQ(asked, QString(kNoRoomForCopiesLead) + kAddWithoutCopiesText);
    EXPECT_EQ(mode, BackupMode::NoBackup);
}
