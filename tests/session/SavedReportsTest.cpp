/*
 * Saves an installation's current reports as copies under a chosen name plus one letter for the
 * kind, and decides whether a saved name may be viewed in a given mode. The fixture writes
 * encrypted reports through KindReport with the installation's store, calls the save with a path
 * the user could have chosen, and then inspects the folder. Failures come back as text, so the
 * cases compare whole messages as well as the files left behind. The disk-full and no-write cases
 * need root, one to mount a file system and one to give up its rights.
 */
#include "session/SavedReports.h"

#include "platform/FileFacts.h"
#include "session/KindReport.h"
#include "support/ChildProcess.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/TmpfsMount.h"

#include <cstdio>
#include <filesystem>
#include <grp.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using session::Kind;

namespace {

struct SavedReportsFixture : ::testing::Test {
    session::KindReport current(Kind kind) const {
        return session::KindReport::Current(inst.installFolder, kind);
    }
    // Written with the installation's own store, the same one that later reads both the original
    // and the copy, so their decrypted texts can be compared.
    void writeReport(Kind kind, const std::string& text) {
        current(kind).write(text, inst.store());
    }
    // Returns an empty string when the copies succeed; otherwise one "Couldn't save" block with
    // its reason for each failed copy, with a blank line between blocks.
    std::string save(const std::string& chosenPath) const {
        return session::SaveCurrentReports(inst.installFolder, chosenPath);
    }
    static bool Exists(const std::string& path) { return platform::TryStat(path).has_value(); }
    // Lists just the folder's direct entries. The result is a set because directory order is
    // unspecified, and comparing the full set makes a leftover temporary file show up as an extra
    // name.
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    testsupport::Installation inst;
};

TEST_F(SavedReportsFixture, SaveCopiesEachCurrentReportThatExistsUnderItsLetter) {
    writeReport(Kind::Registry, "registry lines\r\n");
    writeReport(Kind::FileContents, "file lines\r\n");
    struct Case {
        const char* chosen;
        std::vector<std::string> written; // the chosen name's lettered files
    };
    // A name that already ends in a kind's letter still gets the letter of each report.
    const Case cases[] = {{"week", {"weekR", "weekF"}}, {"monthF", {"monthFR", "monthFF"}}};
    // Both names are saved from the same two reports. The letter is appended and never swapped in,
    // so "monthF" gives "monthFR" and "monthFF".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::string chosen = inst.file(c.chosen);
        EXPECT_EQ(save(chosen), "");
        EXPECT_FALSE(Exists(chosen)) << "only lettered files are written";
        for (const char* letter : {"D", "P", "S"})
            EXPECT_FALSE(Exists(chosen + letter)) << letter << " has no current report";
        for (const std::string& name : c.written) {
            const std::string copy = inst.file(name);
            // The last character leads back to the kind: "weekR" ends in R, which is Registry. The
            // lookup's result is dereferenced unchecked, so names in the table have to end in a
            // known letter.
            const char letter = name.back();
            const Kind kind = *session::KindOfSavedReportLetter(letter);
            EXPECT_EQ(testsupport::ReadFile(copy), testsupport::ReadFile(current(kind).path()))
                << "a byte copy of the encrypted report";
            // Equal bytes alone don't show that the copy is usable; reading it back from its new
            // path through KindReport does.
            EXPECT_EQ(session::KindReport(kind, copy).read(inst.store()).text,
                      current(kind).read(inst.store()).text);
        }
    }
}

// The lettered names are replaced without asking; a symlink there is replaced, and what it
// pointed at stays as it was.
// The order in which Save copies, and that only the kinds with a report of their own take part.
TEST(SaveReportOrder, FollowsTheRowsOrderOfTheKindsWithASavedReport) {
    // The order is visible to the user: when several copies fail, their blocks follow it, which is
    // why the messages expected further down name R before F.
    EXPECT_EQ(session::SaveReportOrder(),
              (std::vector<Kind>{Kind::Registry, Kind::DirectoryStructure, Kind::FileContents,
                                 Kind::Permissions, Kind::Services}));
}

