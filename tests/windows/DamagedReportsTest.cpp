// Every kind's report view, fed its current report damaged: each byte of it flipped in turn. The
// view names the report once, in the sentence for a report that does not read as written, lists
// nothing of it and leaves it as it is.
//
// A flipped byte spoils the whole block of sixteen it decrypts in. Each report here is its
// writer's own text, and every block of it holds some of the writer's fixed bytes (separators,
// codes, line ends) or lies in a field of fixed form (a digest), so no flip can decrypt to a
// report its writer could have written.
//
// The same five views show a name whose bytes are no UTF-8 as the escapes its report holds.

#include "app/CMainFrame.h"
#include "crypto/EarlierBuildMark.h"
#include "crypto/EncryptedFile.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryChange.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/FileChkReport.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsComparison.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "registry/CRegview.h"
#include "registry/RegistryChange.h"
#include "services/CServview.h"
#include "services/ServiceChange.h"
#include "services/ServiceRecord.h"
#include "session/KindReport.h"
#include "session/SavedReports.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using session::Kind;

// Each kind's report, with name in one of its paths.
std::string FileChkReport(const std::string& name) {
    const platform::FileTime time = platform::FileTimeFromUnix(1700000000, 0);
    return filecontents::FormatFileChkLine(
               {"/srv/" + name, std::string(32, 'a'), 19, 0x20, time, time, false}) +
           "\r\n" +
           filecontents::FormatFileChkLine(
               {"/srv/" + name, std::string(32, 'b'), 9, 0x20, time, time, true}) +
           "\r\n";
}

std::string DirChkReport(const std::string& name) {
    using dirstructure::DirectoryChangeCode;
    return dirstructure::DirectoryReportLine({"/srv/" + name, DirectoryChangeCode::FileAdded}) +
           dirstructure::DirectoryReportLine({"/srv/old", DirectoryChangeCode::FolderRemoved}) +
           dirstructure::DirectoryReportLine({"/srv/a:user.x", DirectoryChangeCode::StreamAdded});
}

std::string PermsChkReport(const std::string& name) {
    const std::string path = "/srv/" + name;
    return permissions::PermissionsChangeRecord(
        {path, platform::EscapeRecordText(path), "ann,Owner,131519\x7F", "ann,Owner,131209\x7F"});
}

// Paths short after their roots, so that every block holds a root's name or a separator.
std::string RegChkReport(const std::string& name) {
    using registry::RegistryChangeCode;
    const auto typeAndData = [](std::string type, std::string_view data) {
        return type + '\x7F' + std::string(data);
    };
    return registry::RegistryReportLine({RegistryChangeCode::Changed,
                                         "HKEY_USERS\\.DEFAULT\\" + name,
                                         typeAndData("REG_SZ", "a"), typeAndData("REG_SZ", "b")}) +
           registry::RegistryReportLine({RegistryChangeCode::Removed,
                                         "HKEY_CURRENT_USER\\Software\\Id",
                                         typeAndData("REG_DWORD", "00001388"), ""}) +
           registry::RegistryReportLine({RegistryChangeCode::Added, "HKEY_LOCAL_MACHINE\\Software",
                                         "", typeAndData("REG_SZ", " ")});
}

std::string ServsChkReport(const std::string& name) {
    services::ServiceRecord stored;
    stored.name = name;
    stored.displayName = "Alpha";
    stored.type = "OWN PROCESS  ";
    stored.state = "RUNNING";
    services::ServiceRecord live = stored;
    live.state = "STOPPED";
    return services::ServiceReportLines(
        {services::ServiceChangeCode::Changed, name, stored.text(), live.text()});
}

template <class View> std::unique_ptr<ReportView> Make(CMainFrame& frame) {
    return std::make_unique<View>(frame);
}

struct KindView {
    Kind kind;
    std::string name; // in the report below, as its writer writes it
    std::string (*report)(const std::string& name);
    std::function<std::unique_ptr<ReportView>(CMainFrame&)> view;
};
const KindView kViews[] = {
    {Kind::FileContents, "a.txt", FileChkReport, Make<CFileview>},
    {Kind::DirectoryStructure, "new.txt", DirChkReport, Make<CDirview>},
    {Kind::Permissions, "a", PermsChkReport, Make<CPermview>},
    {Kind::Registry, "Mode", RegChkReport, Make<CRegview>},
    {Kind::Services, "a.service", ServsChkReport, Make<CServview>},
};

// Every text of every row of the view.
QString AllTexts(const ReportView& view) {
    QString texts;
    const QTreeWidget& list = *view.listControl();
    std::function<void(const QTreeWidgetItem&)> add = [&](const QTreeWidgetItem& row) {
        for (int column = 0; column < list.columnCount(); ++column)
            texts += row.text(column) + "\n";
        for (int child = 0; child < row.childCount(); ++child)
            add(*row.child(child));
    };
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        add(*list.topLevelItem(row));
    return texts;
}

// An installation whose frame shows each kind's current report in turn.
class DamagedReports : public ::testing::Test {
protected:
    DamagedReports() {
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
    }
    // The current report of the view's kind, that kind's mode made current.
    session::KindReport currentReport(const KindView& shown) {
        frame.state().m_mode = shown.kind;
        return session::KindReport::Current(inst.installFolder, shown.kind);
    }

    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
};
class ReportViewNames : public DamagedReports {};

