#include "app/CCheckerApp.h"
#include "app/CMainFrame.h"
#include "app/CMru.h"
#include "app/CPasswordscreen.h"
#include "app/CPrpBakgrndCk.h"
#include "app/CPrpst.h"
#include "app/FolderPermissionsCommands.h"
#include "app/VIVerozave.h"
#include "crypto/BackupStore.h"
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "crypto/EncryptedString.h"
#include "crypto/PasswordProof.h"
#include "crypto/PreparedCommit.h"
#include "database/UnfinishedCreation.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/check/RestoreFile.h"
#include "platform/AclEntries.h"
#include "platform/Registry.h"
#include "session/ConfigValues.h"
#include "session/FolderPermissions.h"
#include "session/KindEntryPoints.h"
#include "session/RecentListStore.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/FailureText.h"
#include "windows/CHelpWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::MakeDirs;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using Step = std::function<void(CPasswordscreen&)>;

namespace {

Step Type(const QString& password) {
    return [password](CPasswordscreen& screen) {
        QTest::keyClicks(screen.entryField(), password);
        QTest::keyClick(screen.entryField(), Qt::Key_Return);
    };
}

Step Click(QPushButton* (CPasswordscreen::*button)() const) {
    return [button](CPasswordscreen& screen) {
        QTest::mouseClick((screen.*button)(), Qt::LeftButton);
    };
}

// The shared installation, started through the password screen.
struct Installation : testsupport::Installation {
    std::deque<std::vector<Step>> showings; // the steps of each showing of the password screen
    int shown = 0;
    std::vector<bool> privilege;

    Installation() {
        setConfig(session::Setting::RecentListLength, "4");
        setConfig(session::Setting::RecentListOn, "1");
        setConfig(session::Setting::FolderIcons, "1");
    }
    void willShow(std::vector<Step> steps) { showings.push_back(std::move(steps)); }
    // The first password of an installation is typed twice.
    void willSetFirstPassword(const QString& password) {
        willShow({Type(password)});
        willShow({Type(password)});
    }
    // An index with one database, encrypted with the password's key.
    void encryptIndexWith(const char* password) {
        const std::string record = std::string("/db/a\x7F") + "D\x7F" + "1\x7F" + "2\x7F" +
                                   std::string(32, 'a') + "\x7F\r\n";
        crypto::EncryptFromMemory(indexPath, record, crypto::DeriveFileKey(password),
                                  crypto::IndexIv());
    }

    CCheckerApp::Environment environment(bool administrator = true) {
        CCheckerApp::Environment environment;
        environment.prompter = &prompter;
        environment.isAdministrator = [administrator] { return administrator; };
        environment.lockFolder = root;
        environment.showPasswordScreen = [this](CPasswordscreen& screen) {
            ++shown;
            screen.show();
            if (showings.empty()) {
                ADD_FAILURE() << "the password screen came once too often";
                QTest::mouseClick(screen.exitButton(), Qt::LeftButton); // no endless start-up
                screen.hide();
                return;
            }
            const std::vector<Step> steps = showings.front();
            showings.pop_front();
            for (const Step& step : steps)
                step(screen);
            screen.hide();
        };
        environment.setBackupPrivilege = [this](bool on) {
            privilege.push_back(on);
            return true;
        };
        return environment;
    }
};

bool IsZero(const crypto::FileKey& key) {
    return std::all_of(key.begin(), key.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

TEST(CheckerApp, ANonAdministratorIsToldAndNothingRuns) {
    Installation setup;
    CCheckerApp checker(setup.environment(false));
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
    EXPECT_EQ(setup.prompter.texts(), std::vector<std::string>{CCheckerApp::kNotAdministrator});
    EXPECT_EQ(setup.shown, 0);
    EXPECT_EQ(checker.mainFrame(), nullptr);
}

TEST(CheckerApp, ASecondCopyIsRefused) {
    Installation setup;
    auto running = platform::InstanceLock::TryAcquire(setup.root, CCheckerApp::kInstanceLockName);
    ASSERT_TRUE(running);
    CCheckerApp checker(setup.environment());
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndAtOnce);
    EXPECT_EQ(setup.prompter.texts(), std::vector<std::string>{CCheckerApp::kAlreadyRunning});
    EXPECT_EQ(setup.shown, 0);
}

TEST(CheckerApp, ALockFolderSomeoneElseCouldHaveMadeIsRefusedWithWhy) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the lock folder of root";
    Installation setup;
    const std::string planted = setup.root + "/lock";
    std::filesystem::create_symlink(setup.installFolder, planted);
    CCheckerApp::Environment environment = setup.environment();
    environment.lockFolder = planted;
    CCheckerApp checker(environment);
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndAtOnce);
    EXPECT_EQ(setup.prompter.texts(),
              std::vector<std::string>{"Darirudizi can't make sure that it runs only once:\n\n" +
                                       planted + "\n\nReason: InvalidFile." +
                                       CCheckerApp::kUnsafeLockFolder});
    EXPECT_FALSE(std::filesystem::exists(setup.installFolder + CCheckerApp::kInstanceLockName));
    EXPECT_EQ(setup.shown, 0);
}

