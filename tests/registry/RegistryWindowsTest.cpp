/*
 * Exercises the registry check's windows at two levels. The first test drives a CRegcheck
 * directly, setting texts, bar positions and button presses and reading back what it shows. The
 * second plugs the registry kind into a CMainFrame and calls the entry points the kind registers,
 * so the same check window is reached through a scheduled pass. That second test is a sequence
 * over one live store: a database is written, a value is changed, the component check must count
 * the change, and the report view and the scheduled pass then follow in the same frame.
 */
#include "RegistryCheckFixture.h"
#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "crypto/FileKey.h"
#include "frames/KindPlugIn.h"
#include "registry/CRegcheck.h"
#include "registry/CRegview.h"
#include "registry/RegistryKindEntries.h"
#include "session/ShellCommands.h"
#include "support/RecordingProgress.h"
#include "support/gui/CheckWindowWatch.h"
#include "support/gui/Screenshot.h"
#include "support/gui/ShownLabel.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

using testsupport::ShowsLabel;

// The check window: the counts in their colours, the notice in red, View Report waiting for the
// end, Help on the registry check's topic, and Cancel raising its flag and the frame's hook.
TEST(RegistryWindowsTest, CheckWindowShowsTheCountsAndCancelClearsThroughItsHook) {
    // The hook counts presses on its own, apart from the flag that checkCancel reads, so the two
    // can be compared after Cancel is clicked twice.
    CRegcheck window;
    window.setWindowTitle("Checking Registry Database: /var/db/settings");
    int hooked = 0;
    window.setCancelHook([&hooked] { ++hooked; });
    window.showProgress();
    for (const char* label : {"Checking Registry Database:", "Scanning Registry Key:",
                              "Registry Subkey: ", "Total Number Of Registry Entries Checked:"})
        EXPECT_TRUE(ShowsLabel(window, label)) << label;

    // Four labels have fixed colours, while the total is compared with the window's own palette
    // and so follows whatever theme the test runs under.
    const struct {
        int id;
        QColor colour;
    } counts[] = {
        {ids::kRegistryAdded, QColor(0, 0, 255)},
        {ids::kRegistryRemoved, QColor(0, 180, 0)},
        {ids::kRegistryChanged, QColor(255, 0, 0)},
        {ids::kRegistryStatus, QColor(255, 0, 0)},
        {ids::kRegistryTotal, window.palette().color(QPalette::WindowText)},
    };
    for (const auto& count : counts) {
        // A multiple of the id gives each label a different text, so a text that landed in another
        // id's label would not pass.
        const std::string shown = std::to_string(count.id * 3);
        window.setText(count.id, shown);
        EXPECT_EQ(window.shownText(count.id).toStdString(), shown);
        EXPECT_EQ(window.textColour(count.id), count.colour) << count.id;
    }
    window.setText(ids::kRegistryRoot, "HKEY_CURRENT_USER");
    window.setText(ids::kRegistryKey, "Software\\Darirudizi\\Config13");
    window.setText(ids::kRegistryStatus, "Please wait. - Very large registry value.");
    // The bar is full at 65000, as the later 100% shows. 97500 is one full length plus 32500, and
    // it reads as 50%, not as 150% or a bar stuck at its end.
    window.setPosition(97500);
    EXPECT_EQ(window.percentText(), "50%");

    std::vector<std::string> topics;
    window.setHelpHandler([&topics](const std::string& topic) { topics.push_back(topic); });
    ASSERT_NE(window.helpButton(), nullptr);
    window.helpButton()->click();
    EXPECT_EQ(topics, std::vector<std::string>{"regcheck.html"});

    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "View Report");
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    window.cancelButton()->click();
    window.cancelButton()->click();
    EXPECT_EQ(hooked, 2);
    // Reading the flag clears it: the first call reports both presses together and the second
    // finds nothing, although the hook ran once for each press.
    EXPECT_TRUE(window.checkCancel()) << "two presses read as one";
    EXPECT_FALSE(window.checkCancel());

    window.setText(ids::kRegistryStatus, "");
    for (const int id : {ids::kRegistryRoot, ids::kRegistryKey, ids::kRegistryTotal})
        window.setText(id, "Complete.");
    // Exactly one full length must read as 100%, not wrap round to 0%.
    window.setPosition(65000);
    window.enableProceed(true);
    EXPECT_EQ(window.percentText(), "100%");
    QApplication::processEvents(); // the layout follows the last texts
    testsupport::CheckScreenshot(window,
                                 {QStringLiteral("Checking Registry Database: /var/db/settings")},
                                 "registry-check.png");
    // The click is queued before waitForAnswer starts, because that call holds this thread until
    // an answer comes. It also relies on enableProceed above, since click() does nothing on a
    // disabled button.
    QTimer::singleShot(20, window.proceedButton(), &QPushButton::click);
    EXPECT_TRUE(window.waitForAnswer());
    window.finish();
}