// An ordinary older save stands at R and a symlink at F, so one save meets both things that can
// occupy a lettered name.
TEST_F(SavedReportsFixture, SaveReplacesWhatStandsAtTheLetteredNamesNeverWritingThroughALink) {
    writeReport(Kind::Registry, "new registry report\r\n");
    writeReport(Kind::FileContents, "new file report\r\n");
    const std::string chosen = inst.file("kept");
    testsupport::WriteFile(chosen + "R", "an older save");
    const std::string victim = inst.file("victim");
    testsupport::WriteFile(victim, "not ours to change");
    ASSERT_EQ(::symlink(victim.c_str(), (chosen + "F").c_str()), 0);

    EXPECT_EQ(save(chosen), "");
    EXPECT_EQ(testsupport::ReadFile(chosen + "R"),
              testsupport::ReadFile(current(Kind::Registry).path()));
    // Two checks are needed here: the name must now hold a regular file, and the victim must keep
    // its text. A copy written through the link would fail the second.
    const std::optional<platform::FileFacts> copy = platform::TryStat(chosen + "F");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isRegular()) << "the link is replaced by the copy";
    EXPECT_EQ(testsupport::ReadFile(victim), "not ours to change");
}

// A copy that fails is named with its reason; the others are still made, and no temporary stays.
TEST_F(SavedReportsFixture, SaveNamesEachFailedCopyAndStillMakesTheOthers) {
    writeReport(Kind::Registry, "registry report\r\n");
    writeReport(Kind::Permissions, "permissions report\r\n");
    // The "out" folder comes into being with the blocking folder below, so it holds nothing but
    // that folder until the save runs.
    const std::string chosen = inst.file("out/kept");
    testsupport::MakeDirs(chosen + "R"); // a folder where the registry copy would go

    EXPECT_EQ(save(chosen), "Couldn't save " + chosen + "R\nReason: InvalidFile.");
    // Here keptR is still the blocking folder and keptP the copy that succeeded; a temporary would
    // be a third name.
    EXPECT_EQ(Names(inst.file("out")), (std::set<std::string>{"keptP", "keptR"}));
}