TEST_F(DamagedReports, EachKindsViewNamesItsReportOnceAndListsNothing) {
    for (const KindView& shown : kViews) {
        const session::KindReport report = currentReport(shown);
        SCOPED_TRACE(report.path());
        const auto fill = [&] {
            inst.prompter.clear();
            const std::unique_ptr<ReportView> view = shown.view(frame);
            view->OnInitialUpdate();
            return view->listControl()->topLevelItemCount();
        };
        report.write(shown.report(shown.name), inst.store());
        ASSERT_GT(fill(), 0);
        ASSERT_TRUE(inst.prompter.texts().empty()) << inst.prompter.texts().front();

        const std::string stored = testsupport::ReadFile(report.path());
        for (size_t offset = 0; offset < stored.size(); ++offset) {
            SCOPED_TRACE("byte " + std::to_string(offset) + " flipped");
            std::string flipped = stored;
            flipped[offset] ^= 0x01;
            testsupport::WriteFile(report.path(), flipped);
            EXPECT_EQ(fill(), 0);
            EXPECT_EQ(inst.prompter.texts(),
                      std::vector<std::string>{session::DamagedReportText(report.path())});
            EXPECT_EQ(testsupport::ReadFile(report.path()), flipped);
        }
    }
}

// Cut where a line ends, every line of a file-contents report reads, yet the last change lacks the
// values the check found: the report is named as damaged, not shown with a change fewer.
TEST_F(DamagedReports, AFileContentsReportCutInsideAPairIsNamedAsDamaged) {
    const KindView& shown = kViews[0];
    const session::KindReport report = currentReport(shown);
    const std::string whole =
        FileChkReport("a.txt") + FileChkReport("b.txt") + FileChkReport("c.txt");
    const std::string cut = whole.substr(0, whole.rfind("\r\n", whole.size() - 3) + 2);
    report.write(cut, inst.store());
    const std::unique_ptr<ReportView> view = shown.view(frame);
    view->OnInitialUpdate();
    EXPECT_EQ(view->listControl()->topLevelItemCount(), 0);
    EXPECT_EQ(inst.prompter.texts(),
              std::vector<std::string>{session::DamagedReportText(report.path())});
}

// A byte of a name that starts no UTF-8 sequence shows in every kind's view as the escape its
// report holds: two names that differ only there look different, never both as U+FFFD.
TEST_F(ReportViewNames, EachKindsViewShowsAByteThatIsNoUtf8AsItsEscape) {
    for (const KindView& shown : kViews) {
        const session::KindReport report = currentReport(shown);
        SCOPED_TRACE(report.path());
        report.write(shown.report(shown.name + "\xFE") + shown.report(shown.name + "\xFF"),
                     inst.store());
        const std::unique_ptr<ReportView> view = shown.view(frame);
        view->OnInitialUpdate();
        ASSERT_TRUE(inst.prompter.texts().empty()) << inst.prompter.texts().front();
        const QString texts = AllTexts(*view);
        EXPECT_TRUE(texts.contains(QString::fromStdString(shown.name + "%FE")))
            << texts.toStdString();
        EXPECT_TRUE(texts.contains(QString::fromStdString(shown.name + "%FF")))
            << texts.toStdString();
        EXPECT_FALSE(texts.contains(QChar::ReplacementCharacter));
    }
}

// Saved reports of an earlier build, which wrote a name's bytes that are no UTF-8 raw, open in
// every kind's view, their names as this build escapes them: one saved under a name the first
// start never saw, and the copy this build's Save makes of an earlier build's current report.
TEST_F(ReportViewNames, EachKindsSavedReportOfAnEarlierBuildOpens) {
    testsupport::MakeDirs(inst.file("saved"));
    for (const KindView& shown : kViews) {
        const session::KindReport current = currentReport(shown);
        const char letter = *session::KindRow(shown.kind).savedReportLetter;
        // The earlier build's writer: the names' bytes raw, stored as they stand.
        std::string earlier = shown.report(shown.name + "\xE9");
        for (size_t at = earlier.find("%E9"); at != std::string::npos; at = earlier.find("%E9"))
            earlier.replace(at, 3, "\xE9");
        const std::string elsewhere = inst.file("saved/Kept before the upgrade") + letter;
        crypto::EncryptFromMemory(elsewhere, earlier, inst.key, crypto::IndexIv());
        crypto::EncryptFromMemory(current.path(), earlier, inst.key, crypto::IndexIv());
        crypto::LeaveEarlierBuildMark(inst.installFolder, {current.path()});
        const std::string chosen = inst.file("saved/After the upgrade");
        ASSERT_EQ(session::SaveCurrentReports(inst.installFolder, chosen), "");
        for (const std::string& saved : {elsewhere, chosen + letter}) {
            SCOPED_TRACE(saved);
            inst.prompter.clear();
            frame.state().m_savedReportPath = saved;
            const std::unique_ptr<ReportView> view = shown.view(frame);
            view->OnInitialUpdate();
            EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
            const QString texts = AllTexts(*view);
            EXPECT_TRUE(texts.contains(QString::fromStdString(shown.name + "%E9")))
                << texts.toStdString();
        }
        frame.state().m_savedReportPath.clear();
        std::filesystem::remove(crypto::EarlierBuildMarkPath(inst.installFolder));
    }
}

} // namespace
