#include "app/CMainFrame.h"
#include "database/CDatabasescreate.h"
#include "database/CSelfcheckprogress.h"
#include "permissions/CPermscheck.h"
#include "permissions/CPermscreate.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsKindEntries.h"
#include "session/ComponentReport.h"
#include "session/FrameCommands.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/FileDialogAnswer.h"
#include "support/gui/Screenshot.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

namespace ids = ui::progress_ids;

// The kind from the menus, on a fixture machine: Create records the drive, a file is chmodded,
// Check counts it in red in CPermscheck, and Cancel at View Report drops the report and empties
// the integrity pane.
TEST(PermissionsCheckWindowTest, CreateThenCheckFromTheCommands) {
    testsupport::Installation inst;
    const std::string drive = inst.file("drive");
    for (const char* name : {"keep.txt", "shared.txt", "etc/cron.d/job"}) {
        testsupport::WriteFile(drive + "/" + name, name);
        ::chmod((drive + "/" + name).c_str(), 0644);
    }
    const permissions::PermissionsMachine machine{
        .mounts = [drive] { return testsupport::FixtureMounts({drive}); }};

    CMainFrame frame(&inst.prompter);
    frame.state().m_fileKey = inst.frame.m_fileKey;
    frame.state().m_indexIv = inst.frame.m_indexIv;
    frame.state().m_scheduleIv = inst.frame.m_scheduleIv;
    permissions::RegisterPermissionsKind(frame, machine);
    permissions::RegisterPermissionsChecks(frame, machine);
    frame.resize(1280, 760);
    frame.show();
    frame.RunCommand(frame::cmd::kPermissionsMode);
    const std::string database = inst.databasePath("perms");

    bool checkSeen = false;
    QString title;
    std::map<int, std::string> texts;
    QColor changedColour;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (auto* dialog = qobject_cast<CDatabasescreate*>(top)) {
                dialog->nameEdit()->setText("perms");
                dialog->locationEdit()->setText(QString::fromStdString(inst.databaseFolder));
                dialog->accept();
            } else if (auto* self = qobject_cast<CSelfcheckprogress*>(top);
                       self && self->cancelButton()->isEnabled()) {
                self->cancelButton()->click();
            } else if (auto* window = qobject_cast<CPermscreate*>(top);
                       window && window->proceedButton()->isEnabled()) {
                window->proceedButton()->click();
            } else if (auto* check = qobject_cast<CPermscheck*>(top);
                       check && check->proceedButton()->isEnabled() && !checkSeen) {
                checkSeen = true;
                title = check->windowTitle();
                for (const int id :
                     {ids::kScanDrive, ids::kScanFile, ids::kScanTotal, ids::kChangedCount})
                    texts[id] = check->shownText(id).toStdString();
                for (const QLabel* label : check->findChildren<QLabel*>())
                    if (label->text() == "1")
                        changedColour = label->palette().color(QPalette::WindowText);
                EXPECT_NE(check->helpButton(), nullptr);
                testsupport::CheckScreenshot(*check, {title}, "permissions-check.png");
                check->cancelButton()->click();
            }
        }
    });
    answer.start(10);

    frame.RunCommand(frame::cmd::kCreateDatabase);
    ASSERT_TRUE(inst.sealHolds(database));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});

    ::chmod((drive + "/shared.txt").c_str(), 0666);
    testsupport::FileDialogAnswer chosen{database};
    testsupport::AnswerFileDialog(chosen);
    frame.RunCommand(frame::cmd::kCheckDatabase);
    ASSERT_TRUE(checkSeen);
    EXPECT_EQ(title.toStdString(), "Checking All Files In Permissions Database: " + database);
    EXPECT_EQ(texts, (std::map<int, std::string>{{ids::kScanDrive, "Complete."},
                                                 {ids::kScanFile, "Complete."},
                                                 {ids::kScanTotal, "Complete."},
                                                 {ids::kChangedCount, "1"}}));
    EXPECT_EQ(changedColour, QColor(255, 0, 0));
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(
        session::ComponentReport::Current(inst.installFolder, session::Kind::Permissions).path()));
    EXPECT_EQ(frame.state().m_dbIntegrityText, "");
    EXPECT_EQ(frame.state().m_showDbIntegrityIcon, 0);
    EXPECT_TRUE(crypto::FindDatabaseIndexRecord(inst.indexText(), database)->lastChecked);
}

} // namespace
