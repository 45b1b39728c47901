#include "MachineFixture.h"
#include "app/CMainFrame.h"
#include "completesystem/CCompadding.h"
#include "completesystem/CCompcreate.h"
#include "completesystem/CompleteSystemCreationEntries.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "frames/KindPlugIn.h"
#include "permissions/PermissionsKindEntries.h"
#include "registry/RegistryKindEntries.h"
#include "services/ServicesKindEntries.h"
#include "support/Installation.h"
#include "support/gui/ShownLabel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

namespace ids = ui::progress_ids;

// The five sections in order, the three walking ones with a blue bar each, addressed by the ids
// their components write; the registry's notice in red; OK disabled until the creation is done.
TEST(CompleteSystemWindows, CreationWindowHasASectionPerComponent) {
    CCompadding window;
    EXPECT_EQ(window.windowTitle(), "Adding files.");
    window.showProgress();
    QStringList captions;
    for (const QGroupBox* group : window.findChildren<QGroupBox*>())
        captions << group->title();
    EXPECT_EQ(
        captions,
        (QStringList{"Creating File Contents Database:", "Creating Directory Structure Database:",
                     "Creating Permissions Database:", "Creating Registry Database:",
                     "Creating Services Database:"}));
    const QList<QProgressBar*> bars = window.findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 3);
    for (const QProgressBar* bar : bars)
        EXPECT_TRUE(bar->styleSheet().contains("#0000ff")) << bar->styleSheet().toStdString();
    for (const char* label :
         {"Remaining Number Of Files To Add:", "Remaining Quantity Of Data To Process:",
          "Total Number Of Alternate Data Streams:", "Scanning Registry Key:", "Registry Subkey: ",
          "Total Number Of Registry Entries:", "Service Name:", "Total Number Of Services:"})
        EXPECT_TRUE(testsupport::ShowsLabel(window, label)) << label;
    ASSERT_NE(window.proceedButton(), nullptr);
    EXPECT_EQ(window.proceedButton()->text(), "OK");
    EXPECT_FALSE(window.proceedButton()->isEnabled());
    EXPECT_EQ(window.cancelButton()->text(), "Cancel");
    EXPECT_EQ(window.textColour(ids::kRegistryComponentNotice), QColor(255, 0, 0));

    // Each bar moves alone, its percentage at the next id; until then it reads " 0 %".
    for (const int bar :
         {ids::kFilesCreationBar, ids::kDirectoryCreationBar, ids::kPermissionsCreationBar})
        EXPECT_EQ(window.shownText(bar + 1).toStdString(), " 0 %") << bar;
    window.setBarPosition(ids::kPermissionsCreationBar, 650);
    EXPECT_EQ(window.barValue(ids::kPermissionsCreationBar), 650);
    EXPECT_EQ(window.shownText(ids::kPermissionsCreationBar + 1), "1%");
    EXPECT_EQ(window.barValue(ids::kFilesCreationBar), 0);
    EXPECT_EQ(window.barValue(ids::kDirectoryCreationBar), 0);

    // Every section's texts and mark are its own; the file contents' icon is also its mark.
    const int texts[] = {ids::kFile,
                         ids::kFilesLeft,
                         ids::kDataLeft,
                         ids::kScanDrive,
                         ids::kScanFile,
                         ids::kScanTotal,
                         ids::kStreamsAdded,
                         ids::kPermissionsDrive,
                         ids::kPermissionsFile,
                         ids::kPermissionsTotal,
                         ids::kRegistryComponentKey,
                         ids::kRegistryComponentSubkey,
                         ids::kRegistryComponentTotal,
                         ids::kServicesComponentName,
                         ids::kServicesComponentFile,
                         ids::kServicesTotal};
    for (const int id : texts)
        window.setText(id, std::to_string(id));
    for (const int id : texts)
        EXPECT_EQ(window.shownText(id), QString::number(id));
    for (const int mark : {ids::kFilesMark, ids::kDirectoryMark, ids::kPermissionsMark,
                           ids::kRegistryMark, ids::kServicesMark}) {
        EXPECT_TRUE(window.markPicture(mark).isNull()) << mark;
        window.setStatusIconAt(mark, ui::Progress::StatusIcon::Complete);
        EXPECT_FALSE(window.markPicture(mark).isNull()) << mark;
    }
}