TEST(CheckerApp, FirstStartTakesAPasswordTypedTwiceAndHandsTheKeyToTheFrame) {
    Installation setup;
    setup.willShow({Type("frist")});
    setup.willShow({Type("first")});
    setup.willSetFirstPassword("first");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({"/Background"}), CCheckerApp::Start::Run);
    CMainFrame* frame = checker.mainFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->state().m_fileKey, crypto::DeriveFileKey("first"));
    EXPECT_EQ(frame->state().m_indexIv, crypto::IndexIv());
    EXPECT_TRUE(IsZero(checker.m_FileKey)) << "the frame holds the only copy";
    EXPECT_EQ(checker.m_bBackgroundStart, 1);
    EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(std::filesystem::exists(setup.installFolder + "Reports/.directory"));
    EXPECT_TRUE(QImage(QString::fromStdString(setup.installFolder + "darirudizi.png")).width() > 0)
        << "the icon the folder-icon files name";
    EXPECT_EQ(setup.privilege, std::vector<bool>{true});
    EXPECT_EQ(setup.shown, 4) << "a typing slip is refused, two equal entries set it";
    EXPECT_EQ(setup.prompter.texts(),
              (std::vector<std::string>{CCheckerApp::kConfirmFirstPassword,
                                        CCheckerApp::kFirstPasswordsDiffer,
                                        CCheckerApp::kConfirmFirstPassword}));
    frame->close();
    EXPECT_EQ(setup.privilege, (std::vector<bool>{true, false})) << "given up at closing";
}

// Arguments that Qt takes out of its own argument list still make a background start.
TEST(CheckerApp, ArgumentsQtConsumesStillMakeABackgroundStart) {
    struct Case {
        std::vector<const char*> argv;
        int background;
    };
    const Case cases[] = {
        {{"darirudizi"}, 0},
        {{"darirudizi", "-style", "fusion"}, 1},
        {{"darirudizi", "-platform", "offscreen"}, 1},
        {{"darirudizi", "/Background"}, 1},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* argument : c.argv)
            argv.push_back(const_cast<char*>(argument));
        Installation setup;
        setup.willSetFirstPassword("pw");
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance(
                      CCheckerApp::CommandLine(static_cast<int>(argv.size()), argv.data())),
                  CCheckerApp::Start::Run);
        EXPECT_EQ(checker.m_bBackgroundStart, c.background) << c.argv.size();
        checker.mainFrame()->close();
    }
}

// A crash left the plain working copy of a registered database: once the password opens the
// index, start-up wipes it.
TEST(CheckerApp, StartWipesWhatACrashLeftOfARegisteredDatabase) {
    Installation setup;
    const std::string database = setup.installFolder + "Databases/Mine.db";
    crypto::EncryptFromMemory(
        setup.indexPath,
        crypto::FormatDatabaseIndexRecord(database, '0', "1", {}, std::string(32, 'a')),
        crypto::DeriveFileKey("pw"), crypto::IndexIv());
    const std::string leftover = database + ".094313510m";
    WriteFile(leftover, "/home/x/plain entry\r\n");
    setup.willShow({Type("pw")});
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_FALSE(std::filesystem::exists(leftover));
    checker.mainFrame()->close();
}

// An add that a crash cut short left copies behind its store's end, under a seal that says it was
// appending there: once the password is in, start-up cuts them off and the seal is as before.
TEST(CheckerApp, StartCutsTheCopiesOfAnAddACrashCutShort) {
    Installation setup;
    const int64_t number =
        setup.makeDatabase(session::Kind::FileContents, setup.databasePath("Mine"),
                           testsupport::DatabaseContents()
                               .listing(Installation::Entries(1))
                               .withBackupStore(crypto::kCopyEncrypted));
    crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath), setup.key);
    const crypto::BackupStore store = setup.backupAccess(number).store;
    const std::string file = ReadFile(store.filePath);
    const std::string seal = ReadFile(store.sealPath);
    crypto::MarkAppendUnderWay(store, setup.key, true);
    WriteFile(store.filePath, file + std::string(4096, 'x'));
    setup.willShow({Type("fixture password")});
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(ReadFile(store.filePath), file);
    EXPECT_EQ(ReadFile(store.sealPath), seal);
    checker.mainFrame()->close();
}

// A complete system whose creation a run cut short, between its components, is named once the
// password opens the index, and Yes removes its records and files; a whole one beside it stays.
TEST(CheckerApp, StartOffersToRemoveACompleteSystemWhoseCreationWasCutShort) {
    Installation setup;
    const std::string cut = setup.databasePath("cut");
    const std::string whole = setup.databasePath("whole");
    // The cut creation's components that no record names yet are as the creation made them:
    // empty; its first component is the file its record sealed.
    for (const std::string& path : {cut, whole})
        for (const char* suffix : {"", "D", "P", "R", "S"}) {
            const bool recorded =
                path == whole || std::string(suffix).size() < 1 || suffix == std::string("D");
            WriteFile(path + suffix, recorded ? "stored" : "");
        }
    std::string index;
    for (const std::string& path : {cut, whole}) {
        index += crypto::FormatDatabaseIndexRecord(path, '0', "1", {}, crypto::SealOfFile(path));
        for (const char* letter : {"D", "P", "R", "S"})
            if (path == whole || letter == std::string("D"))
                index += crypto::FormatDatabaseIndexRecord(path + letter, {}, letter, {},
                                                           std::string(32, 'a'));
    }
    crypto::EncryptFromMemory(setup.indexPath, index, crypto::DeriveFileKey("pw"),
                              crypto::IndexIv());
    setup.willShow({Type("pw")});
    setup.prompter.queue(ui::Answer::Yes);
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(setup.prompter.texts(),
              std::vector<std::string>{database::UnfinishedCreationQuestion(cut)});
    for (const char* suffix : {"", "D", "P", "R", "S"}) {
        EXPECT_FALSE(std::filesystem::exists(cut + suffix)) << suffix;
        EXPECT_TRUE(std::filesystem::exists(whole + suffix)) << suffix;
    }
    checker.mainFrame()->close();
}

