/*
 * Runs the complete-system commands through the real main window, with made-up drives, settings
 * and service units in place of the computer's own. Machine builds those sources, hands them to
 * the kinds it registers and leaves the window ready for a create command. The commands return
 * only after their windows have closed, so a repeating timer has to be running beforehand: it
 * finds each window that opens and passes it to the test's answer function. That function presses
 * the buttons and copies what the window shows into local variables, which the test checks once
 * the command is back.
 */
#include "../services/UnitTree.h"
#include "app/CMainFrame.h"
#include "completesystem/CCompadding.h"
#include "completesystem/CCompcheck.h"
#include "completesystem/CCompcreate.h"
#include "completesystem/CScanselection.h"
#include "completesystem/CompleteSystemCheck.h"
#include "completesystem/CompleteSystemCreationEntries.h"
#include "database/CDatabasescreate.h"
#include "database/CSearchsummary.h"
#include "database/CSelfcheckprogress.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "frames/KindPlugIn.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsKindEntries.h"
#include "platform/FileServiceSource.h"
#include "platform/Registry.h"
#include "registry/CRegview.h"
#include "registry/RegistryKindEntries.h"
#include "services/CServview.h"
#include "services/ServicesKindEntries.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/DialogDriver.h"
#include "support/gui/FileDialogAnswer.h"
#include "support/gui/Screenshot.h"
#include "windows/CHelpWindow.h"
#include "windows/ReportView.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace ids = ui::progress_ids;
using session::Kind;

// A fixture machine (one drive, the program's own settings store, a unit tree) and the main
// window in Complete System mode with every kind registered.
struct Machine {
    // Stays first, because members are built in the order declared and the paths below and the
    // main window are made from it.
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    const std::string home = inst.file("home");
    const platform::Registry settingsStore; // the one DARIRUDIZI_REGISTRY names
    // Stays open after the constructor so that a test can change the value through it between a
    // creation and a check.
    platform::RegKey app;
    const testsupport::UnitTree units;
    // Stays last, so that it is destroyed first: it holds a pointer to the installation's
    // prompter, and the services kind registered with it reaches units through this object. For
    // the same reason a Machine must not be copied or moved.
    CMainFrame frame{&inst.prompter};

    Machine() {
        // Each file holds its own name as its text. Between them they give the scans a plain file,
        // a dot file and a file in a subfolder.
        for (const char* name : {"notes.txt", ".profile", "docs/plan.txt"})
            testsupport::WriteFile(drive + "/" + name, name);
        // The table has one entry, an ext4 file system mounted at the drive folder, so the kinds
        // given it see no mount of the real computer. The path is copied into the lambda, which
        // therefore does not depend on this object.
        const auto mounts = [drive = drive] {
            return platform::MountTable::Parse("1 0 8:1 / " + drive + " rw - ext4 /dev/x rw\n");
        };
        EXPECT_EQ(settingsStore.createKey(platform::RegRoot::CurrentUser, "Software\\App", app),
                  platform::reg::kSuccess);
        // The length is given because the stored string includes its closing zero: 7 letters and
        // the zero make 8. Built from the literal alone, the string would end before the zero.
        EXPECT_EQ(app.setValue("Name", platform::reg::kSz, std::string("Checker\0", 8)),
                  platform::reg::kSuccess);
        units.write(std::string(testsupport::UnitTree::kVendor) + "/backup.service",
                    "[Unit]\nDescription=Nightly backup\n[Service]\nExecStart=/usr/bin/backup\n");
        // The window takes the key and both IVs of the installation's own frame, so that the files
        // it writes and the installation's checks of them, such as sealHolds, go by the same
        // values.
        frame.state().m_fileKey = inst.frame.m_fileKey;
        frame.state().m_indexIv = inst.frame.m_indexIv;
        frame.state().m_scheduleIv = inst.frame.m_scheduleIv;
        for (const frames::KindPlugIn& kind :
             {filecontents::PlugIn(mounts),
              dirstructure::PlugIn(
                  {.mounts = mounts,
         .bin =
                       [home = home](const platform::MountTable&) {
                           return platform::RecycleBin({::getuid(), ::getgid(), home}, {});
                       }}),
              permissions::PlugIn({.mounts = mounts}), registry::PlugIn(settingsStore),
              services::PlugIn([this] {
                  // A new source is made at each call, so a check reads the unit files as they are
                  // then, including a unit rewritten since the creation.
                  return std::make_unique<platform::FileServiceSource>(units.root(),
                                                                       units.noModules());
              }),
              completesystem::PlugIn(mounts)})
            frames::RegisterKind(frame, kind);
        // The screenshot of the report chain expects exactly this size.
        frame.resize(1280, 760);
        frame.show();
        // Comes after the registrations, since the mode needs its kinds; the next line confirms
        // that a database can now be created.
        frame.RunCommand(shell::cmd::kCompleteSystemMode);
        EXPECT_TRUE(frame.commandAction(shell::cmd::kCreateDatabase)->isEnabled());
    }

