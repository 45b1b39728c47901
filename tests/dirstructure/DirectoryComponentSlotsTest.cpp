/*
 * Runs the directory-structure kind through the create and check entries it registers with a main
 * frame, on a machine the test makes up. Each test hands over a function giving the mount table,
 * so the drive is a folder of the test installation and the trash is empty. Creation writes its
 * list beside the system's own file, under the same path plus "D"; the check then compares the
 * drive with that list and leaves a report. The second test makes the mount table throw instead.
 */
#include "app/CMainFrame.h"
#include "crypto/DatabaseIndex.h"
#include "dirstructure/DirectoryKindEntries.h"
#include "frames/KindPlugIn.h"
#include "platform/FileError.h"
#include "session/KindReport.h"
#include "support/ComponentInDriver.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>

using session::Kind;
using testsupport::Installation;

namespace {

struct ComponentSlots : ::testing::Test {
    ComponentSlots() {
        frame.state().m_fileKey = inst.key;
        frame.state().m_indexIv = crypto::IndexIv();
        testsupport::WriteFile(drive + "/a.txt", "a");
        testsupport::WriteFile(sys, "");
        inst.appendIndexLine(Installation::Record(sys + "*1", "9"));
        // Clearing last leaves in the prompter just what a test itself causes to be said.
        inst.prompter.clear();
    }

    // The kind registered on a machine whose mount table mounts() gives, with an empty trash.
    const session::KindEntryPoints& registered(std::function<platform::MountTable()> mounts) {
        frames::RegisterKind(frame, dirstructure::PlugIn({.mounts = std::move(mounts),
                                                          .bin = [](const platform::MountTable&) {
                                                              return platform::RecycleBin();
                                                          }}));
        return frame.kindEntryPoints().of(Kind::DirectoryStructure);
    }

    // Must stay the first member: the frame takes the address of its prompter, and both paths are
    // built from it.
    Installation inst;
    CMainFrame frame{&inst.prompter};
    const std::string drive = inst.file("drive");
    const std::string sys = inst.databasePath("full");
    testsupport::RecordingProgress section;
    session::ComponentCancelState cancel;
};

// The kind's entries create and check the component on the machine the kind was registered with.
TEST_F(ComponentSlots, CreateAndCheckRunOnTheRegisteredMachine) {
    const std::string point = drive;
    const session::KindEntryPoints& entries = registered([point] {
        return platform::MountTable::Parse("1 0 8:1 / " + point + " rw - ext4 /dev/x rw\n");
    });
    ASSERT_TRUE(entries.componentCreate && entries.componentCheck);
    entries.componentCreate({sys, section, cancel});
    EXPECT_FALSE(cancel.creationCancelled);
    EXPECT_TRUE(inst.sealHolds(sys + "D"));
    EXPECT_EQ(inst.databaseText(sys + "D"), drive + "/a.txt\r\n");

    // Added after the list was stored, so the check has exactly one difference to find.
    testsupport::WriteFile(drive + "/new.txt", "n");
    // A second recorder keeps the creation's progress out of the count read below.
    testsupport::RecordingProgress checking;
    entries.componentCheck({sys, checking, cancel});
    EXPECT_FALSE(cancel.completeCheckCancelled);
    // The expected literal is split after \x7f because the A that follows is itself a hex digit
    // and would be read into the escape.
    EXPECT_EQ(session::KindReport::Current(inst.installFolder, Kind::DirectoryStructure)
                  .read(inst.store())
                  .text,
              drive + "/new.txt\x7f"
                      "A\x7f\r\n");
    EXPECT_EQ(checking.text(ui::progress_ids::kFilesAdded), "1");
    EXPECT_EQ(inst.prompter.texts(), std::vector<std::string>{});
}

// Without the drives the complete system can't be whole: it is said, the run stops, and its
// driver removes it.
TEST_F(ComponentSlots, AMountTableThatCannotBeReadEndsTheCreation) {
    const session::KindEntryPoints& entries = registered([]() -> platform::MountTable {
        throw platform::FileError::FromErrno(EACCES, "/proc/self/mountinfo");
    });
    const testsupport::DriverRun driver = testsupport::CreateThroughDriver(
        inst, sys, Kind::DirectoryStructure, entries.componentCreate, section);
    EXPECT_EQ(driver.result, frames::CreationResult::Cancelled);
    EXPECT_TRUE(driver.componentStopped);
    EXPECT_TRUE(section.finished());
    EXPECT_FALSE(std::filesystem::exists(sys));
    // The record appended by the fixture's constructor is gone too, not just the file.
    EXPECT_EQ(inst.indexText(), "");
    const std::vector<std::string> said = inst.prompter.texts();
    // Stops here unless exactly one message was said, so said[0] exists.
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("/proc/self/mountinfo"), std::string::npos) << said[0];
}

} // namespace