// The services component runs to its end once it starts: Cancel is greyed out meanwhile, and a
// press of Esc or the close box then is no answer to the wait that follows. The creation ends as
// every creation does, "Complete." in every section, and only OK ends the wait.
TEST(CompleteSystemWindows, ACancelWhileTheServicesAreListedLeavesTheWaitForOk) {
    testsupport::MachineFixture f;
    CCompadding window;
    window.showProgress();
    session::KindEntryPoints services = f.kinds.of(session::Kind::Services);
    bool cancelOffered = true;
    services.componentCreate = [&window, &cancelOffered, listServices = services.componentCreate](
                                   const session::ComponentContext& run) {
        // It runs beside the first component, on a thread of its own: the user's presses come on
        // the window's thread, once its place in the order has come.
        ASSERT_TRUE(session::TakeTurn(run.cancel));
        QMetaObject::invokeMethod(
            &window,
            [&window, &cancelOffered] {
                cancelOffered = window.cancelButton()->isEnabled();
                window.cancelButton()->click();
                QTest::keyClick(&window, Qt::Key_Escape);
                window.close();
            },
            Qt::BlockingQueuedConnection);
        listServices(run);
    };
    f.kinds.registerKind(session::Kind::Services, std::move(services));

    std::vector<std::string> shownAtTheWait;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (!window.proceedButton()->isEnabled() || !shownAtTheWait.empty())
            return;
        for (const int id : {ids::kFilesLeft, ids::kScanTotal, ids::kPermissionsTotal,
                             ids::kRegistryComponentTotal, ids::kServicesTotal})
            shownAtTheWait.push_back(window.shownText(id).toStdString());
        EXPECT_FALSE(window.cancelButton()->isEnabled());
        window.proceedButton()->click();
    });
    answer.start(10);
    EXPECT_EQ(f.create(window), frames::CreationResult::Created);
    EXPECT_FALSE(cancelOffered);
    EXPECT_EQ(shownAtTheWait, std::vector<std::string>(5, "Complete."));
    EXPECT_TRUE(f.sealHolds(f.sys + "S"));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
}

// The All Files body with the complete system's texts; it returns the choice as All Files does.
// It offers no notify box: the creation of a complete system never asks about a file.
TEST(CompleteSystemWindows, ChoicesDialogSpeaksOfTheWholeSystem) {
    CCompcreate dialog;
    EXPECT_EQ(dialog.windowTitle(), "Create Complete System Database.");
    dialog.show();
    for (const QCheckBox* box : dialog.findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isVisible()) << box->text().toStdString();
    EXPECT_FALSE(dialog.criteria().notifyNotAddable);
    const auto* encrypted = dialog.findChild<QRadioButton*>("radio1205");
    ASSERT_NE(encrypted, nullptr);
    EXPECT_EQ(encrypted->text(), "Backup every file and encrypt backup files. [ Slower. Will "
                                 "detect all modifications to your system.\n File restoration "
                                 "enabled. Secure backup files - 256 bit AES encryption ].");
    QStringList captions;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        captions << group->title();
    EXPECT_TRUE(captions.contains("Create Complete System Database."));
    filecontents::AddCriteria chosen;
    chosen.backupMode = filecontents::BackupMode::EncryptedBackup;
    dialog.setCriteria(chosen);
    EXPECT_EQ(dialog.criteria().backupMode, filecontents::BackupMode::EncryptedBackup);
}

// Create is offered in Complete System mode only once every component can be created: a
// complete system without one of them would fail its later checks.
TEST(CompleteSystemWindows, TheCreateIsOfferedOnlyWithEveryComponentCreation) {
    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
    session::KindEntryPointTable& table = frame.kindEntryPoints();
    const auto stand = [&table](session::Kind kind) {
        session::KindEntryPoints entries = table.of(kind);
        entries.componentCreate = [](const session::ComponentContext&) {};
        table.registerKind(kind, std::move(entries));
    };
    for (const session::Kind kind : {session::Kind::FileContents, session::Kind::DirectoryStructure,
                                     session::Kind::Permissions, session::Kind::Registry})
        stand(kind);
    frames::RegisterKind(frame, completesystem::PlugIn());
    EXPECT_FALSE(table.canCreate(session::Kind::CompleteSystem));

    stand(session::Kind::Services);
    frames::RegisterKind(frame, completesystem::PlugIn());
    EXPECT_TRUE(table.canCreate(session::Kind::CompleteSystem));
}

// The order of registration does not matter: a complete system registered before its components
// is offered for creating and checking once they are registered.
TEST(CompleteSystemWindows, RegisteredFirstItIsOfferedOnceItsComponentsAreRegistered) {
    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
    const session::KindEntryPointTable& table = frame.kindEntryPoints();
    frames::RegisterKind(frame, completesystem::PlugIn());
    EXPECT_FALSE(table.canCreate(session::Kind::CompleteSystem));
    EXPECT_FALSE(table.canCheck(session::Kind::CompleteSystem));
    for (const frames::KindPlugIn& kind :
         {filecontents::PlugIn(), dirstructure::PlugIn(), permissions::PlugIn(), registry::PlugIn(),
          services::PlugIn()})
        frames::RegisterKind(frame, kind);
    EXPECT_TRUE(table.canCreate(session::Kind::CompleteSystem));
    EXPECT_TRUE(table.canCheck(session::Kind::CompleteSystem));
}

} // namespace