    // Every 10 ms once the timer runs, each window on show is answered as a user does: the name
    // dialog of a creation with the name "machine" in the databases' folder, any other by answer.
    void answerShownWindows(QTimer& timer, std::function<void(QWidget&)> answer) const {
        // Only connects the timer; the caller starts it. The lambda keeps this pointer, so the
        // timer must go before the Machine does, which the tests ensure by declaring it after.
        QObject::connect(&timer, &QTimer::timeout, [this, answer = std::move(answer)] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // A window can count as visible before it has a native handle or is really on
                // screen. Such a window is left for a later tick, so nothing is clicked or
                // captured too early.
                if (!top->isVisible() || !top->windowHandle() || !top->windowHandle()->isExposed())
                    continue;
                if (auto* dialog = qobject_cast<CDatabasescreate*>(top)) {
                    dialog->nameEdit()->setText("machine");
                    dialog->locationEdit()->setText(QString::fromStdString(inst.databaseFolder));
                    dialog->accept();
                } else {
                    // The main window is a top-level window too and arrives here at each tick, so
                    // an answer function must pass over windows it does not know.
                    answer(*top);
                }
            }
        });
    }
};

bool HelpShown() {
    // A help window that was closed but not yet deleted is still in the list, hence the test for
    // visibility.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qobject_cast<CHelpWindow*>(top) && top->isVisible())
            return true;
    return false;
}

// Help asked for in the complete system's choices goes with them: after OK no help window
// stands over the pre-scan's "Searching..." window, where it would take no input.
TEST(CompleteSystemGui, HelpFromTheChoicesGoesWithThem) {
    Machine m;
    bool helpOverTheChoices = false;
    bool searched = false;
    // Starts as true so that the last expectation holds only if the search window was really
    // looked at.
    bool helpOverTheSearch = true;
    QTimer answer;
    m.answerShownWindows(answer, [&](QWidget& window) {
        QWidget* top = &window;
        if (auto* choices = qobject_cast<CCompcreate*>(top)) {
            testsupport::Click(*choices, "help1193");
            helpOverTheChoices = HelpShown();
            testsupport::Click(*choices, "ok1");
        } else if (auto* search = qobject_cast<CSearchsummary*>(top); search && !searched) {
            // Set before the click, so that later ticks leave this window alone and the reading is
            // taken once, when it first appears.
            searched = true;
            helpOverTheSearch = HelpShown();
            // Cancelling here ends the creation; the test needs nothing beyond the pre-scan.
            search->cancelButton()->click();
        }
    });
    answer.start(10);
    m.frame.RunCommand(shell::cmd::kCreateDatabase);
    answer.stop();
    EXPECT_TRUE(helpOverTheChoices);
    // Stops the test here if no search window came, since the reading below would then mean
    // nothing.
    ASSERT_TRUE(searched);
    EXPECT_FALSE(helpOverTheSearch);
}