// A commit of stored files that a run left half done is finished or undone before the password is
// asked for, and the user is told which, in one message; of a password change, which password is
// now the one in force.
TEST(CheckerApp, AChangeLeftHalfDoneIsFinishedOrUndoneAndSaidSo) {
    const struct {
        const char* journalName;
        const char* journal;
        bool finished;
        const char* text;
    } cases[] = {
        {"Commit Journal", "commit", true,
         "Darirudizi has finished the change to its stored files that was under way when it "
         "last ended: its new files are in place."},
        {"Commit Journal", "prepare", false,
         "Darirudizi has undone the change to its stored files that was under way when it last "
         "ended, as it had not been written whole: the files are as they were before it."},
        {"Password Change Journal", "commit", true,
         "Darirudizi has finished the password change that was under way when it last ended: "
         "the new password is now the one in force."},
        {"Password Change Journal", "prepare", false,
         "Darirudizi has undone the password change that was under way when it last ended, as "
         "it had not been written whole: the old password is still the one in force."},
        // The one-time conversion of an earlier build's files, which the user never asked for.
        {"Conversion Journal", "commit", true, nullptr},
        {"Conversion Journal", "prepare", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.journalName) + " " + c.journal);
        Installation setup;
        setup.encryptIndexWith("right");
        const std::string old = ReadFile(setup.indexPath);
        const std::string prepared = crypto::PreparedCommit::preparedPath(setup.indexPath);
        crypto::EncryptFromMemory(
            prepared,
            crypto::FormatDatabaseIndexRecord("/db/b", '0', "1", {}, std::string(32, 'b')),
            crypto::DeriveFileKey("right"), crypto::IndexIv());
        const std::string renewed = ReadFile(prepared);
        const std::string journal = setup.backupFolder + c.journalName;
        WriteFile(journal, std::string(c.journal) + "\n" + setup.indexPath + "\n");
        setup.willShow({Type("right")});
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
        EXPECT_EQ(setup.prompter.texts(),
                  c.text ? std::vector<std::string>{c.text} : std::vector<std::string>{});
        EXPECT_EQ(ReadFile(setup.indexPath), c.finished ? renewed : old);
        EXPECT_FALSE(std::filesystem::exists(prepared));
        EXPECT_FALSE(std::filesystem::exists(journal));
        checker.mainFrame()->close();
    }
}

// A journal that does not read as it was written says nothing sure of which files were to be put
// in place: start-up names it as damaged and closes, with nothing renamed or removed. Here a commit
// was cut short after its first rename: the database holds its new version, the index its old one
// with the new one prepared beside it.
TEST(CheckerApp, AJournalThatDoesNotReadAsWrittenChangesNothingAndClosesTheProgram) {
    const struct {
        const char* journalName;
        const char* first;   // the journal's first line
        const char* targets; // which targets follow it: d the database, i the index
        const char* rest;    // what follows them
    } cases[] = {
        {"Commit Journal", "cnmmit", "di", ""}, // one bit of "commit" flipped
        {"Password Change Journal", "cnmmit", "di", ""},
        {"Commit Journal", "commit, ended", "d", ""},       // cut after its first target
        {"Commit Journal", "commit, ended", "di", "en"},    // cut inside its last line
        {"Commit Journal", "commit, ended", "di", "and\n"}, // one bit of its last line flipped
        {"Commit Journal", "commit, ended", "d", "db/relative\nend\n"}, // a target not absolute
        {"Commit Journal", "commit", "d", "/db/a\r\n"}, // an earlier version's, a CR in a target
        {"Conversion Journal", "cnmmit", "di", ""},
    };
    for (const auto& c : cases) {
        Installation setup;
        setup.encryptIndexWith("right");
        const std::string database = setup.file("database");
        WriteFile(database, "new version");
        const std::string prepared = crypto::PreparedCommit::preparedPath(setup.indexPath);
        WriteFile(prepared, "new index");
        std::string text = std::string(c.first) + "\n";
        for (const char* target = c.targets; *target; ++target)
            text += (*target == 'd' ? database : setup.indexPath) + "\n";
        text += c.rest;
        SCOPED_TRACE(std::string(c.journalName) + ": " + text);
        const std::string journal = setup.backupFolder + c.journalName;
        WriteFile(journal, text);
        const std::string index = ReadFile(setup.indexPath);

        CCheckerApp checker(setup.environment());
        EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
        const std::string change =
            std::string_view(c.journalName) == "Conversion Journal"
                ? "the one-time conversion of the names an earlier version stored"
                : "the change to its stored files that was under way when it last ended";
        EXPECT_EQ(setup.prompter.texts(),
                  std::vector<std::string>{
                      ui::DamagedFileText(journal) + "\n\nIt names " + change +
                      ", so Darirudizi can't tell whether to finish that change or undo it. "
                      "Every file is kept as it is, the journal too. Darirudizi will close."});
        const auto kept = [](const std::string& path) {
            return std::filesystem::exists(path) ? ReadFile(path) : "(removed)";
        };
        EXPECT_EQ(kept(database), "new version");
        EXPECT_EQ(kept(setup.indexPath), index);
        EXPECT_EQ(kept(prepared), "new index");
        EXPECT_EQ(kept(journal), text);
    }
}

// Folder settings stored without their final "/" start the program the same way, and nothing is
// written beside the folders.
TEST(CheckerApp, FolderSettingsWithoutTheirFinalSeparatorStartAsWithIt) {
    for (const bool finalSeparator : {true, false}) {
        Installation setup;
        const auto stored = [&](const std::string& folder) {
            return finalSeparator ? folder : folder.substr(0, folder.size() - 1);
        };
        setup.setConfig("Install Directory", stored(setup.installFolder));
        setup.setConfig("Backup\\Backup Files Directory", stored(setup.backupFolder));
        setup.setConfig("Checking Schedule Directory", stored(setup.scheduleFolder));
        setup.setConfig("Changed Files Directory", stored(setup.installFolder + "Changed Files/"));
        setup.encryptIndexWith("right");
        setup.willShow({Type("wrong")});
        setup.willShow({Type("right")});
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run) << finalSeparator;
        EXPECT_EQ(setup.shown, 2) << "the index was found and tested: " << finalSeparator;
        EXPECT_TRUE(setup.prompter.texts().empty())
            << finalSeparator << ::testing::PrintToString(setup.prompter.texts());
        EXPECT_TRUE(std::filesystem::exists(setup.installFolder + "darirudizi.png"))
            << finalSeparator;
        EXPECT_TRUE(std::filesystem::exists(setup.installFolder + "Reports/.directory"))
            << finalSeparator;
        std::vector<std::string> beside;
        for (const auto& entry : std::filesystem::directory_iterator(setup.root))
            if (entry.path().filename().string().rfind("inst", 0) == 0)
                beside.push_back(entry.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"inst"}) << finalSeparator;
        checker.mainFrame()->close();
    }
}