TEST_F(SavedReportsFixture, SaveOntoAFullDiskOrAFolderThatCannotBeWrittenKeepsEveryName) {
    const std::string small = inst.file("small");
    // Mounted before anything is written under it, so the older save and the copies share the 16
    // KiB, while the current reports stay on the installation's own disk.
    testsupport::TmpfsMount disk(small, "size=16k");
    if (!disk.mounted())
        GTEST_SKIP() << "a tmpfs mount needs root";
    writeReport(Kind::Registry, "a short registry report\r\n");
    // 64 * 1024 is 65,536 characters plus the line end, about four times the 16,384 bytes the
    // mount holds.
    writeReport(Kind::FileContents, std::string(64 * 1024, 'x') + "\r\n");
    const std::string chosen = small + "/kept";
    testsupport::WriteFile(chosen + "F", "the last save");

    // The registry copy fits; the file-contents copy does not, and the older save stays whole.
    EXPECT_EQ(save(chosen), "Couldn't save " + chosen + "F\nReason: DiskFull.");
    EXPECT_TRUE(Exists(chosen + "R"));
    EXPECT_EQ(testsupport::ReadFile(chosen + "F"), "the last save");
    EXPECT_EQ(Names(small), (std::set<std::string>{"keptF", "keptR"})) << "no temporary stays";

    // The same folder read-only: neither copy can be made, and one message names both.
    ASSERT_EQ(::mount(nullptr, small.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    // A new name is used, so neither copy has an older save to replace, and the failures come from
    // the read-only mount alone.
    EXPECT_EQ(save(small + "/again"), "Couldn't save " + small + "/againR\nReason: AccessDenied." +
                                          "\n\nCouldn't save " + small +
                                          "/againF\nReason: AccessDenied.");
}

// Mode bits deny root nothing, so the save runs in a child that has given up root: it may read the
// current reports but not write into the chosen folder. Every copy is named, and the older save
// there stays as it was.
TEST_F(SavedReportsFixture, SaveIntoAFolderTheUserMayNotWriteNamesEveryCopy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving up write access to a folder of one's own needs root";
    writeReport(Kind::Registry, "registry report\r\n");
    writeReport(Kind::FileContents, "file report\r\n");
    // The child's new user owns none of these files, so the folders need search permission for
    // others and the reports read permission. Without them the save would fail on reading, not on
    // writing.
    for (const std::string& folder : {inst.root, inst.installFolder})
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    for (const Kind kind : {Kind::Registry, Kind::FileContents})
        ASSERT_EQ(::chmod(current(kind).path().c_str(), 0644), 0);
    const std::string locked = inst.file("locked");
    testsupport::MakeDirs(locked);
    // With 0755 others may enter and list the folder but not create names in it.
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    const std::string chosen = locked + "/kept";
    testsupport::WriteFile(chosen + "F", "the last save");

    const std::string expected = "Couldn't save " + chosen + "R\nReason: AccessDenied.\n\n" +
                                 "Couldn't save " + chosen + "F\nReason: AccessDenied.";
    // The child reports through its exit code, since an expectation failing there wouldn't be
    // recorded in the parent: 0 for the expected message, 1 for another one, 90 when root could
    // not be given up.
    const int exit = testsupport::RunInChild([&] {
        // Groups go first, because once the user id has changed the process may no longer change
        // them. Setting the real, effective and saved ids together leaves no root id to return to.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            return 90;
        const std::string told = save(chosen);
        if (told == expected)
            return 0;
        std::fprintf(stderr, "told: %s\n", told.c_str());
        return 1;
    });
    EXPECT_EQ(exit, 0);
    EXPECT_EQ(testsupport::ReadFile(chosen + "F"), "the last save");
    EXPECT_EQ(Names(locked), (std::set<std::string>{"keptF"}));
}

TEST_F(SavedReportsFixture, ViewRefusesANameWhoseLetterIsNotTheModesOrThatIsNoRegularFile) {
    const std::string folder = inst.file("saved");
    testsupport::MakeDirs(folder + "/folderF");
    // Opening a FIFO for reading blocks until a writer appears, so a check that simply opened the
    // name would hang here.
    ASSERT_EQ(::mkfifo((folder + "/pipeF").c_str(), 0600), 0);
    // The content is no valid report, yet reportF is accepted in its own mode: the name and the
    // kind of file decide, not what is inside.
    testsupport::WriteFile(folder + "/reportF", "x");
    testsupport::WriteFile(folder + "/reportR", "x");
    ASSERT_EQ(::symlink((folder + "/reportF").c_str(), (folder + "/linkF").c_str()), 0);
    const std::string notA = " does not appear to be a Darirudizi ";
    struct Case {
        Kind mode;
        std::string name;
        std::optional<std::string> refusal; // after the path
    };
    // The letter is judged before the file: "reportr" doesn't exist, yet it is refused for its
    // letter and not as FileNotFound. The link points to the accepted reportF and is still
    // refused.
    const Case cases[] = {
        {Kind::FileContents, "reportF", std::nullopt},
        {Kind::FileContents, "reportR", notA + "File Contents Report"},
        {Kind::Registry, "reportR", std::nullopt},
        {Kind::Registry, "reportr", notA + "Registry Report"}, // the letter is case-sensitive
        {Kind::DirectoryStructure, "reportF", notA + "Directory Structure Report"},
        {Kind::Permissions, "reportF", notA + "Permissions Report"},
        {Kind::Services, "reportF", notA + "Services Report"},
        {Kind::FileContents, "folderF", "\nReason: InvalidFile."},
        {Kind::FileContents, "pipeF", "\nReason: InvalidFile."},
        {Kind::FileContents, "linkF", "\nReason: InvalidFile."},
        {Kind::FileContents, "goneF", "\nReason: FileNotFound."},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        SCOPED_TRACE(path);
        std::optional<std::string> expected;
        // A refusal that starts with a line break is a read failure and gets "Couldn't read "
        // before the path; a wrong letter gives a sentence that begins with the path itself.
        if (c.refusal)
            expected = c.refusal->front() == '\n' ? "Couldn't read " + path + *c.refusal
                                                  : path + *c.refusal;
        EXPECT_EQ(session::SavedReportRefusal(c.mode, path), expected);
    }
}

} // namespace
