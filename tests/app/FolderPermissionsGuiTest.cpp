/*
 * Runs the folder permissions windows, the start-up check and the check command against a test
 * installation, and looks at the windows opened, the messages given and the Permissions record. A
 * modal window holds up the call that opens it, so ModalAnswers must be set up before that call
 * and answers from a timer inside the window's event loop. Tests mostly record the folder through
 * the window first, then alter the index, the record or the folder and check again. The start-up
 * check returns 0 when the permissions window is to be offered and 1 when it is not.
 */
#include "app/CMainFrame.h"
#include "app/CPermissions.h"
#include "app/CPermissionschanged.h"
#include "app/FolderPermissionsCommands.h"
#include "app/PermissionsList.h"
#include "crypto/EncryptedFile.h"
#include "session/FolderPermissions.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/Screenshot.h"
#include "ui/FailureText.h"
#include "windows/CHelpWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <acl/libacl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/acl.h>
#include <unistd.h>

namespace {

// Answers each modal window as it opens: the answer sees it and closes it (a window left open is
// rejected). Keeps the class name of every window seen.
class ModalAnswers {
public:
    explicit ModalAnswers(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog == last_)
                return;
            // Set before the answer runs, because an answer may itself process events, as
            // qWaitForWindowExposed does. The timer then ticks again, and this keeps the same
            // window from being answered twice.
            last_ = dialog;
            seen.push_back(dialog->metaObject()->className());
            answer_(*dialog);
            // Without this, an answer that closes nothing would leave the opening call waiting.
            if (dialog->isVisible())
                dialog->reject();
        });
        // Every 20 ms; the 60 ms waits in the tests give it about three ticks to notice a window.
        timer_.start(20);
    }
    std::vector<std::string> seen;

private:
    std::function<void(QDialog&)> answer_;
    QTimer timer_;
    // Only compared, never followed, as the window may be gone by the next tick.
    QDialog* last_ = nullptr;
};

class FolderPermissionsGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = std::make_unique<CMainFrame>(&inst.prompter);
        // recordText() decrypts with this same key and a default LogIv, so the three places must
        // agree.
        frame->state().m_fileKey = inst.key;
        frame->state().m_logIv = crypto::LogIv();
    }
    void TearDown() override { frame.reset(); }

    std::string recordPath() const { return inst.installFolder + "Permissions"; }
    std::string recordText() {
        return crypto::DecryptToMemory(
                   recordPath(), inst.key, crypto::LogIv(),
                   crypto::StoreCall{crypto::MissingInput::Silent, {}, nullptr, nullptr})
            .text;
    }
    // Records the folder as it is now, through the idle view's command, the window and its OK.
    void recordThroughTheWindow() {
        ModalAnswers ok([](QDialog& dialog) { dialog.accept(); });
        frame->RunCommand(shell::cmd::kFolderPermissions);
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(ok.seen, std::vector<std::string>{"CPermissions"});
    }

    // Declared before the frame, which is given a pointer to its prompter and so must go first.
    testsupport::Installation inst;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FolderPermissionsGuiTest, OkRecordsTheFolderAndOtherClosingsRecordNothing) {
    {
        // The braces end this object before the next one is made; two alive together would both
        // answer the same window.
        ModalAnswers cancel([](QDialog& dialog) { dialog.reject(); });
        folderpermissions::OfferFolderPermissions(*frame);
    }
    EXPECT_FALSE(std::filesystem::exists(recordPath()));
    recordThroughTheWindow();
    EXPECT_FALSE(frame->state().m_folderRights.empty());

    // Help shows the window's own topic.
    QString topic;
    {
        ModalAnswers help([&](QDialog& dialog) {
            dialog.findChild<QPushButton*>("help1194")->click();
            // The topic is read while the permissions window is still open, then that window is
            // rejected, so the record must still equal the rights stored by the earlier OK.
            if (auto* window = frame->findChild<CHelpWindow*>())
                topic = window->currentTopic();
            dialog.reject();
        });
        folderpermissions::OfferFolderPermissions(*frame);
    }
    EXPECT_EQ(topic, "permissions.html");
    EXPECT_EQ(recordText(), frame->state().m_folderRights);
}

// An empty Database Index offers the window at every start; once a database is registered an
// unchanged folder shows nothing.
TEST_F(FolderPermissionsGuiTest, StartupCheckOffersRecordingUntilADatabaseExists) {
    recordThroughTheWindow();
    ModalAnswers none([](QDialog&) {});
    // The folder is already recorded, so the empty index alone gives 0, and asking once does not
    // change the second answer.
    EXPECT_EQ(folderpermissions::CheckFolderPermissions(*frame), 0);
    EXPECT_EQ(folderpermissions::CheckFolderPermissions(*frame), 0);
    inst.appendIndexLine(inst.Record("/db/one*0", "1"));
    EXPECT_EQ(folderpermissions::CheckFolderPermissions(*frame), 1);
    QTest::qWait(60);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(none.seen.empty()) << none.seen.front();
    EXPECT_TRUE(inst.prompter.shown().empty()) << inst.prompter.texts().front();
}