// Advice in a message sends the user only to a command the main window offers, and a reinstall
// says how.
TEST(CheckerApp, AdviceNamesOnlyCommandsTheUserCanUse) {
    Installation setup;
    setup.willSetFirstPassword("first");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    CMainFrame* frame = checker.mainFrame();
    const struct {
        std::string text;
        int command;
        const char* words;
    } cases[] = {
        {filecontents::kNotEnoughSpaceText, shell::cmd::kConfiguration, "Configuration"},
        {filecontents::kFatLimitText, shell::cmd::kConfiguration, "Configuration"},
        {filecontents::kNoBackupCopyAdvice, shell::cmd::kConfiguration, "Configuration"},
        {CPasswordscreen::kResetQuestion, 32849, "Change Password"},
    };
    for (const auto& c : cases) {
        if (!frame->commandAction(c.command)->isEnabled()) {
            EXPECT_EQ(c.text.find(c.words), std::string::npos) << c.text;
        }
    }
    EXPECT_NE(std::string(CCheckerApp::kIndexMissing).find("darirudizi-install --force"),
              std::string::npos);
    frame->close();
}

// The shell's one loop of plug-ins gives every kind whose reports are saved its report view from
// start-up on, so View Saved Report works in each of their modes, and fills every slot each kind
// has: the list kinds all of theirs, the file contents their component steps and passes (their own
// check starts from the list), the complete system its create and check once every component's are
// there.
TEST(CheckerApp, EveryKindHasItsReportViewAndItsSlotsFromStartUp) {
    Installation setup;
    setup.willSetFirstPassword("first");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    CMainFrame* frame = checker.mainFrame();
    for (const session::DatabaseKind& row : session::DatabaseKinds())
        EXPECT_EQ(frame->kindEntryPoints().hasReportView(row.kind),
                  row.savedReportLetter.has_value())
            << row.name;
    struct Slots {
        session::Kind kind;
        bool databaseSteps; // create and check
        bool componentSteps;
        bool passes;
    };
    const Slots kinds[] = {
        {session::Kind::FileContents, false, true, true},
        {session::Kind::DirectoryStructure, true, true, true},
        {session::Kind::Permissions, true, true, true},
        {session::Kind::Registry, true, true, true},
        {session::Kind::Services, true, true, true},
        {session::Kind::CompleteSystem, true, false, false},
    };
    for (const Slots& expected : kinds) {
        const session::KindEntryPoints& entries = frame->kindEntryPoints().of(expected.kind);
        SCOPED_TRACE(session::KindRow(expected.kind).name);
        EXPECT_EQ(bool(entries.create), expected.databaseSteps);
        EXPECT_EQ(bool(entries.check), expected.databaseSteps);
        EXPECT_EQ(bool(entries.componentCreate), expected.componentSteps);
        EXPECT_EQ(bool(entries.componentCheck), expected.componentSteps);
        EXPECT_EQ(bool(entries.scheduledWindowPass), expected.passes);
        EXPECT_EQ(bool(entries.backgroundPass), expected.passes);
    }
    frame->close();
}

TEST(CheckerApp, AWrongPasswordShowsTheScreenAgainAndExitEnds) {
    Installation setup;
    setup.encryptIndexWith("right");
    setup.willShow({Type("wrong")});
    setup.willShow({Type("right")});
    {
        CCheckerApp checker(setup.environment());
        EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
        EXPECT_EQ(setup.shown, 2);
        EXPECT_EQ(checker.m_bBackgroundStart, 0);
        EXPECT_TRUE(setup.prompter.texts().empty())
            << "a wrong password gets no message: "
            << ::testing::PrintToString(setup.prompter.texts());
    }
    setup.shown = 0;
    setup.willShow({Type("wrong")});
    setup.willShow({Type("typed"), Click(&CPasswordscreen::exitButton)});
    CCheckerApp checker(setup.environment());
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
    EXPECT_EQ(setup.shown, 2);
    EXPECT_EQ(checker.mainFrame(), nullptr);
}

TEST(CheckerApp, AnUnreadableOrMissingIndexEndsStartUpWithAClearMessage) {
    Installation setup;
    WriteFile(setup.indexPath, std::string(20, 'x'));
    setup.willShow({Type("any")});
    {
        CCheckerApp checker(setup.environment());
        EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
        ASSERT_EQ(setup.prompter.texts().size(), 1u);
        EXPECT_NE(setup.prompter.texts()[0].find("The Database Index can't be read"),
                  std::string::npos);
        EXPECT_EQ(ReadFile(setup.indexPath), std::string(20, 'x')) << "nothing stored is lost";
    }
    std::filesystem::remove(setup.indexPath);
    setup.prompter.clear();
    setup.willShow({Type("any")});
    CCheckerApp checker(setup.environment());
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
    EXPECT_EQ(setup.prompter.texts(), std::vector<std::string>{CCheckerApp::kIndexMissing});
}

