/*
 * Runs one long scenario in which each stage rests on the one before it. The create command writes
 * the database, the edits to the unit tree make the differences, the check leaves its report as
 * the frame's active view, and the window pass checks the same database and tree again. The
 * service source registered with the frame reads the fixture tree, so the expected counts and rows
 * follow from the units UnitTree writes, and a change there can change them here.
 */
#include "UnitTree.h"
#include "app/VIVerozave.h"
#include "crypto/FileKey.h"
#include "frames/KindPlugIn.h"
#include "platform/FileServiceSource.h"
#include "services/CServcreate.h"
#include "services/CServscheck.h"
#include "services/CServview.h"
#include "services/ServiceCreation.h"
#include "services/ServicesKindEntries.h"
#include "session/ShellCommands.h"
#include "support/Installation.h"
#include "support/gui/CheckWindowWatch.h"
#include "support/gui/CommandRun.h"
#include "support/gui/FrameMenus.h"
#include "support/gui/MarkPlace.h"
#include "support/gui/Screenshot.h"

#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ids = ui::progress_ids;

// The kind from the menus over a fixture unit tree: Create records its services, one unit is
// changed, one added and one removed, Check counts each in its own line, and View Report lists
// them, the removed one first as the list runs from the report's last line; the scheduled window
// pass shows the same window.
TEST(ServicesWindowsTest, CreateThenCheckFromTheCommands) {
    // The installation and the tree are declared before the command run that uses them, so both
    // are still there when the run is destroyed.
    testsupport::Installation inst;
    const testsupport::UnitTree tree;
    const std::string vendor(testsupport::UnitTree::kVendor);

    testsupport::CommandRun run(inst);
    // The factory holds the tree by reference and builds a new source on each call, so every pass
    // sees the unit files as they are at that moment. With noModules the kernel's module list is
    // looked for at a path that does not exist.
    frames::RegisterKind(run.frame, services::PlugIn([&tree] {
                             return std::make_unique<platform::FileServiceSource>(tree.root(),
                                                                                  tree.noModules());
                         }));
    run.enterMode(shell::cmd::kServicesMode);
    const std::string database = inst.databasePath("services");

    const QString createdTitle =
        QString::fromStdString(std::string(services::kCreationTitle) + database);
    std::map<int, std::string> created;
    bool markLeads = false;
    // The callback reads the window while the command still has it and copies the texts out, so
    // they can be compared afterwards. It is an ASSERT because all later stages need the database.
    ASSERT_TRUE(run.create<CServcreate>("services", [&](ProgressWindow& window) {
        created = testsupport::ShownTexts(
            window, {ids::kServiceName, ids::kServiceFile, ids::kServiceTotal});
        markLeads = testsupport::MarkLeadsItsGroup(window, 1202);
        testsupport::CheckScreenshot(window, {createdTitle}, "services-create.png");
    }));
    EXPECT_EQ(created, (std::map<int, std::string>{{ids::kServiceName, "Complete."},
                                                   {ids::kServiceFile, "Complete."},
                                                   {ids::kServiceTotal, "Complete."}}));
    EXPECT_TRUE(markLeads) << "the completion mark at the left of its frame";
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_TRUE(inst.sealHolds(database));
    // The 0x7F byte directly after the command shows that the stored text ends there. A longer
    // command such as "/bin/a --serve --verbose" would not match.
    EXPECT_NE(inst.databaseText(database).find("/bin/a --serve\x7F"), std::string::npos);

    // The administrator's drop-in replaces a command.
    tree.write(std::string(testsupport::UnitTree::kAdmin) + "/a.service.d/override.conf",
               "[Service]\nExecStart=\nExecStart=/bin/a --serve --verbose\n");
    tree.write(vendor + "/n.service",
               "[Unit]\nDescription=New daemon\n[Service]\nExecStart=/bin/n\n");
    // No link in the fixture points to d.service, so removing it makes one removed unit and leaves
    // no dangling link behind.
    std::filesystem::remove(tree.at(vendor + "/d.service"));

    const QString checkedTitle =
        QString::fromStdString("Checking All Services In Services Database: " + database);
    std::map<int, std::string> checked;
    ASSERT_TRUE(run.check<CServscheck>(database, [&](ProgressWindow& window) {
        checked = testsupport::ShownTexts(window, {ids::kServiceName, ids::kServiceFile,
                                                   ids::kServiceTotal, ids::kServiceAdded,
                                                   ids::kServiceRemoved, ids::kServiceChanged});
        testsupport::CheckScreenshot(window, {checkedTitle}, "services-check.png");
    }));
    // The changed unit a.service counts once here, although the report below gives it two rows,
    // one for its new and one for its old details.
    EXPECT_EQ(checked, (std::map<int, std::string>{{ids::kServiceName, "Complete."},
                                                   {ids::kServiceFile, "Complete."},
                                                   {ids::kServiceTotal, "Complete."},
                                                   {ids::kServiceAdded, "1"},
                                                   {ids::kServiceRemoved, "1"},
                                                   {ids::kServiceChanged, "1"}}));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    // The check made its report the active view. The cast gives null for any other view, and the
    // ASSERT stops before it is dereferenced.
    const auto* view = dynamic_cast<CServview*>(run.frame.activeView());
    ASSERT_NE(view, nullptr);
    // Each row is columns 0, 2 and 6 joined by blanks. Because the list runs backwards through the
    // report, the new details of a.service stand before the old ones.
    EXPECT_EQ(testsupport::ListedRows(*view, {0, 2, 6}),
              (std::vector<std::string>{"d.service Removed /bin/d", "n.service Added /bin/n",
                                        "a.service Changed - New Details /bin/a --serve --verbose",
                                        "a.service Changed - Old Details /bin/a --serve"}));
    EXPECT_EQ(run.frame.state().m_pageText, "Page: 1 of 1");
    testsupport::CheckScreenshot(run.frame, {"Darirudizi - Services Report.", QSize(1280, 800)},
                                 "services-report.png");
    testsupport::ExpectReportClosesToFileContentsMode(run.frame);

    // The scheduled window pass: the outer window over the whole pass and the services window,
    // Help in both, and at the end "Complete." where the standalone check shows it.
    run.enterMode(shell::cmd::kServicesMode);
    run.frame.state().m_logIv = crypto::LogIv();
    std::vector<std::string> topics;
    // Replacing the hook records the topic each Help request asks for.
    run.frame.idleView()->m_openHooks.openHelp = [&topics](const std::string& topic) {
        topics.push_back(topic);
    };
    {
        // The watch must exist before the pass starts, since the pass opens its windows itself and
        // offers no callback as the menu commands do.
        testsupport::CheckWindowWatch watch(
            testsupport::KindWindow<CServscheck>,
            {ids::kServiceName, ids::kServiceFile, ids::kServiceTotal, ids::kServiceAdded});
        run.frame.kindEntryPoints().of(session::Kind::Services).scheduledWindowPass(database);
        // Titles are kept in the order seen, the outer window first. The second one equals the
        // title of the check run from the menu.
        EXPECT_EQ(watch.titles,
                  (std::vector<std::string>{"Checking All Files In Services Database: " + database,
                                            checkedTitle.toStdString()}));
        // The added count is 1 again: the earlier check reported n.service but did not take it
        // into the database.
        EXPECT_EQ(watch.lastTexts[checkedTitle.toStdString()],
                  (std::map<int, std::string>{{ids::kServiceName, "Complete."},
                                              {ids::kServiceFile, "Complete."},
                                              {ids::kServiceTotal, "Complete."},
                                              {ids::kServiceAdded, "1"}}));
    }
    const std::string topic(session::KindRow(session::Kind::Services).checkHelpTopic);
    EXPECT_EQ(topics, (std::vector<std::string>{topic, topic}));
}

} // namespace