// The kind's entries in a main window: the Check command in Registry mode, the component slot
// whose report the registry report view then lists, and the scheduled window pass.
TEST(RegistryWindowsTest, RegisteredChecksReachTheFrameAndTheReportView) {
    using namespace registrytest;
    // Declared before the frame, which holds a pointer to its prompter, and therefore destroyed
    // after it.
    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
    frame.state().m_fileKey = inst.key;
    frame.state().m_indexIv = crypto::IndexIv();
    const platform::Registry live(inst.file("live"));
    Set(live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x01\0\0\0"s);
    frames::RegisterKind(frame, registry::PlugIn(live));

    frame.RunCommand(shell::cmd::kRegistryMode);
    EXPECT_TRUE(frame.commandAction(shell::cmd::kCheckDatabase)->isEnabled());
    const session::KindEntryPoints& entries = frame.kindEntryPoints().of(session::Kind::Registry);
    EXPECT_TRUE(entries.scheduledWindowPass && entries.backgroundPass);
    ASSERT_TRUE(entries.componentCheck);

    const std::string system = inst.databasePath("system");
    // The database records Count as 1. Its file carries the suffix R, while the component check
    // below is given the path without it.
    inst.writeDatabase(system + "R", DatabaseText(live));
    // Built only after the database is written, because the record includes a seal taken from that
    // file.
    inst.appendIndexLine(crypto::FormatDatabaseIndexRecord(system + "R", std::nullopt, "R",
                                                           platform::FileTimeNow(),
                                                           crypto::SealOfFile(system + "R")));
    // Count goes from 1 to 2 after the database was written, which is the single difference the
    // check must report as "1" changed.
    Set(live, RegRoot::CurrentUser, "Software\\App", "Count", reg::kDword, "\x02\0\0\0"s);
    testsupport::RecordingProgress section;
    session::ComponentCancelState cancel;
    entries.componentCheck({.completeSystemPath = system, .progress = section, .cancel = cancel});
    EXPECT_FALSE(cancel.completeCheckCancelled);
    EXPECT_EQ(section.text(registry::kComponentSectionIds.changed), "1");

    ASSERT_TRUE(frame.kindEntryPoints().showReport(session::Kind::Registry));
    const auto* view = dynamic_cast<ReportView*>(frame.activeView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->listControl()->topLevelItemCount(), 1);

    // The scheduled window pass, in the check window: Help on the check's topic, and at its end
    // "Complete." where the standalone check shows it.
    frame.RunCommand(shell::cmd::kRegistryMode);
    frame.state().m_logIv = crypto::LogIv();
    std::vector<std::string> topics;
    frame.idleView()->m_openHooks.openHelp = [&topics](const std::string& topic) {
        topics.push_back(topic);
    };
    const std::string settings = inst.databasePath("settings");
    // Recorded from the store as it now stands, with Count already 2, unlike the system database
    // above.
    testsupport::RecordDatabase(inst, settings, "R", DatabaseText(live));
    const std::string title = "Checking Registry Database: " + settings;
    {
        // The watch must be in place before the pass starts, since the pass opens and finishes its
        // window within the one call below.
        testsupport::CheckWindowWatch watch(
            testsupport::KindWindow<CRegcheck>,
            {ids::kRegistryRoot, ids::kRegistryKey, ids::kRegistryTotal});
        entries.scheduledWindowPass(settings);
        EXPECT_EQ(watch.titles, std::vector<std::string>{title});
        // The whole map is compared, so a watched label with a different last text, or one
        // missing, fails the test.
        EXPECT_EQ(watch.lastTexts[title],
                  (std::map<int, std::string>{{ids::kRegistryRoot, "Complete."},
                                              {ids::kRegistryKey, "Complete."},
                                              {ids::kRegistryTotal, "Complete."}}));
    }
    EXPECT_EQ(topics, std::vector<std::string>{
                          std::string(session::KindRow(session::Kind::Registry).checkHelpTopic)});
}

} // namespace
