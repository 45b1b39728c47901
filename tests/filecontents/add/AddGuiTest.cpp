#include "StoreFixture.h"
#include "app/CMainFrame.h"
#include "app/QtPrompter.h"
#include "database/CAddprogress.h"
#include "database/CListview.h"
#include "database/CSearchsummary.h"
#include "database/FileContentsModel.h"
#include "database/OpenDatabaseCommand.h"
#include "filecontents/add/AddLocationCommand.h"
#include "filecontents/select/CAddlocation.h"
#include "session/ConfigValues.h"
#include "session/MainFrameState.h"
#include "session/RegistrySettings.h"
#include "support/Installation.h"
#include "support/gui/Screenshot.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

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
    // What to type into the location dialog when it comes up.
    std::string location;
    // The database the add window names in its title.
    std::string database;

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
        if (auto* dialog = qobject_cast<CAddlocation*>(QApplication::activeModalWidget())) {
            AddCriteria criteria;
            criteria.location = location;
            dialog->setCriteria(criteria);
            dialog->UpdateData(false);
            dialog->accept();
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            summaries << box->text();
            // An uncaptioned message is captioned with the program's name.
            save(box, QApplication::applicationName(), "add-summary.png");
            box->accept();
        }
    }

    bool savePictures_;
    QTimer timer_;
};

} // namespace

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
    StoreFixture f;
    TempDir install;
    QtPrompter prompter;
    ASSERT_TRUE(session::WriteConfigValue("Install Directory", install.path() + "/", prompter));
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "5000"));
    WriteFile(f.tree + "/budget.xls", RandomBytes(40000, 1));
    WriteFile(f.tree + "/letters/to-the-bank.txt", "Dear Sir,\n");
    WriteFile(f.tree + "/letters/minutes.doc", RandomBytes(9000, 2));

    CMainFrame frame(&prompter);
    prompter.setParent(&frame);
    frame.state().m_fileKey = f.key;
    frame.state().m_indexIv = crypto::IndexIv();
    frame.state().m_databasePath = f.database;
    frame.state().m_digestType = "0";
    frame.state().m_currentPage = 1;
    frame.state().m_pageCount = 1;
    frame.resize(1280, 800);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CListview* view = database::ShowFileContentsList(frame);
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