// Create from the command in Complete System mode over the fixture machine, change one thing of
// each component, then Check it and walk the chain of its five reports, each window answered as
// a user does.
TEST(CompleteSystemGui, CreateThenCheckAndWalkTheReportChain) {
    Machine m;
    testsupport::Installation& inst = m.inst;
    CMainFrame& frame = m.frame;
    const std::string& drive = m.drive;
    platform::RegKey& app = m.app;
    const testsupport::UnitTree& units = m.units;
    const std::string database = inst.databasePath("machine");

    bool chose = false;
    bool searched = false;
    bool created = false;
    bool selected = false;
    bool checked = false;
    bool chooseNothing = false;
    std::map<int, std::string> createdTexts;
    int createdMarks = 0;
    std::vector<int> createdBars;
    // Starts as true, the value that fails, so that only a reading from the finished window can
    // clear it.
    bool cancelAtOk = true;
    std::string filesChanged;
    int sectionsEnabled = 0;
    QTimer answer;
    m.answerShownWindows(answer, [&](QWidget& window) {
        QWidget* top = &window;
        if (auto* choices = qobject_cast<CCompcreate*>(top)) {
            chose = true;
            testsupport::CheckScreenshot(*choices, {"Create Complete System Database."},
                                         "complete-choices.png");
            testsupport::Click(*choices, "ok1");
        } else if (auto* search = qobject_cast<CSearchsummary*>(top);
                   search && search->proceedButton()->isEnabled()) {
            // The button is enabled only when the pre-scan has ended; until then each tick passes
            // the window by.
            searched = true;
            search->proceedButton()->click();
        } else if (auto* adding = qobject_cast<CCompadding*>(top);
                   adding && adding->proceedButton()->isEnabled()) {
            // With OK enabled the work is over, so the texts, ticks and bars read below are final.
            // They are copied now because the window is gone when the command returns.
            created = true;
            // Every value text of the five sections, each section's tick and the three bars.
            for (const int id :
                 {ids::kFile, ids::kFilesLeft, ids::kDataLeft, ids::kScanDrive, ids::kScanFile,
                  ids::kScanTotal, ids::kStreamsAdded, ids::kPermissionsDrive,
                  ids::kPermissionsFile, ids::kPermissionsTotal, ids::kRegistryComponentKey,
                  ids::kRegistryComponentSubkey, ids::kRegistryComponentTotal,
                  ids::kServicesComponentName, ids::kServicesComponentFile, ids::kServicesTotal})
                createdTexts[id] = adding->shownText(id).toStdString();
            for (const int mark : {ids::kFilesMark, ids::kDirectoryMark, ids::kPermissionsMark,
                                   ids::kRegistryMark, ids::kServicesMark})
                createdMarks += adding->markPicture(mark).isNull() ? 0 : 1;
            for (const int bar :
                 {ids::kFilesCreationBar, ids::kDirectoryCreationBar, ids::kPermissionsCreationBar})
                createdBars.push_back(adding->barValue(bar));
            cancelAtOk = adding->cancelButton()->isEnabled();
            testsupport::CheckScreenshot(
                *adding, {QString::fromStdString("Creating Complete System Database: " + database)},
                "complete-adding.png");
            adding->proceedButton()->click();
        } else if (auto* self = qobject_cast<CSelfcheckprogress*>(top);
                   self && self->cancelButton()->isEnabled()) {
            // The self-check is cancelled as soon as it allows it, and the test still expects no
            // message to come of that.
            self->cancelButton()->click();
        } else if (auto* selection = qobject_cast<CScanselection*>(top)) {
            selected = true;
            if (chooseNothing) {
                for (size_t i = 0; i < completesystem::kComponents.size(); ++i)
                    selection->box(i)->setChecked(false);
                // Clicking a disabled OK would do nothing and the command would wait for ever.
                // Rejecting the dialog lets it return, and the test then fails at its check that
                // the check window was reached.
                if (!selection->okButton()->isEnabled()) {
                    selection->reject();
                    return;
                }
            } else {
                testsupport::CheckScreenshot(*selection, {"Scan selection."},
                                             "complete-scan-selection.png");
            }
            selection->okButton()->click();
        } else if (auto* check = qobject_cast<CCompcheck*>(top);
                   check && check->proceedButton()->isEnabled()) {
            checked = true;
            filesChanged = check->shownText(ids::kFilesChanged).toStdString();
            // Counted from zero each time, as the second check uses the same variable.
            sectionsEnabled = 0;
            for (size_t i = 0; i < completesystem::kComponents.size(); ++i)
                sectionsEnabled += check->section(i)->isEnabled() ? 1 : 0;
            testsupport::CheckScreenshot(
                *check, {QString::fromStdString("Checking Complete System Database: " + database)},
                "complete-check.png");
            check->proceedButton()->click();
        }
    });
    answer.start(10);

    frame.RunCommand(shell::cmd::kCreateDatabase);
    EXPECT_TRUE(chose);
    EXPECT_TRUE(searched);
    // Without the window createdTexts would be empty and the loop over it would pass without
    // testing anything.
    ASSERT_TRUE(created);
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    for (const auto& [id, text] : createdTexts)
        EXPECT_EQ(text, "Complete.") << id;
    EXPECT_EQ(createdMarks, 5);
    EXPECT_EQ(createdBars, std::vector<int>(3, static_cast<int>(ui::kProgressUpper)));
    EXPECT_FALSE(cancelAtOk);
    for (const std::string& file :
         {database, database + "D", database + "P", database + "R", database + "S"})
        EXPECT_TRUE(inst.sealHolds(file)) << file;

    // One change for each kind follows. Only this one alters the contents of a file already
    // stored: new.txt is an addition and plan.txt changes in mode alone, so the check must count 1
    // changed file, not 3.
    testsupport::WriteFile(drive + "/notes.txt", "notes, rewritten");
    testsupport::WriteFile(drive + "/docs/new.txt", "new");
    ASSERT_EQ(::chmod((drive + "/docs/plan.txt").c_str(), 0604), 0);
    // The length again counts the closing zero: 9 characters and the zero make 10.
    ASSERT_EQ(app.setValue("Name", platform::reg::kSz, std::string("Checker 2\0", 10)),
              platform::reg::kSuccess);
    units.write(std::string(testsupport::UnitTree::kVendor) + "/backup.service",
                "[Unit]\nDescription=Weekly backup\n[Service]\nExecStart=/usr/bin/backup\n");

    // Check, the database chosen in the file dialog and the windows answered.
    const auto check = [&] {
        // Cleared so that a second check cannot pass on what the first one set.
        selected = checked = false;
        // Both objects live until the command has returned, so the file dialog is answered
        // whenever it opens.
        testsupport::FileDialogAnswer chosen{database};
        const testsupport::FileDialogAnswering answering(chosen);
        answer.start(10);
        frame.RunCommand(shell::cmd::kCheckDatabase);
        answer.stop();
    };
    check();
    EXPECT_TRUE(selected);
    ASSERT_TRUE(checked);
    EXPECT_EQ(filesChanged, "1");
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // The chain from the file-contents report to the services report, one page each.
    const auto shows = [&frame](int page) {
        // If the active view is no report this is null, the casts below give null as well, and the
        // answer is false for any page.
        ReportView* view = dynamic_cast<ReportView*>(frame.activeView());
        switch (page) {
        case 1:
            return dynamic_cast<CFileview*>(view) != nullptr;
        case 2:
            return dynamic_cast<CDirview*>(view) != nullptr;
        case 3:
            return dynamic_cast<CPermview*>(view) != nullptr;
        case 4:
            return dynamic_cast<CRegview*>(view) != nullptr;
        default:
            return dynamic_cast<CServview*>(view) != nullptr;
        }
    };
    for (int page = 1; page <= 5; ++page) {
        // The first report is already on show when the check ends, so four commands lead through
        // five pages.
        if (page > 1)
            frame.RunCommand(shell::cmd::kViewNextReport);
        QApplication::processEvents();
        EXPECT_TRUE(shows(page)) << page;
        EXPECT_EQ(frame.state().m_nChainPosition, page);
        // Each report lists the change made to its component.
        if (const auto* view = dynamic_cast<ReportView*>(frame.activeView())) {
            EXPECT_GT(view->listControl()->topLevelItemCount(), 0) << page;
        }
        if (page == 1)
            testsupport::CheckScreenshot(frame, {frame.windowTitle(), QSize(1280, 760)},
                                         "complete-report-chain.png");
    }
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // Checked again with no box ticked: nothing runs, and View Report, offered at once, shows
    // the services report view at position 0 of the chain; no services report is left from the
    // check before, so it says the component was not checked.
    frame.RunCommand(shell::cmd::kCloseDatabase);
    QApplication::processEvents();
    frame.RunCommand(shell::cmd::kCompleteSystemMode);
    // The answer function holds this flag by reference, so the timer already connected follows the
    // new choice.
    chooseNothing = true;
    check();
    EXPECT_TRUE(selected);
    ASSERT_TRUE(checked);
    EXPECT_EQ(sectionsEnabled, 0);
    QApplication::processEvents();
    EXPECT_TRUE(shows(5));
    EXPECT_EQ(frame.state().m_nChainPosition, 0);
    EXPECT_EQ(frame.state().m_nChainLength, 5);
    // The prompter keeps its texts from the start. The list was empty after the first check, so
    // this one message belongs to the second.
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"The Services component was not checked."});
    // The services report is the last of the chain: View Next Report goes nowhere from it.
    frame.RunCommand(shell::cmd::kViewNextReport);
    QApplication::processEvents();
    // Position 0 is not taken as the place before page 1: if it were, the command would have led
    // to the file-contents report.
    EXPECT_TRUE(shows(5));
    EXPECT_EQ(frame.state().m_nChainPosition, 0);
}

} // namespace
