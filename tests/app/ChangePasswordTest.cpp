/*
 * Runs the change-password command on a main window over an installation built on disk, then
 * checks which key opens each encrypted file and which key the frame holds. The command blocks in
 * modal windows, so a timer-driven helper types into the dialog and answers the file picker, while
 * message boxes take their answers from the installation's prompter queue. Each test queues those
 * answers first, then starts the command, then reads back the messages and the files. The fixture
 * keeps a byte snapshot of the whole installation, against which cancelled, refused and failed
 * changes are compared.
 */
#include "app/CChangepassword.h"
#include "app/CMainFrame.h"
#include "app/ChangePasswordCommand.h"
#include "app/MaskedPasswordEdit.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PasswordChange.h"
#include "crypto/StorePaths.h"
#include "database/OpenDatabaseCommand.h"
#include "filecontents/check/FileChkReport.h"
#include "filecontents/list/CListview.h"
#include "filecontents/list/ListviewCommands.h"
#include "schedule/LogMailer.h"
#include "session/PasswordChangeEntry.h"
#include "session/PasswordCheck.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/gui/Screenshot.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>

using testsupport::DatabaseContents;
using testsupport::ReadFile;
using ui::Answer;

namespace {

const std::string kOldPassword = "fixture password"; // the Installation's key
const crypto::FileKey kOldKey = crypto::DeriveFileKey(kOldPassword);
// Derived from the very text the tests type as the new password, so a file that decrypts with this
// key was encrypted under what the dialog took in.
const crypto::FileKey kNewKey = crypto::DeriveFileKey("new secret");

// Answers each modal window as it comes up, as the user would: the password dialog, and the
// report picker of the change.
class AtTheScreen {
public:
    using DialogAnswer = std::function<void(CChangepassword&)>;
    using PickerAnswer = std::function<void(QFileDialog&)>;

    // The command doesn't return while its window is up, so the answers come from a timer that the
    // window's own event loop keeps serving. It looks for a window every 5 ms.
    AtTheScreen() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(5);
    }

    // One answer for each showing, first in first out. Both queues have to be filled before the
    // command starts, since the test gets no turn again until the command returns.
    std::deque<DialogAnswer> dialogAnswers;
    std::deque<PickerAnswer> pickerAnswers;
    int dialogsShown = 0;
    int pickersShown = 0;

private:
    // Handles at most one window a tick: the dialog is told from the picker by its Qt type, and a
    // modal window of another type is left alone.
    void look() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == answered_)
            return;
        answered_ = modal;
        // The window is remembered by its address alone, so the mark is dropped as soon as the
        // event loop turns. If it stayed, a second showing of the same dialog would be passed over
        // and the command would wait for ever. The timer is the context object, so nothing runs
        // once this helper is gone.
        QTimer::singleShot(0, &timer_, [this] { answered_ = nullptr; });
        if (auto* dialog = qobject_cast<CChangepassword*>(modal)) {
            ++dialogsShown;
            // A showing no answer was queued for is cancelled, so an unexpected window ends in a
            // failed expectation rather than a hanging test. It has been counted by then, which
            // lets a test see it.
            if (dialogAnswers.empty())
                return dialog->reject();
            // Copied, not referenced: the pop that follows destroys the element at the front of
            // the queue.
            const DialogAnswer answer = dialogAnswers.front();
            dialogAnswers.pop_front();
            answer(*dialog);
        } else if (auto* picker = qobject_cast<QFileDialog*>(modal)) {
            ++pickersShown;
            if (pickerAnswers.empty())
                return picker->reject();
            const PickerAnswer answer = pickerAnswers.front();
            pickerAnswers.pop_front();
            answer(*picker);
        }
    }

    QTimer timer_;
    // Only compared, never dereferenced, so it may outlive the window it points to.
    QWidget* answered_ = nullptr;
};

// Types the three passwords and presses OK.
AtTheScreen::DialogAnswer Typing(const QString& current, const QString& fresh,
                                 const QString& confirmation) {
    // The texts are captured by value because the lambda runs long after the arguments of Typing
    // are gone. Key clicks go through the fields' own key handling, so the hidden password and its
    // mask are both built as they are for a user.
    return [=](CChangepassword& dialog) {
        QTest::keyClicks(dialog.currentField(), current);
        QTest::keyClicks(dialog.newField(), fresh);
        QTest::keyClicks(dialog.confirmationField(), confirmation);
        dialog.accept();
    };
}

AtTheScreen::DialogAnswer Cancelling() {
    return [](CChangepassword& dialog) { dialog.reject(); };
}

