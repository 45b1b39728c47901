/*
 * Runs the add command behind real Qt windows and checks what it leaves in the database and the
 * backup store. OnAddLocation returns only after its windows have been answered, so a timer in
 * WindowWatcher looks at them from inside the running event loop, presses the buttons and records
 * what it saw. The test compares those records, the listed paths and one restored file once the
 * command is over.
 */
#include "StoreFixture.h"
#include "app/ConfigValues.h"
#include "app/MainFrameState.h"
#include "app/QtPrompter.h"
#include "database/CAddprogress.h"
#include "database/CSearchsummary.h"
#include "filecontents/add/AddLocationCommand.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace testsupport;

namespace {

// Watches the windows of the command as a user would: saves a picture of each when
// DARIRUDIZI_ADD_SCREENSHOTS names a folder, presses Proceed in the search window and OK in the
// summary.
class WindowWatcher {
public:
    WindowWatcher() : folder_(qgetenv("DARIRUDIZI_ADD_SCREENSHOTS")) {
        // The connection ends with timer_, which is a member, so look cannot run after the watcher
        // is gone.
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(15);
    }

    QStringList summaries;
    bool sawMovingBar = false;

private:
    void save(QWidget* window, const char* name) {
        if (!folder_.isEmpty())
            window->grab().save(folder_ + "/" + name);
    }

    void look() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            // A button that is still disabled is left for a later tick. The picture is taken
            // before the click, which lets the command move on.
            if (auto* search = qobject_cast<CSearchsummary*>(widget);
                search && search->proceedButton()->isEnabled()) {
                save(search, "add-search.png");
                search->proceedButton()->click();
            }
            // One sighting past 6500 is enough: the flag stays set, and only one picture is taken.
            if (auto* add = qobject_cast<CAddprogress*>(widget);
                add && !sawMovingBar && add->barValue() > 6500) {
                sawMovingBar = true;
                save(add, "add-progress.png");
            }
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // The text is kept before accept closes the box.
            summaries << box->text();
            save(box, "add-summary.png");
            box->accept();
        }
    }

    QString folder_;
    QTimer timer_;
};

} // namespace

TEST(AddGui, AddsAFolderThroughItsWindows) {
    ScopedSettings settings;
    StoreFixture f;
    QtPrompter prompter;
    // The values an installation starts with, then the folder and the choices of this test.
    for (const app::SettingRule& rule : app::AllSettings())
        ASSERT_TRUE(app::WriteConfigValue(rule.name, rule.firstValue, prompter));
    ASSERT_TRUE(app::WriteConfigValue(app::FolderValueName(app::Folder::BackupFiles),
                                      f.backupFolder + "/", prompter));
    ASSERT_TRUE(app::WriteSwitchSetting(app::Setting::Config5, true, prompter));
    ASSERT_TRUE(app::WriteSwitchSetting(app::Setting::Config17, true, prompter));
    // 288 MiB in all make the add last. The bar is seen only every 15 ms, and an add that finished
    // between two looks would leave sawMovingBar false.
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
    const AddOutcome outcome =
        OnAddLocation(&owner, state, f.database, prompter, [&](QWidget*) -> LocationDialog {
            // Takes the place of the folder dialog and answers at once with the test's folder.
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
    // A listed path does not prove a usable copy, so the bytes are read back from the store.
    EXPECT_EQ(f.restore(f.tree + "/notes.txt"), "Budget notes\n");
}