// The proof tells the right password; the repair of the index is a step of its own after it.
TEST(CheckerApp, AnEmptiedIndexBesideItsCopyIsDamagedAndTheCopyPutBackLetsTheRightPasswordIn) {
    Installation setup;
    setup.encryptIndexWith("right");
    crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath),
                               crypto::DeriveFileKey("right"));
    const std::string good = ReadFile(setup.indexPath);
    WriteFile(setup.backupFolder + "Database Index Copy", good);
    WriteFile(setup.indexPath, "");
    setup.willShow({Type("wrong")});
    setup.willShow({Type("right")});
    setup.prompter.queue(ui::Answer::Yes);
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(setup.shown, 2) << "a wrong password is not let in as on a first start";
    ASSERT_EQ(setup.prompter.texts().size(), 1u);
    EXPECT_NE(setup.prompter.texts()[0].find("The Database Index has been damaged"),
              std::string::npos);
    EXPECT_EQ(ReadFile(setup.indexPath), good);
    EXPECT_EQ(checker.mainFrame()->state().m_fileKey, crypto::DeriveFileKey("right"));
}

// One byte flipped in the index and one in its copy: a wrong password is still only refused, and
// the right one is told that both are damaged and may keep the records that read whole.
TEST(CheckerApp, AnIndexAndCopyBothDamagedNeverLookLikeAWrongPassword) {
    Installation setup;
    const crypto::FileKey key = crypto::DeriveFileKey("right");
    std::string records;
    for (const char* path : {"/db/alpha", "/db/beta", "/db/gamma"})
        records += std::string(path) + "\x7F" + "D\x7F" + "1\x7F" + "2\x7F" + std::string(32, 'a') +
                   "\x7F\n";
    const std::string good = crypto::EncryptBytes(records, key, crypto::IndexIv());
    const size_t beta = records.find("/db/beta"), gamma = records.find("/db/gamma");
    const auto flipped = [&good](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    const std::string copyPath = setup.backupFolder + "Database Index Copy";
    crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath), key);
    WriteFile(setup.indexPath, flipped(beta + 20)); // /db/beta's seal
    WriteFile(copyPath, flipped(gamma + 20));       // /db/gamma's seal
    setup.willShow({Type("wrong")});
    setup.willShow({Type("right")});
    setup.prompter.queue(ui::Answer::Yes);
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(setup.shown, 2) << "the wrong password was refused";
    ASSERT_EQ(setup.prompter.texts().size(), 1u) << "the wrong password is told nothing";
    const std::string question = setup.prompter.texts()[0];
    for (const std::string& told : {ui::DamagedFileText(setup.indexPath),
                                    ui::DamagedFileText(copyPath), std::string("2 records")})
        EXPECT_NE(question.find(told), std::string::npos) << question;
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(setup.indexPath), key, crypto::IndexIv()),
              records.substr(0, beta) + records.substr(gamma));
    EXPECT_EQ(checker.mainFrame()->state().m_fileKey, key);
}

// An index of one record, spoilt in both files: the right password is let in under its own key,
// with an empty index, once the user says so; the wrong one is still only refused.
TEST(CheckerApp, AnIndexWithNoWholeRecordLeftLetsTheRightPasswordInUnderItsKey) {
    Installation setup;
    const crypto::FileKey key = crypto::DeriveFileKey("right");
    const std::string record =
        std::string("/db/only\x7F") + "D\x7F" + "1\x7F" + "2\x7F" + std::string(32, 'a') + "\x7F\n";
    std::string damaged = crypto::EncryptBytes(record, key, crypto::IndexIv());
    damaged[record.find('a') + 20] ^= 0x01;
    crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath), key);
    WriteFile(setup.indexPath, damaged);
    WriteFile(setup.backupFolder + "Database Index Copy", damaged);
    setup.willShow({Type("wrong")});
    setup.willShow({Type("right")});
    setup.prompter.queue(ui::Answer::Yes);
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(setup.shown, 2) << "the wrong password was refused";
    ASSERT_EQ(setup.prompter.texts().size(), 1u) << setup.prompter.texts().back();
    EXPECT_NE(setup.prompter.texts()[0].find("/db/only"), std::string::npos)
        << "the spoilt record's database is named";
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(setup.indexPath), key, crypto::IndexIv()), "");
    EXPECT_EQ(checker.mainFrame()->state().m_fileKey, key);
}

// A start that the index lets in leaves the proof of its key: with the index emptied later, that
// password still opens the installation and no other is taken for a first one.
TEST(CheckerApp, APasswordTheIndexProvedStillOpensOnceTheIndexIsEmptied) {
    Installation setup;
    setup.encryptIndexWith("right");
    setup.willShow({Type("right")});
    {
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
        checker.mainFrame()->close();
    }
    WriteFile(setup.indexPath, "");
    WriteFile(setup.backupFolder + "Database Index Copy", "");
    setup.willShow({Type("wrong")});
    setup.willShow({Type("right")});
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(setup.shown, 3) << "the wrong password was refused";
    EXPECT_TRUE(setup.prompter.texts().empty()) << ::testing::PrintToString(setup.prompter.texts());
    EXPECT_EQ(checker.mainFrame()->state().m_fileKey, crypto::DeriveFileKey("right"));
}