// What the dialog holds when it shows again: the hidden texts and the masks in the fields.
struct Entries {
    // The defaulted comparison lets a whole showing be checked at once, also inside a
    // std::optional, where no value means that there was no second showing.
    std::string current, fresh, confirmation;
    bool operator==(const Entries&) const = default;
};

Entries EntriesOf(const CChangepassword& dialog) {
    return {dialog.currentPassword(), dialog.newPassword(), dialog.confirmation()};
}

// Reads what the fields display, where EntriesOf reads the passwords behind it. The two must agree
// in length, one asterisk for each character.
Entries MasksOf(const CChangepassword& dialog) {
    return {dialog.currentField()->text().toStdString(), dialog.newField()->text().toStdString(),
            dialog.confirmationField()->text().toStdString()};
}

// A file-contents report of one changed file, as a check writes it.
std::string FileChkReportText() {
    // Two lines with the same path and different digests, 32 times 'a' as recorded and 32 times
    // 'b' as found, make up one changed file. The second is marked as the current state.
    filecontents::FileChkLine recorded;
    recorded.path = "/data/file1.txt";
    recorded.digest = std::string(32, 'a');
    recorded.size = 1;
    filecontents::FileChkLine found = recorded;
    found.digest = std::string(32, 'b');
    found.current = true;
    return filecontents::FormatFileChkLine(recorded) + "\r\n" +
           filecontents::FormatFileChkLine(found) + "\r\n";
}

// A main window over an installation with one file-contents database, open in the list view.
class ChangePasswordTest : public ::testing::Test {
protected:
    // The order matters: settings and files come first, then the frame gets by hand the state of
    // an open database, then the list is shown. The prompter is cleared and the snapshot taken
    // last, so nothing the setup itself said or wrote counts against a test.
    void SetUp() override {
        for (const auto& [setting, value] : {std::pair{session::Setting::BackupCharacter, "~"},
                                             {session::Setting::BackupEachDatabase, "1"},
                                             {session::Setting::BackupBesideDatabase, "1"}})
            db.setConfig(setting, value);
        db.makeDatabase(session::Kind::FileContents, path,
                        DatabaseContents()
                            .listing(testsupport::Installation::Entries(3))
                            .withBackupStore('N')
                            .withDatabaseCopy());
        crypto::EncryptFromMemory(logPath(), "log line\r\n", kOldKey, crypto::LogIv());
        frame = std::make_unique<CMainFrame>(&db.prompter);
        // This has to equal kOldKey: the log is encrypted with that constant, and
        // expectNothingChanged compares the frame's key with it.
        frame->state().m_fileKey = db.key;
        frame->state().m_indexIv = crypto::IndexIv();
        frame->state().m_databasePath = path;
        frame->state().m_digestType = "0";
        frame->state().m_currentPage = 1;
        frame->state().m_pageCount = 1;
        view = filecontents::ShowFileContentsList(*frame);
        // A fatal failure here keeps the test bodies from running, and they dereference the view
        // unchecked.
        ASSERT_NE(view, nullptr);
        db.prompter.clear();
        before = snapshot();
    }

    std::string logPath() const { return db.scheduleFolder + "Scheduled Checking Log File"; }

    // Maps each file's path to its raw bytes, so a re-encrypted, added, removed or left-over file
    // makes two snapshots differ. Only regular files are read: opening a named pipe, such as the
    // one the failure test puts in the log's place, would block.
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(db.root))
            if (entry.is_regular_file())
                files[entry.path().string()] = ReadFile(entry.path().string());
        return files;
    }

    // The database, its copy, the log and the Database Index open under the key, as the next
    // start tests them.
    void expectEverythingOpensWith(const crypto::FileKey& key) {
        EXPECT_EQ(session::TestPasswordKey(db.indexPath, key, crypto::IndexIv()).verdict,
                  session::PasswordVerdict::Accepted);
        const std::string listing =
            crypto::DecryptBytes(ReadFile(path), key, crypto::DatabaseIv(path));
        // Decrypting under a wrong key need not fail by itself, so a path known to be in the
        // listing shows that real text came out.
        EXPECT_NE(listing.find("/data/file3.txt"), std::string::npos);
        // The copy is decrypted with the IV made from the database's path, not from its own: it
        // has to remain readable as a copy of that database after the change.
        EXPECT_EQ(crypto::DecryptBytes(ReadFile(db.databasePath("files~.fc")), key,
                                       crypto::DatabaseIv(path)),
                  listing);
        EXPECT_EQ(crypto::DecryptBytes(ReadFile(logPath()), key, crypto::LogIv()), "log line\r\n");
    }

    // Checks both halves of an undone change: the bytes on disk and the key the frame holds in
    // memory. If only one of them had moved, the session could no longer read its own files.
    void expectNothingChanged() {
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(frame->state().m_fileKey, kOldKey);
    }

    // Declared first because path is initialised from it and the frame holds a pointer to its
    // prompter. Members are destroyed in reverse order, so the frame goes before the installation.
    testsupport::Installation db;
    const std::string path = db.databasePath("files.fc");
    std::unique_ptr<CMainFrame> frame;
    // Not owned here: a view put in place belongs to the frame.
    CListview* view = nullptr;
    std::map<std::string, std::string> before;
    AtTheScreen user;
};

