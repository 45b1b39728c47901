/*
 * Runs the main frame's commands for saving and viewing reports, with a scripted answer standing
 * in for the user at the file dialog. A test writes a current report through the installation's
 * store, copies it to a chosen name with a kind letter appended (F for file contents, D for
 * directory structure), then opens the copy by command. Results are read from the frame's state,
 * the rows of the active CFileview and the messages the prompter collected. CFileview::Register
 * has to run before a saved report can be viewed. The frame must also hold the key the report was
 * written with.
 */
#include "app/CMainFrame.h"
#include "app/VIVerozave.h"
#include "database/OpenDatabaseCommand.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/FileChkReport.h"
#include "filecontents/list/ListviewCommands.h"
#include "platform/FileFacts.h"
#include "session/KindReport.h"
#include "session/SavedReports.h"
#include "session/ShellCommands.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/gui/FileDialogAnswer.h"
#include "ui/FailureText.h"

#include <QAction>
#include <QApplication>
#include <QTreeWidget>
#include <gtest/gtest.h>

using session::Kind;

using testsupport::FileDialogAnswer;
using testsupport::FileDialogAnswering;

namespace {

// A report of pairs of lines: each file as recorded, then as the check found it.
std::string FileChkReport(int pairs) {
    // Each pair yields two lines, so 600 pairs make a report of 1200 lines. The two digests
    // differ, 32 times 'a' against 32 times 'b', so every pair describes a file whose content
    // changed.
    std::string text;
    for (int i = 0; i < pairs; ++i) {
        filecontents::FileChkLine recorded;
        recorded.path = "/data/file" + std::to_string(i) + ".txt";
        recorded.digest = std::string(32, 'a');
        filecontents::FileChkLine found = recorded;
        found.digest = std::string(32, 'b');
        found.current = true;
        text += filecontents::FormatFileChkLine(recorded) + "\r\n" +
                filecontents::FormatFileChkLine(found) + "\r\n";
    }
    return text;
}

struct SavedReportCommands : ::testing::Test {
    SavedReportCommands() {
        // Reports written through inst.store() are read back by the frame with this key; a test
        // that replaces it gets a damaged-file message instead of rows.
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
        // Messages accumulate in the prompter, so it starts empty and each test's expectations see
        // only what its own commands said.
        inst.prompter.clear();
    }

    session::KindReport current(Kind kind) const {
        return session::KindReport::Current(inst.installFolder, kind);
    }
    // Runs a command whose file dialog is answered with path (none: Cancel).
    FileDialogAnswer run(int command, std::optional<std::string> path) {
        FileDialogAnswer answer{std::move(path)};
        {
            // The inner block destroys answering before answer is returned, so it covers this one
            // command only. The caller then reads the dialog's title and filters from answer.
            const FileDialogAnswering answering(answer);
            frame.RunCommand(command);
        }
        return answer;
    }
    // Null when the active view is not a CFileview. rows() dereferences the result unchecked, so
    // tests assert it is not null first.
    CFileview* reportView() const { return dynamic_cast<CFileview*>(frame.activeView()); }
    int rows() const { return reportView()->listControl()->topLevelItemCount(); }
    bool offered(int command) {
        // The tests change the mode and the registered views directly, so the action's enabled
        // state is refreshed before it is read.
        frame.UpdateCommandStates();
        return frame.commandAction(command)->isEnabled();
    }
    static bool Exists(const std::string& path) { return platform::TryStat(path).has_value(); }

    // Declared before frame, which is given a pointer to its prompter: members are destroyed in
    // reverse order, so the prompter outlives the frame.
    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
};

TEST_F(SavedReportCommands, SaveAsksForANameAndNamesACopyThatFailed) {
    current(Kind::FileContents).write("file report\r\n", inst.store());
    current(Kind::DirectoryStructure).write("directory report\r\n", inst.store());
    const std::string chosen = inst.file("kept");

    FileDialogAnswer answer = run(shell::cmd::kSaveReport, chosen);
    EXPECT_EQ(answer.title, "Save Report.");
    EXPECT_EQ(answer.filters, QStringList{"Darirudizi Report (*)"});
    EXPECT_TRUE(Exists(chosen + "F"));
    EXPECT_TRUE(Exists(chosen + "D"));
    EXPECT_TRUE(inst.prompter.texts().empty());

    run(shell::cmd::kSaveReport, std::nullopt);
    EXPECT_TRUE(inst.prompter.texts().empty());

    const std::string other = inst.file("other");
    // A directory already holding the name of the D copy makes that one copy fail. The F copy is
    // still written, and the message names only the one that failed.
    testsupport::MakeDirs(other + "D");
    run(shell::cmd::kSaveReport, other);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{"Couldn't save " + other + "D\nReason: InvalidFile."});
    EXPECT_TRUE(Exists(other + "F"));
}