// A damaged file in use is named once at a start, whatever passwords are typed: a refusal that
// names one says that the password was not taken, and the folder permissions' record is left to
// the start's step that reads it, which says what follows; the right password, which the proof
// shows, is let in.
TEST(CheckerApp, ADamagedFileInUseIsNamedOnceAtAStart) {
    enum class Spoilt { CutShort, InPlace };
    const auto recordOf = [](const Installation& setup) {
        return setup.installFolder + "Permissions";
    };
    const auto scheduleOf = [](const Installation& setup) { return setup.schedulePath; };
    const auto refused = [](const std::string& file) {
        return std::string(CCheckerApp::kPasswordRefused) + "\n\n" + ui::DamagedFileText(file);
    };
    const auto damagedRecord = [](const std::string& file) {
        return ui::DamagedFileText(file) + "\n" + std::string(session::kRecordFolderAnewOffer);
    };
    const struct {
        const char* name;
        std::function<std::string(const Installation&)> file;
        Spoilt spoilt;
        std::vector<const char*> passwords;
        // What the start says, when the folder permissions' step reads the file and when not.
        std::function<std::string(const std::string& file)> toldByTheStep;
        std::function<std::string(const std::string& file)> toldOtherwise;
    } cases[] = {
        {"the permissions' record spoilt in place, the right password",
         recordOf,
         Spoilt::InPlace,
         {"right"},
         damagedRecord,
         [](const std::string& file) { return ui::DamagedFileText(file); }},
        {"the permissions' record cut short, a wrong password, then the right one",
         recordOf,
         Spoilt::CutShort,
         {"wrong", "right"},
         [](const std::string& file) { return ui::CouldntText("read", file, "EndOfFile."); },
         refused},
        {"the schedule cut short, two wrong passwords, then the right one",
         scheduleOf,
         Spoilt::CutShort,
         {"wrong", "wrong", "right"},
         refused,
         refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation setup;
        const crypto::FileKey key = crypto::DeriveFileKey("right");
        crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath), key);
        const std::string file = c.file(setup);
        const std::string whole = crypto::EncryptBytes(
            "root,Owner,131519\nroot,Owning Group,131241\nEveryone,Other,131241\n", key,
            crypto::LogIv());
        WriteFile(file, c.spoilt == Spoilt::CutShort ? whole.substr(0, whole.size() - 3) : whole);
        if (c.spoilt == Spoilt::InPlace)
            testsupport::Installation::Tamper(file);
        for (const char* password : c.passwords)
            setup.willShow({Type(password)});
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
        EXPECT_EQ(setup.shown, static_cast<int>(c.passwords.size()));
        EXPECT_EQ(checker.mainFrame()->state().m_fileKey, key);
        // The start's own step over the folder's permissions, as the main window runs it where
        // the folder keeps them.
        const bool stepReadsIt = platform::KeepsAcls(setup.installFolder);
        if (stepReadsIt)
            folderpermissions::CheckFolderPermissions(*checker.mainFrame());
        EXPECT_EQ(
            setup.prompter.texts(),
            std::vector<std::string>{stepReadsIt ? c.toldByTheStep(file) : c.toldOtherwise(file)});
    }
}

// Without a proof, a file in use written in the clear keeps every password out: each refusal names
// it, the folder permissions' record too, for no later step comes to name it.
TEST(CheckerApp, AFileInUseInTheClearIsNamedToThePasswordsItKeepsOut) {
    Installation setup;
    const std::string record = setup.installFolder + "Permissions";
    WriteFile(record, std::string(4096, 'x'));
    setup.willShow({Type("right")});
    setup.willShow({Type("typed"), Click(&CPasswordscreen::exitButton)});
    CCheckerApp checker(setup.environment());
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
    EXPECT_EQ(setup.prompter.texts(),
              std::vector<std::string>{std::string(CCheckerApp::kPasswordRefused) + "\n\n" +
                                       ui::DamagedFileText(record)});
    EXPECT_EQ(ReadFile(record), std::string(4096, 'x'));
}

// After a reset the index proves the next password, but a proof is never written for another
// installation's identity: a spoilt identity is named and left as it is.
TEST(CheckerApp, ASpoiltInstallationIdentityIsNamedAndNeverReplaced) {
    Installation setup;
    setup.encryptIndexWith("right");
    const std::string proof = crypto::PasswordProofPath(setup.indexPath);
    const std::string identity = crypto::InstallationIdentityPath(proof);
    WriteFile(proof, "");
    WriteFile(identity, "spoilt\n");
    setup.willShow({Type("right")});
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(setup.prompter.texts(), std::vector<std::string>{ui::DamagedFileText(identity)});
    EXPECT_EQ(ReadFile(identity), "spoilt\n");
    EXPECT_EQ(ReadFile(proof), "");
    checker.mainFrame()->close();
}

// Once there is a proof, start-up takes no password without it: a proof deleted or copied from
// another installation is named, start-up ends, and nothing is written, the proof least of all.
// A proof that lets a password in under which the index does not open is no proof of the index.
TEST(CheckerApp, AProofThatCantTellEndsStartUpNamingItAndWritesNothing) {
    // The proof of "right" made by another installation in other: its path.
    const auto foreignProof = [](const TempDir& other) {
        const std::string proof = crypto::PasswordProofPath(other.file("Database Index"));
        crypto::StorePasswordProof(proof, crypto::DeriveFileKey("right"));
        return proof;
    };
    const struct {
        const char* what;
        std::function<void(Installation&)> spoil;
        std::string told;
    } rows[] = {
        {"deleted",
         [](Installation& i) { std::filesystem::remove(crypto::PasswordProofPath(i.indexPath)); },
         "is missing"},
        {"copied from another installation",
         [&](Installation& i) {
             TempDir other;
             const std::string proof = foreignProof(other);
             std::filesystem::copy_file(proof, crypto::PasswordProofPath(i.indexPath),
                                        std::filesystem::copy_options::overwrite_existing);
         },
         "belongs to another installation"},
        {"copied with its identity from another installation",
         [&](Installation& i) {
             TempDir other;
             const std::string proof = foreignProof(other);
             for (const std::string& from : {proof, crypto::InstallationIdentityPath(proof)})
                 std::filesystem::copy_file(
                     from, i.backupFolder + std::filesystem::path(from).filename().string(),
                     std::filesystem::copy_options::overwrite_existing);
         },
         "neither the Database Index nor its copy opens under it"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Installation setup;
        setup.encryptIndexWith("current");
        crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath),
                                   crypto::DeriveFileKey("current"));
        row.spoil(setup);
        const auto before = testsupport::FilesUnder(setup.backupFolder);
        setup.willShow({Type("right")});
        CCheckerApp checker(setup.environment());
        EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
        EXPECT_EQ(setup.shown, 1);
        ASSERT_EQ(setup.prompter.texts().size(), 1u);
        EXPECT_NE(setup.prompter.texts()[0].find(row.told), std::string::npos)
            << setup.prompter.texts()[0];
        EXPECT_EQ(testsupport::FilesUnder(setup.backupFolder), before);
    }
}