// A wrong current password empties its own field, and a differing confirmation empties both the
// new password and the confirmation. When both are wrong, both messages come, the current
// password's first. In the last case the confirmation differs too, yet only the same-password
// question appears, and answering Yes to keep the password ends the command.
TEST_F(ChangePasswordTest, InvalidEntriesAreToldInOrderAndTheirFieldsEmptied) {
    const std::string incorrect(session::kCurrentPasswordIncorrect);
    const std::string differs(session::kConfirmationDiffers);
    const std::string same(session::kSamePasswordQuestion);
    const struct {
        const char* what;
        QString current, fresh, confirmation;
        std::vector<Answer> answers;
        std::vector<std::string> messages;
        std::optional<Entries> shownAgainWith; // nothing: the command ended after one showing
    } cases[] = {
        {"wrong current password and a differing confirmation",
         "wrong",
         "abc",
         "abd",
         {},
         {incorrect, differs},
         Entries{}},
        {"wrong current password",
         "wrong",
         "abc",
         "abc",
         {},
         {incorrect},
         Entries{"", "abc", "abc"}},
        {"differing confirmation",
         "fixture password",
         "abc",
         "abd",
         {},
         {differs},
         Entries{"fixture password", "", ""}},
        {"the same password, kept",
         "fixture password",
         "fixture password",
         "other",
         {Answer::Yes},
         {same},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.prompter.clear();
        for (const Answer answer : c.answers)
            db.prompter.queue(answer);
        user.dialogsShown = 0;
        std::optional<Entries> shownAgain, masksAgain;
        // The first answer fills in the case's entries. The second records what a second showing
        // holds and cancels it. When the command ends after one showing, the second never runs and
        // both optionals stay empty.
        user.dialogAnswers = {Typing(c.current, c.fresh, c.confirmation),
                              [&](CChangepassword& dialog) {
                                  shownAgain = EntriesOf(dialog);
                                  masksAgain = MasksOf(dialog);
                                  EXPECT_EQ(dialog.focusWidget(), dialog.currentField());
                                  dialog.reject();
                              }};
        app::OnChangePassword(*view);
        EXPECT_EQ(db.prompter.texts(), c.messages);
        EXPECT_EQ(shownAgain, c.shownAgainWith);
        if (c.shownAgainWith) {
            // For example, "fixture password" kept in its field must show as 16 asterisks, while
            // an emptied field shows none.
            const Entries masks{std::string(c.shownAgainWith->current.size(), '*'),
                                std::string(c.shownAgainWith->fresh.size(), '*'),
                                std::string(c.shownAgainWith->confirmation.size(), '*')};
            EXPECT_EQ(masksAgain, masks);
        }
        EXPECT_EQ(user.dialogsShown, c.shownAgainWith ? 2 : 1);
        // The last case leaves its second answer unused.
        user.dialogAnswers.clear();
        // Checked after each case, which is also what lets all cases share one installation.
        expectNothingChanged();
    }
}

// Cancelling asks nothing and reports nothing, so the prompter must stay empty.
TEST_F(ChangePasswordTest, CancelAtTheFirstShowingChangesNothing) {
    user.dialogAnswers = {Cancelling()};
    app::OnChangePassword(*view);
    EXPECT_TRUE(db.prompter.texts().empty());
    expectNothingChanged();
}

// The key comes out the same, so it can't tell a change that ran from one that was skipped. The
// report question and the closing message show that it ran, and the files must open afterwards as
// before.
TEST_F(ChangePasswordTest, TheSamePasswordAnsweredNoRunsTheWholeChangeWithTheSameKey) {
    db.prompter.queue(Answer::No); // do not keep it: change it
    db.prompter.queue(Answer::No); // no reports
    user.dialogAnswers = {Typing("fixture password", "fixture password", "fixture password")};
    app::OnChangePassword(*view);
    EXPECT_EQ(db.prompter.texts(),
              (std::vector<std::string>{std::string(session::kSamePasswordQuestion),
                                        std::string(crypto::kReportQuestion),
                                        std::string(crypto::kPasswordChangeDone)}));
    EXPECT_EQ(frame->state().m_fileKey, kOldKey);
    expectEverythingOpensWith(kOldKey);
}

TEST_F(ChangePasswordTest, TheDialogTakesAtMost128CharactersAndShowsItsHelp) {
    std::vector<std::string> topics;
    // Built directly instead of through the command, with a callback that records the help topic
    // asked for.
    CChangepassword dialog([&](const std::string& topic) { topics.push_back(topic); }, frame.get());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Password details. ");
    EXPECT_EQ(dialog.focusWidget(), dialog.currentField());
    // Two characters over the limit: the field must keep the first 128 and ignore the rest, in the
    // password and in the mask alike.
    const QString typed = QString(130, QLatin1Char('x'));
    for (MaskedPasswordEdit* field :
         {dialog.currentField(), dialog.newField(), dialog.confirmationField()}) {
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->password(), std::string(128, 'x'));
        EXPECT_EQ(field->text(), QString(128, QLatin1Char('*')));
    }
    dialog.EmptyCurrentPassword();
    dialog.EmptyNewPasswordAndConfirmation();
    EXPECT_EQ(EntriesOf(dialog), Entries{});
    // The fields are filled again so that the picture shows masks and Scrub has something to
    // clear.
    QTest::keyClicks(dialog.currentField(), "secret");
    QTest::keyClicks(dialog.newField(), "new secret");
    QTest::keyClicks(dialog.confirmationField(), "new secret");
    testsupport::CheckScreenshot(dialog, {"Password details. "}, "change-password.png");
    dialog.helpButton()->click();
    EXPECT_EQ(topics, std::vector<std::string>{CChangepassword::kHelpTopic});
    dialog.Scrub();
    // Scrub has to clear the hidden passwords as well as the masks, so both are read.
    EXPECT_EQ(EntriesOf(dialog), Entries{});
    EXPECT_EQ(MasksOf(dialog), Entries{});
}

