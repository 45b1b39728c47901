// Every kind's report view, fed its current report damaged: each byte of it flipped in turn. The
// view names the report once, in the sentence for a report that does not read as written, lists
// nothing of it and leaves it as it is.
//
// A flipped byte spoils the whole block of sixteen it decrypts in. Each report here is its
// writer's own text, and every block of it holds some of the writer's fixed bytes (separators,
// codes, line ends) or lies in a field of fixed form (a digest), so no flip can decrypt to a
// report its writer could have written.

#include "app/CMainFrame.h"
#include "dirstructure/CDirview.h"
#include "dirstructure/DirectoryChange.h"
#include "filecontents/check/CFileview.h"
#include "filecontents/check/FileChkReport.h"
#include "permissions/CPermview.h"
#include "permissions/PermissionsComparison.h"
#include "platform/FileTime.h"
#include "registry/CRegview.h"
#include "registry/RegistryChange.h"
#include "services/CServview.h"
#include "services/ServiceChange.h"
#include "services/ServiceRecord.h"
#include "session/KindReport.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"

#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using session::Kind;

std::string FileChkReport() {
    const platform::FileTime time = platform::FileTimeFromUnix(1700000000, 0);
    return filecontents::FormatFileChkLine(
               {"/srv/a.txt", std::string(32, 'a'), 19, 0x20, time, time, false}) +
           "\r\n" +
           filecontents::FormatFileChkLine(
               {"/srv/a.txt", std::string(32, 'b'), 9, 0x20, time, time, true}) +
           "\r\n";
}

std::string DirChkReport() {
    using dirstructure::DirectoryChangeCode;
    return dirstructure::DirectoryReportLine({"/srv/new.txt", DirectoryChangeCode::FileAdded}) +
           dirstructure::DirectoryReportLine({"/srv/old", DirectoryChangeCode::FolderRemoved}) +
           dirstructure::DirectoryReportLine({"/srv/a:user.x", DirectoryChangeCode::StreamAdded});
}

std::string PermsChkReport() {
    return permissions::PermissionsChangeRecord(
        {"/srv/a", "/srv/a", "ann,Owner,131519\x7F", "ann,Owner,131209\x7F"});
}

// Paths short after their roots, so that every block holds a root's name or a separator.
std::string RegChkReport() {
    using registry::RegistryChangeCode;
    const auto typeAndData = [](std::string type, std::string_view data) {
        return type + '\x7F' + std::string(data);
    };
    return registry::RegistryReportLine({RegistryChangeCode::Changed, "HKEY_USERS\\.DEFAULT\\Mode",
                                         typeAndData("REG_SZ", "a"), typeAndData("REG_SZ", "b")}) +
           registry::RegistryReportLine({RegistryChangeCode::Removed,
                                         "HKEY_CURRENT_USER\\Software\\Id",
                                         typeAndData("REG_DWORD", "00001388"), ""}) +
           registry::RegistryReportLine({RegistryChangeCode::Added, "HKEY_LOCAL_MACHINE\\Software",
                                         "", typeAndData("REG_SZ", " ")});
}

std::string ServsChkReport() {
    services::ServiceRecord stored;
    stored.name = "a.service";
    stored.displayName = "Alpha";
    stored.type = "OWN PROCESS  ";
    stored.state = "RUNNING";
    services::ServiceRecord live = stored;
    live.state = "STOPPED";
    return services::ServiceReportLines(
        {services::ServiceChangeCode::Changed, "a.service", stored.text(), live.text()});
}

template <class View> std::unique_ptr<ReportView> Make(CMainFrame& frame) {
    return std::make_unique<View>(frame);
}

TEST(DamagedReports, EachKindsViewNamesItsReportOnceAndListsNothing) {
    testsupport::Installation inst;
    CMainFrame frame{&inst.prompter};
    frame.state().m_fileKey = inst.key;
    frame.state().m_indexIv = crypto::IndexIv();
    const struct {
        Kind kind;
        std::string text; // as its writer writes it
        std::function<std::unique_ptr<ReportView>(CMainFrame&)> view;
    } views[] = {
        {Kind::FileContents, FileChkReport(), Make<CFileview>},
        {Kind::DirectoryStructure, DirChkReport(), Make<CDirview>},
        {Kind::Permissions, PermsChkReport(), Make<CPermview>},
        {Kind::Registry, RegChkReport(), Make<CRegview>},
        {Kind::Services, ServsChkReport(), Make<CServview>},
    };
    for (const auto& shown : views) {
        const session::KindReport report =
            session::KindReport::Current(inst.installFolder, shown.kind);
        SCOPED_TRACE(report.path());
        frame.state().m_mode = shown.kind;
        const auto fill = [&] {
            inst.prompter.clear();
            const std::unique_ptr<ReportView> view = shown.view(frame);
            view->OnInitialUpdate();
            return view->listControl()->topLevelItemCount();
        };
        report.write(shown.text, inst.store());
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

} // namespace