TEST(CheckerApp, RecentDatabasesSurviveARestartEncrypted) {
    Installation setup;
    const std::string unicode = "/db/Z\xC3\xBCrich \xE2\x82\xAC/two";
    setup.willSetFirstPassword("pw");
    {
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
        for (const std::string& path : {std::string("/db/one"), unicode, std::string("/db/3")})
            checker.AddToRecentFileList(path);
        checker.RemoveRecentFile("/db/one");
        checker.mainFrame()->close();
        EXPECT_FALSE(checker.RunShutdownCleanup()) << "the clean-up runs once";
    }
    const platform::Registry registry;
    for (const std::string& stored : session::ReadStoredRecentEntries(registry, 4)) {
        EXPECT_EQ(stored.find("/db/"), std::string::npos) << "stored encrypted";
        EXPECT_EQ(stored.size() % 16, 0u);
    }

    setup.setConfig(session::Setting::RecentListLength,
                    "1");         // a shorter list keeps the most recent entries
    setup.willShow({Type("pw")}); // the first password set, the proof tells it from now on
    {
        CCheckerApp checker(setup.environment());
        ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
        EXPECT_EQ(checker.recentFileList().entries(), std::vector<std::string>{"/db/3"});
        checker.ResizeRecentFileList(3);
        EXPECT_EQ(checker.recentFileList().entries(),
                  (std::vector<std::string>{"/db/3", unicode, ""}));
        checker.mainFrame()->close();
    }

    setup.setConfig(session::Setting::RecentListOn, "0");
    setup.willShow({Type("pw")});
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_FALSE(checker.recentFileList().exists());
}

TEST(CheckerApp, AResetMakesTheNextPasswordTheNewOneAndEmptiesTheRecentList) {
    Installation setup;
    setup.encryptIndexWith("forgotten");
    const std::string oldIndex = ReadFile(setup.indexPath);
    setup.prompter.queue(ui::Answer::Yes);
    setup.willShow({Click(&CPasswordscreen::resetButton), Type("new")});
    setup.willShow({Type("new")});
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    EXPECT_EQ(checker.mainFrame()->state().m_fileKey, crypto::DeriveFileKey("new"));
    EXPECT_EQ(checker.recentFileList().entries(), std::vector<std::string>(10));
    EXPECT_EQ(ReadFile(setup.indexPath), "");
    bool kept = false;
    for (const auto& entry : std::filesystem::directory_iterator(setup.backupFolder))
        kept |= entry.path().filename().string().starts_with("Database Index.reset-") &&
                ReadFile(entry.path().string()) == oldIndex;
    EXPECT_TRUE(kept) << "the old index stays beside the new one";
}

TEST(CheckerApp, TheEndOfTheSessionRunsTheClosingCleanUpOnce) {
    Installation setup;
    setup.willSetFirstPassword("pw");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    checker.AddToRecentFileList("/db/kept");
    const std::string plainReport = setup.installFolder + "FileChk";
    WriteFile(plainReport, "plain report");

    std::raise(SIGTERM);
    for (int i = 0; i < 100 && setup.privilege.size() < 2; ++i)
        QTest::qWait(10);
    EXPECT_EQ(setup.privilege, (std::vector<bool>{true, false}));
    EXPECT_FALSE(std::filesystem::exists(plainReport));
    const auto stored = session::ReadStoredRecentEntries(platform::Registry(), 1);
    EXPECT_EQ(
        crypto::DecryptString(stored[0], crypto::DeriveFileKey("pw"), crypto::RecentListValue()),
        "/db/kept");

    checker.mainFrame()->close();
    EXPECT_FALSE(checker.RunShutdownCleanup());
    EXPECT_EQ(setup.privilege.size(), 2u) << "closing after the signal does nothing twice";
    EXPECT_EQ(session::ReadStoredRecentEntries(platform::Registry(), 1), stored);
}