// The saved report is read, in memory, in place of the current one, and pages as a report of its
// own even while a complete-system chain was shown.
TEST_F(SavedReportCommands, ASavedFileContentsReportIsListedPageByPage) {
    ASSERT_TRUE(testsupport::StoreSettingText(session::Setting::RowsPerPage, "1000"));
    current(Kind::FileContents).write(FileChkReport(600), inst.store());
    const std::string kept = inst.file("kept");
    ASSERT_EQ(session::SaveCurrentReports(inst.installFolder, kept), "");
    // The current report is cut to one pair, two lines, so the 1000 rows expected below can only
    // come from the saved copy.
    current(Kind::FileContents).write(FileChkReport(1), inst.store());
    CFileview::Register(frame);
    frame.state().m_bReportChain = 1;
    frame.state().m_nChainPosition = 3;
    frame.state().m_nChainLength = 5;
    frame.state().m_completeSystemReport = 1;

    FileDialogAnswer answer = run(shell::cmd::kViewSavedReport, kept + "F");
    EXPECT_EQ(answer.title, "View Saved Report.");
    ASSERT_NE(reportView(), nullptr);
    EXPECT_EQ(frame.state().m_savedReportPath, kept + "F");
    EXPECT_EQ(frame.state().m_completeSystemReport, 0);
    EXPECT_EQ(frame.state().m_bReportChain, 0);
    // 1200 lines at 1000 rows a page give two pages: 1000 rows on the first and the remaining 200
    // on the second.
    EXPECT_EQ(rows(), 1000);
    EXPECT_EQ(reportView()->m_nPageCount, 2);
    EXPECT_FALSE(Exists(kept + "Fr")) << "no plain copy beside the saved report";
    EXPECT_TRUE(inst.prompter.texts().empty());

    frame.RunCommand(shell::cmd::kNextPage);
    EXPECT_EQ(reportView()->m_nPage, 2);
    EXPECT_EQ(rows(), 200);

    frame.RunCommand(shell::cmd::kCloseDatabase);
    EXPECT_TRUE(frame.state().m_savedReportPath.empty());
    EXPECT_TRUE(Exists(kept + "F")) << "closing deletes only the current reports";
}

TEST_F(SavedReportCommands, AReportThatIsNotTheModesKindOrNotItsPasswordsIsRefused) {
    CFileview::Register(frame);
    current(Kind::FileContents).write(FileChkReport(1), inst.store());
    const std::string kept = inst.file("kept");
    ASSERT_EQ(session::SaveCurrentReports(inst.installFolder, kept), "");
    // Only the letter in the name changes and the content stays a valid file contents report, so
    // the refusal rests on the name.
    ASSERT_EQ(::rename((kept + "F").c_str(), (kept + "D").c_str()), 0);

    // The wrong letter: the view and the frame stay as they were.
    run(shell::cmd::kViewSavedReport, kept + "D");
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{
                  kept + "D does not appear to be a Darirudizi File Contents Report"});
    EXPECT_EQ(frame.activeView(), frame.idleView());
    EXPECT_TRUE(frame.state().m_savedReportPath.empty());

    // Saved under another password: it decrypts to text that is no report, and the view names
    // it as a file that does not read as written, with what can be done.
    ASSERT_EQ(::rename((kept + "D").c_str(), (kept + "F").c_str()), 0);
    frame.state().m_fileKey = crypto::DeriveFileKey("another password");
    // Drops the wrong-letter message, which would otherwise come first in the list compared below.
    inst.prompter.clear();
    run(shell::cmd::kViewSavedReport, kept + "F");
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{ui::DamagedFileText(kept + "F") + "\n" +
                                       std::string(session::kDamagedReportOffer)});
    EXPECT_EQ(inst.prompter.texts().front(), session::DamagedReportText(kept + "F"));
    // Unlike the wrong letter, a report that cannot be decrypted still opens the view, but with no
    // rows.
    ASSERT_NE(reportView(), nullptr);
    EXPECT_EQ(rows(), 0);
}

// The report takes the place of the open database's list, and the database is closed with it:
// nothing of it stays shown once the report is closed.
TEST_F(SavedReportCommands, AnOpenDatabaseIsClosedWhenASavedReportTakesTheListsPlace) {
    CFileview::Register(frame);
    current(Kind::FileContents).write(FileChkReport(1), inst.store());
    const std::string kept = inst.file("kept");
    ASSERT_EQ(session::SaveCurrentReports(inst.installFolder, kept), "");
    const std::string database = inst.databasePath("stock.db");
    inst.makeDatabase(
        Kind::FileContents, database,
        testsupport::DatabaseContents().listing(testsupport::Installation::Entries(2)));
    // The path is set before the list is shown, and the assertions confirm the database really is
    // open, so the zero expected later is the command's doing.
    frame.state().m_databasePath = database;
    ASSERT_NE(filecontents::ShowFileContentsList(frame), nullptr);
    ASSERT_EQ(frame.state().m_fileDatabaseOpen, 1);

    run(shell::cmd::kViewSavedReport, kept + "F");
    ASSERT_NE(reportView(), nullptr);
    // One pair of lines in the saved report gives two rows.
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(frame.state().m_fileDatabaseOpen, 0);
    EXPECT_TRUE(frame.state().m_databasePath.empty());
    EXPECT_EQ(frame.state().m_contentsText, "Databases locked");
}

TEST_F(SavedReportCommands, ViewSavedReportIsOfferedOnlyWhereTheModesKindHasAReportView) {
    // Checked before Register, since the same command is expected to be enabled right after it.
    EXPECT_FALSE(offered(shell::cmd::kViewSavedReport)) << "no view registered";
    CFileview::Register(frame);
    EXPECT_TRUE(offered(shell::cmd::kViewSavedReport));
    // CFileview stays registered here, so it is the mode alone that disables the command.
    for (const Kind kind : {Kind::Registry, Kind::CompleteSystem}) {
        frame.state().m_mode = kind;
        EXPECT_FALSE(offered(shell::cmd::kViewSavedReport)) << session::KindRow(kind).name;
    }
}

} // namespace