TEST_F(ChangePasswordTest, ReportsAreAskedForUntilNoAndOnlyReportsAreReKeyed) {
    const std::string report = db.file("saved reportF");
    const std::string notAReport = db.file("notesF");
    crypto::EncryptFromMemory(report, FileChkReportText(), kOldKey, crypto::IndexIv());
    // Encrypted under the right key and IV, so it decrypts well. It is its text that makes it no
    // report, and that alone must keep it from being re-encrypted.
    crypto::EncryptFromMemory(notAReport, "just some notes\r\n", kOldKey, crypto::IndexIv());
    const std::string notesBefore = ReadFile(notAReport);
    // Traced with the answers below: Yes picks the report, Yes meets a cancelled picker and the
    // question simply comes again, Yes picks the notes, Ok acknowledges that they were left alone,
    // and No ends the asking.
    std::deque<std::optional<std::string>> picks = {report, std::nullopt, notAReport};
    for (const Answer answer : {Answer::Yes, Answer::Yes, Answer::Yes, Answer::Ok, Answer::No})
        db.prompter.queue(answer);
    user.dialogAnswers = {Typing("fixture password", "new secret", "new secret")};
    // The picks are handed in as a function in place of the file picker, so no picker window has
    // to be answered here.
    app::OnChangePassword(*view, [&picks]() -> std::optional<std::string> {
        auto pick = picks.front();
        picks.pop_front();
        return pick;
    });
    const std::string question(crypto::kReportQuestion);
    EXPECT_EQ(db.prompter.texts(),
              (std::vector<std::string>{
                  question, question, question,
                  notAReport + " is not a Darirudizi report encrypted with the current password, "
                               "so it was not re-encrypted.",
                  question, std::string(crypto::kPasswordChangeDone)}));
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(report), kNewKey, crypto::IndexIv()),
              FileChkReportText());
    // The raw bytes are compared, since even a re-encryption under the old key would count as
    // touching the file.
    EXPECT_EQ(ReadFile(notAReport), notesBefore);
    EXPECT_EQ(frame->state().m_fileKey, kNewKey);
}