TEST_F(FolderPermissionsGuiTest, CheckCommandShowsNothingWithoutARecordAndBothListsWithOne) {
    {
        ModalAnswers none([](QDialog&) {});
        frame->RunCommand(shell::cmd::kCheckFolderPermissions);
        QTest::qWait(60);
        EXPECT_TRUE(none.seen.empty());
    }
    recordThroughTheWindow();
    QString headline = "unset";
    // Two different starting values, so the comparison at the end fails if the answer never ran.
    int nowRows = -1, previousRows = -2;
    ModalAnswers look([&](QDialog& dialog) {
        // A cast to a reference throws std::bad_cast for another window class instead of giving
        // null.
        auto& window = dynamic_cast<CPermissionschanged&>(dialog);
        headline = window.headline()->text();
        nowRows = window.nowList()->rowCount();
        previousRows = window.previousList()->rowCount();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::CheckScreenshot(window, {"Darirudizi folder permissions."},
                                     "folder-permissions-unchanged.png");
        dialog.accept();
    });
    frame->RunCommand(shell::cmd::kCheckFolderPermissions);
    EXPECT_EQ(look.seen, std::vector<std::string>{"CPermissionschanged"});
    EXPECT_EQ(headline, "");
    EXPECT_GT(nowRows, 0);
    EXPECT_EQ(nowRows, previousRows);
}

// A damaged record: start-up offers the permissions window as for no record, the check command
// shows that window rather than invented previous rights, and its OK records the folder anew.
TEST_F(FolderPermissionsGuiTest, ADamagedRecordIsOfferedAnewAndNeverCompared) {
    // With a database in the index, the 0 expected below can come only from the damaged record.
    inst.appendIndexLine(inst.Record("/db/one*0", "1"));
    recordThroughTheWindow();
    const std::string recorded = recordText();
    testsupport::Installation::Tamper(recordPath());
    // The raw bytes after the damage, compared later to show that the start-up check leaves the
    // record as it found it.
    const std::string damaged = testsupport::ReadFile(recordPath());
    {
        ModalAnswers none([](QDialog&) {});
        EXPECT_EQ(folderpermissions::CheckFolderPermissions(*frame), 0);
        QTest::qWait(60);
        EXPECT_TRUE(none.seen.empty()) << none.seen.front();
    }
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{ui::DamagedFileText(recordPath()) + "\n" +
                                       std::string(session::kRecordFolderAnewOffer)});
    EXPECT_EQ(testsupport::ReadFile(recordPath()), damaged);

    ModalAnswers ok([](QDialog& dialog) { dialog.accept(); });
    frame->RunCommand(shell::cmd::kCheckFolderPermissions);
    EXPECT_EQ(ok.seen, std::vector<std::string>{"CPermissions"});
    // The folder itself has not changed, so recording it anew gives the same text as before the
    // damage.
    EXPECT_EQ(recordText(), recorded);
}

// A changed folder, shown with the change window; then Strengthen in the permissions window.
TEST_F(FolderPermissionsGuiTest, ChangeIsShownAndStrengthenLeavesNothingToRecommend) {
    recordThroughTheWindow();
    const std::string folder = inst.installFolder;
    // User 0, user 4243 and group 4244 are named entries, and a list with named entries is valid
    // only with a mask, hence m::rwx.
    acl_t access = acl_from_text("u::rwx,u:0:rwx,u:4243:r-x,g::r-x,g:4244:rw-,m::rwx,o::r-x");
    // The result is kept so that the list can be freed before the test may skip.
    const int set = acl_set_file(folder.c_str(), ACL_TYPE_ACCESS, access);
    acl_free(access);
    if (set != 0)
        GTEST_SKIP() << "the file system refuses access-control lists";

    inst.appendIndexLine(inst.Record("/db/one*0", "1"));
    ModalAnswers changed([&](QDialog& dialog) {
        auto& window = dynamic_cast<CPermissionschanged&>(dialog);
        EXPECT_EQ(window.headline()->text(), "THE DARIRUDIZI FOLDER PERMISSIONS HAVE CHANGED!");
        EXPECT_GT(window.nowList()->rowCount(), window.previousList()->rowCount());
        EXPECT_EQ(window.nowList()->imageAt(0, 0), PermissionsList::kGranted);
        EXPECT_EQ(window.nowList()->imageAt(0, 2), PermissionsList::kGranted);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        testsupport::CheckScreenshot(window, {"Darirudizi folder permissions."},
                                     "folder-permissions-changed.png");
        dialog.accept();
    });
    // A changed folder still gives 1: its window is shown during the call, but the permissions
    // window is not offered.
    EXPECT_EQ(folderpermissions::CheckFolderPermissions(*frame), 1);
    EXPECT_EQ(changed.seen, std::vector<std::string>{"CPermissionschanged"});

    const session::StoreContext store = frame->store();
    session::FolderPermissions permissions(store, crypto::LogIv());
    // Built directly and shown without a modal loop, so the test can click and look between steps
    // with no ModalAnswers.
    CPermissions window(permissions, {});
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.recommendation()->text().toStdString(),
              "Darirudizi can strengthen the access controls for the Darirudizi folder.\n\n"
              "Recommendation : Strengthen.");
    EXPECT_TRUE(window.strengthenButton()->isEnabled());
    testsupport::CheckScreenshot(window, {"Darirudizi folder permissions."},
                                 "folder-permissions.png");
    // Counted before the click: users 0 and 4243 and group 4244 are listed, and only user 0 is to
    // remain of them.
    const int rowsBefore = window.list()->rowCount();
    window.strengthenButton()->click();
    EXPECT_EQ(window.recommendation()->text(), "");
    EXPECT_FALSE(window.strengthenButton()->isEnabled());
    EXPECT_EQ(window.list()->rowCount(),
              rowsBefore - 2); // the two named entries that were not root's
    // Compared with the permissions object, so a window still holding the rights from before the
    // click would fail.
    EXPECT_EQ(window.folderRights(), permissions.currentText());
    EXPECT_TRUE(inst.prompter.shown().empty());
}

} // namespace
