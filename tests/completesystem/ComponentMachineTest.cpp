#include "app/CMainFrame.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "filecontents/check/FileContentsKindEntries.h"
#include "frames/KindPlugIn.h"
#include "permissions/PermissionsKindEntries.h"
#include "platform/FileError.h"
#include "session/KindReport.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using session::Kind;
using testsupport::Installation;

namespace {

platform::MountTable UnreadableMountTable() {
    throw platform::FileError::FromErrno(EACCES, "/proc/self/mountinfo");
}

// Each kind that reads the drives, registered on a machine whose mount table can't be read.
struct Case {
    Kind kind;
    std::function<frames::KindPlugIn()> plugIn;
};

const Case kCases[] = {
    {Kind::FileContents, [] { return filecontents::PlugIn(UnreadableMountTable); }},
    {Kind::DirectoryStructure,
     [] {
         return dirstructure::PlugIn(
             {.mounts = UnreadableMountTable,
              .bin = [](const platform::MountTable&) { return platform::RecycleBin(); }});
     }},
    {Kind::Permissions, [] { return permissions::PlugIn({.mounts = UnreadableMountTable}); }},
};

// A mount table that can't be read in a component check is told, and the component is skipped
// before its database is touched; the run goes on with the next component.
TEST(ComponentMachine, AnUnreadableMountTableIsToldAndTheComponentSkipped) {
    for (const Case& given : kCases) {
        SCOPED_TRACE(session::KindRow(given.kind).name);
        Installation inst;
        CMainFrame frame{&inst.prompter};
        const std::string sys = inst.databasePath("full");
        frames::RegisterKind(frame, given.plugIn());
        const session::KindEntryPoints::ComponentStep& check =
            frame.kindEntryPoints().of(given.kind).componentCheck;
        ASSERT_TRUE(check);
        inst.prompter.clear();

        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        check({sys, section, cancel});

        const std::vector<std::string> said = inst.prompter.texts();
        EXPECT_EQ(said.size(), 1u);
        if (!said.empty()) {
            EXPECT_NE(said[0].find("/proc/self/mountinfo"), std::string::npos) << said[0];
        }
        EXPECT_FALSE(cancel.completeCheckCancelled);
        EXPECT_TRUE(section.textHistory().empty());
        EXPECT_FALSE(std::filesystem::exists(
            session::KindReport::Current(inst.installFolder, given.kind).path()));
    }
}

} // namespace