TEST_F(ChangePasswordTest, AChangeThroughTheMenuLetOnlyTheNewPasswordInAtTheNextStart) {
    bool otherCommandRan = false;
    // Puts a flag in place of the command's handler, so that running it in the middle of the
    // change would show.
    frame->SetCommandHandler(shell::cmd::kAbout, [&] { otherCommandRan = true; });
    db.prompter.queue(Answer::Yes); // a report to re-key
    db.prompter.queue(Answer::No);
    std::string pickerTitle;
    user.dialogAnswers = {Typing("fixture password", "new secret", "new secret")};
    user.pickerAnswers = {[&](QFileDialog& picker) {
        pickerTitle = picker.windowTitle().toStdString();
        // The change runs: every other command waits.
        EXPECT_TRUE(frame->state().m_operation.running());
        // Both commands are tried from inside the picker, while the outer change is still on the
        // stack. A second change getting through would show the password dialog again, which the
        // count of showings below would tell.
        frame->RunCommand(shell::cmd::kAbout);
        frame->RunCommand(shell::cmd::kChangePassword);
        picker.reject();
    }};
    frame->RunCommand(shell::cmd::kChangePassword);
    EXPECT_EQ(user.dialogsShown, 1) << "a second change was started while the first ran";
    EXPECT_FALSE(otherCommandRan);
    EXPECT_EQ(pickerTitle, app::kReportPickerTitle);
    EXPECT_EQ(db.prompter.texts().back(), crypto::kPasswordChangeDone);
    EXPECT_EQ(frame->state().m_fileKey, kNewKey);
    EXPECT_EQ(frame->statusText(), "Ready");
    expectEverythingOpensWith(kNewKey);
    // Opening under the new key is not enough: the index must also have stopped accepting the old
    // one.
    EXPECT_EQ(session::TestPasswordKey(db.indexPath, kOldKey, crypto::IndexIv()).verdict,
              session::PasswordVerdict::Rejected);
    // The open database goes on under the new key.
    view->OnInitialUpdate();
    EXPECT_EQ(view->m_nEntryCount, 3);
}

// A mail that fails while the change runs (its line queued for the window, which runs it under any
// dialog) has its line added to the session log after the change, under the new key: neither lost
// with the file the re-keyed copy replaces nor written under the old key into a re-keyed log.
TEST_F(ChangePasswordTest, ALogLineQueuedDuringTheChangeIsWrittenAfterItUnderTheNewKey) {
    const std::string sessionLog = db.scheduleFolder + "Scheduled Checking Log File~";
    // An entry already in the session log: it must survive the re-keying and stand ahead of the
    // line added later.
    const std::string earlier = testsupport::LogEntryText("/srv/db/one");
    crypto::EncryptFromMemory(sessionLog, earlier, kOldKey, crypto::LogIv());
    db.setConfig(session::Setting::EmailRecipient, "");
    db.prompter.queue(Answer::Yes); // a report to re-key: the picker shows once all is prepared
    db.prompter.queue(Answer::No);
    user.dialogAnswers = {Typing("fixture password", "new secret", "new secret")};
    user.pickerAnswers = {[&](QFileDialog& picker) {
        frame->logMailer().mail("entry\r\n", schedule::MailForm::Text);
        // Turns the event loop while the picker is still open, so the queued line reaches the
        // window in the middle of the change and not after it.
        QTest::qWait(50);
        picker.reject();
    }};
    frame->RunCommand(shell::cmd::kChangePassword);
    // Delivers whatever is still queued before the log is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(frame->state().m_fileKey, kNewKey);
    EXPECT_EQ(crypto::DecryptBytes(ReadFile(sessionLog), kNewKey, crypto::LogIv()),
              earlier + "Couldn't mail the log to (none). Reason: No e-mail address is set.\r\n");
}

TEST_F(ChangePasswordTest, AFailureHalfWayKeepsTheOldPasswordWorking) {
    // The log can't be read as a file: the change stops when it comes to it, after the databases.
    ASSERT_EQ(::unlink(logPath().c_str()), 0);
    // A named pipe takes the place of the log under the same path, so the path is there but is no
    // regular file.
    ASSERT_EQ(::mkfifo(logPath().c_str(), 0600), 0);
    // Taken again because the fixture's snapshot still holds the log that was just removed.
    before = snapshot();
    user.dialogAnswers = {Typing("fixture password", "new secret", "new secret")};
    frame->RunCommand(shell::cmd::kChangePassword);
    // Exactly one message, and it names the log: neither the report question nor the closing
    // message may have come.
    ASSERT_EQ(db.prompter.texts().size(), 1u);
    EXPECT_NE(db.prompter.texts().front().find(logPath()), std::string::npos)
        << db.prompter.texts().front();
    // The databases come before the log, so this holds only if their new versions were not left in
    // place when the change stopped.
    expectNothingChanged();
    EXPECT_EQ(session::TestPasswordKey(db.indexPath, kOldKey, crypto::IndexIv()).verdict,
              session::PasswordVerdict::Accepted);
    EXPECT_EQ(frame->statusText(), "Ready");
}

} // namespace