// The end of the session while a start-up question is open (here the damaged Database Index's) ends
// the program: nothing is unsaved yet, so the box closes as its close button would, nothing is
// changed, and no password screen follows.
TEST(CheckerApp, TheEndOfTheSessionAtAStartUpQuestionEndsTheProgram) {
    Installation setup;
    setup.encryptIndexWith("right");
    crypto::StorePasswordProof(crypto::PasswordProofPath(setup.indexPath),
                               crypto::DeriveFileKey("right"));
    WriteFile(setup.backupFolder + "Database Index Copy", ReadFile(setup.indexPath));
    WriteFile(setup.indexPath, "");
    setup.willShow({Type("right")});
    CCheckerApp::Environment environment = setup.environment();
    environment.prompter = nullptr; // the program's own message boxes

    const auto openBox = []() -> QMessageBox* {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                return box;
        return nullptr;
    };
    // Only when the signal leaves the box open: the test then fails rather than hang.
    bool leftOpen = false;
    QTimer stillOpen;
    stillOpen.setSingleShot(true);
    stillOpen.setInterval(20'000);
    QObject::connect(&stillOpen, &QTimer::timeout, [&] {
        if (QMessageBox* box = openBox()) {
            leftOpen = true;
            box->reject();
        }
    });
    QString asked;
    QTimer signalAtTheQuestion;
    signalAtTheQuestion.setInterval(5);
    QObject::connect(&signalAtTheQuestion, &QTimer::timeout, [&] {
        if (QMessageBox* box = openBox(); box && asked.isEmpty()) {
            asked = box->text();
            std::raise(SIGTERM);
            stillOpen.start();
        }
    });
    signalAtTheQuestion.start();

    CCheckerApp checker(environment);
    EXPECT_EQ(checker.InitInstance({}), CCheckerApp::Start::EndWithoutWindow);
    EXPECT_TRUE(asked.contains("The Database Index has been damaged")) << asked.toStdString();
    EXPECT_FALSE(leftOpen) << "the question stayed open after the signal";
    EXPECT_EQ(openBox(), nullptr);
    EXPECT_EQ(setup.shown, 1);
    EXPECT_EQ(checker.mainFrame(), nullptr);
    EXPECT_EQ(ReadFile(setup.indexPath), "") << "nothing is changed without an answer";
}

TEST(CheckerApp, HelpComesFromTheInstalledHelpFile) {
    Installation setup;
    const QString built = HelpFilePath({});
    const std::string installed = setup.installFolder + "Darirudizi.qch";
    std::filesystem::copy_file(built.toStdString(), installed);
    QWidget owner;
    CHelpWindow* window = OpenHelpTopic(&owner, "quickstartreg.html", setup.prompter);
    EXPECT_EQ(window->helpFile().toStdString(), installed);
    EXPECT_EQ(window->currentTopic(), "quickstartreg.html");
    EXPECT_TRUE(setup.prompter.texts().empty());

    platform::Registry().deleteTree(platform::RegRoot::CurrentUser,
                                    "Software\\Darirudizi\\Install Directory");
    CHelpWindow* fallback = OpenHelpTopic(&owner, {}, setup.prompter);
    EXPECT_EQ(setup.prompter.texts(), std::vector<std::string>{"Registry error."});
    EXPECT_EQ(fallback->helpFile(), built);
    EXPECT_EQ(fallback->currentTopic(), "index.html");
}

TEST(CheckerApp, HelpCommandsOpenTheirTopicsWhateverTheMode) {
    Installation setup;
    setup.willSetFirstPassword("pw");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    CMainFrame& frame = *checker.mainFrame();
    frame.RunCommand(shell::cmd::kRegistryMode);
    const auto shownTopic = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* help = qobject_cast<CHelpWindow*>(widget); help && help->isVisible())
                return help->currentTopic();
        return QString();
    };
    const std::pair<int, const char*> commands[] = {
        {32850, "index.html"},          {32873, "quickstartfiles.html"},
        {32874, "quickstartdir.html"},  {32875, "quickstartperm.html"},
        {32876, "quickstartreg.html"},  {32880, "quickstartservs.html"},
        {32877, "quickstartcomp.html"},
    };
    for (const auto& [command, topic] : commands) {
        frame.RunCommand(command);
        EXPECT_EQ(shownTopic(), QString(topic)) << command;
    }
    frame.close();
}

TEST(CheckerApp, ARecentEntryOnTheMenuOpensItsDatabase) {
    Installation setup;
    setup.willSetFirstPassword("pw");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    std::vector<std::string> opened;
    checker.SetDatabaseOpener([&](const std::string& path) { opened.push_back(path); });
    checker.AddToRecentFileList("/db/older");
    checker.AddToRecentFileList("/db/newer");
    checker.mainFrame()->RunCommand(57617);
    checker.mainFrame()->RunCommand(57616);
    EXPECT_EQ(opened, (std::vector<std::string>{"/db/older", "/db/newer"}));
    checker.mainFrame()->close();
}

namespace {

// Acts on the configuration sheet once the command has shown it, then confirms it.
void ConfirmSheetAfter(std::function<void(CPrpst&)> change) {
    QTimer::singleShot(0, [change] {
        auto* sheet = qobject_cast<CPrpst*>(QApplication::activeModalWidget());
        ASSERT_NE(sheet, nullptr);
        change(*sheet);
        sheet->m_ok->click();
    });
}

} // namespace

// What the configuration command stores takes effect at once where the running program holds it:
// the recent list on the Database menu, the frame's copies, and the start at logon.
TEST(CheckerApp, TheConfigurationCommandAppliesWhatItStoresAtOnce) {
    Installation setup;
    platform::RegKey run;
    ASSERT_EQ(platform::Registry().createKey(platform::RegRoot::CurrentUser, session::kRunKey, run),
              platform::reg::kSuccess);
    setup.willSetFirstPassword("pw");
    CCheckerApp checker(setup.environment());
    ASSERT_EQ(checker.InitInstance({}), CCheckerApp::Start::Run);
    CMainFrame* frame = checker.mainFrame();
    setup.prompter.clear();
    checker.AddToRecentFileList("/db/one");
    checker.AddToRecentFileList("/db/two");
    ASSERT_TRUE(frame->commandAction(shell::cmd::kRecentFile1 + 1)->isEnabled());
    ASSERT_TRUE(frame->commandAction(shell::cmd::kConfiguration)->isEnabled());
    const std::string autostart =
        std::string(std::getenv("XDG_CONFIG_HOME")) + "/autostart/darirudizi.desktop";

    ConfirmSheetAfter([](CPrpst& sheet) {
        sheet.m_interfacePage->m_recentListOn->click();
        sheet.m_interfacePage->m_themedProgressBars->setChecked(true);
        sheet.m_backgroundPage->m_startUp->setChecked(true);
        sheet.m_backgroundPage->m_animatedIcon->setChecked(false);
    });
    frame->RunCommand(shell::cmd::kConfiguration);
    EXPECT_FALSE(checker.recentFileList().exists());
    EXPECT_FALSE(frame->commandAction(shell::cmd::kRecentFile1)->isEnabled());
    EXPECT_EQ(frame->state().m_xpStyleProgressBars, 1);
    EXPECT_EQ(frame->state().m_animatedIcon, 0);
    EXPECT_TRUE(std::filesystem::exists(autostart));
    EXPECT_EQ(setup.config("Background Checking"), "Y");

    ConfirmSheetAfter([](CPrpst& sheet) { sheet.m_backgroundPage->m_startUp->setChecked(false); });
    frame->RunCommand(shell::cmd::kConfiguration);
    EXPECT_FALSE(std::filesystem::exists(autostart));
    EXPECT_EQ(setup.config("Background Checking"), "N");
    EXPECT_EQ(setup.prompter.texts(), std::vector<std::string>{});
    frame->close();
}
