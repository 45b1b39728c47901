#include "permissions/PermissionsCreation.h"

#include "database/CreateDatabase.h"
#include "database/DeleteDatabase.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsRecord.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "support/AclFixture.h"
#include "support/CheckRuns.h"
#include "support/FailingStore.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/RecordingProgress.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using permissions::CreationResult;
using Lines = std::vector<std::string>;

namespace ids = ui::progress_ids;

bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

// The paths of a database's lines, in order.
Lines PathsOf(const std::string& text) {
    Lines paths;
    for (const std::string_view line : platform::SplitLines(text))
        paths.push_back(
            platform::UnescapeRecordText(permissions::SplitPermissionsRecord(line).path));
    return paths;
}

// An installation with the databases "perms" and "perms2" as the create command leaves them, and
// a drive of fixture files.
struct CreationFixture : testsupport::Installation {
    const std::string drive = file("drive");
    const std::string made = databasePath("perms");
    const std::string other = databasePath("perms2");
    platform::MountTable mounts = testsupport::FixtureMounts({drive});
    session::StoreContext context = store();
    testsupport::RecordingProgress window;

    CreationFixture() {
        setConfig(session::Setting::BackupEachDatabase, "1");
        testsupport::WriteFile(drive + "/a.txt", "a");
        for (const char* name : {"perms", "perms2"}) {
            const database::NewDatabaseOutcome outcome =
                database::CreateDatabasePass({databaseFolder, name, session::Kind::Permissions},
                                             openDatabase(), context, settings);
            EXPECT_TRUE(outcome.created) << name;
        }
    }

    CreationResult run() {
        return permissions::CreatePermissionsDatabase(made, {context, settings, mounts}, window);
    }

    // Whether anything of "perms" is left: its files, its copy or its record.
    bool madeLeft() {
        const std::optional<std::string> copy =
            store::BackupCopyName(made, store::ReadBackupCopySettings(settings));
        return Exists(made) || (copy && Exists(*copy)) ||
               !database::FindDatabaseParts(indexText(), made).records.empty();
    }
};

// Each drive's root first, then the walker's order: a folder's files, then its folders, each
// before what is in it, dot names and deep chains alike; a folder where another drive is mounted
// gets its line in that drive's walk only.
TEST(PermissionsCreation, EveryFolderAndFileGetsALineInWalkOrder) {
    CreationFixture f;
    const std::string d = f.drive;
    f.mounts = testsupport::FixtureMounts({d, d + "/m"});
    std::string chain = d + "/chain";
    Lines chainLines = {chain};
    for (int level = 1; level <= 12; ++level) {
        chain += "/l" + std::to_string(level);
        chainLines.push_back(chain);
    }
    testsupport::WriteFile(chain + "/deep.txt", "");
    testsupport::WriteFile(d + "/.profile", "");
    testsupport::WriteFile(d + "/z.txt", "");
    testsupport::WriteFile(d + "/.cache/k", "");
    testsupport::WriteFile(d + "/sib/s.txt", "");
    testsupport::WriteFile(d + "/m/inside.txt", "");
    ASSERT_EQ(::chmod((d + "/a.txt").c_str(), 0604), 0);

    ASSERT_EQ(f.run(), CreationResult::Created);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_TRUE(f.sealHolds(f.made));

    Lines expected = {
        d, d + "/.profile", d + "/a.txt", d + "/z.txt", d + "/.cache", d + "/.cache/k"};
    expected.insert(expected.end(), chainLines.begin(), chainLines.end());
    for (const std::string& path :
         {chain + "/deep.txt", d + "/sib", d + "/sib/s.txt", d + "/m", d + "/m/inside.txt"})
        expected.push_back(path);
    const std::string text = f.databaseText(f.made);
    EXPECT_EQ(PathsOf(text), expected);
    // Each line as the checks build it again.
    permissions::PermissionsRecordReader reader;
    std::string rebuilt;
    for (const std::string& path : expected)
        rebuilt += permissions::PermissionsRecordLine(
            path, *permissions::CurrentPermissionsRecord(reader, path));
    EXPECT_EQ(text, rebuilt);

    const std::optional<std::string> copy =
        store::BackupCopyName(f.made, store::ReadBackupCopySettings(f.settings));
    ASSERT_TRUE(copy);
    EXPECT_EQ(testsupport::ReadFile(*copy), testsupport::ReadFile(f.made));
    for (const int field : {ids::kScanDrive, ids::kScanFile, ids::kScanTotal})
        EXPECT_EQ(f.window.text(field), "Complete.") << field;
    EXPECT_EQ(f.window.textHistory().at(ids::kScanStatus), (Lines{"Completing...", ""}));
    EXPECT_EQ(f.window.statusIcon(), ui::Progress::StatusIcon::Complete);
    EXPECT_EQ(f.window.waits(), 1);
    EXPECT_TRUE(f.window.finished());
}

// The database's own file and its copy exist before the walk and get their lines, with the
// entries the commit keeps, as the other database's do: a check right after reports nothing.
TEST(PermissionsCreation, TheRunsOwnFilesAreListedAsACheckFindsThem) {
    CreationFixture f;
    f.mounts = testsupport::FixtureMounts({f.root});
    ASSERT_EQ(f.run(), CreationResult::Created);
    const Lines paths = PathsOf(f.databaseText(f.made));
    const auto has = [&paths](const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    EXPECT_TRUE(has(f.made));
    EXPECT_TRUE(has(f.made + "~"));
    EXPECT_TRUE(has(f.other));
    EXPECT_TRUE(has(f.drive + "/a.txt"));

    testsupport::ScriptedCheckWindows windows(f.made);
    permissions::PermissionsComparison comparison(f.mounts);
    frames::KindComparisonRun<permissions::PermissionsChange> check(
        comparison, permissions::PermissionsReportFormat());
    testsupport::RunStandaloneCheckOf(session::Kind::Permissions, f.context, f.settings, windows,
                                      check, permissions::kCheckWindowCompletion);
    EXPECT_EQ(f.prompter.texts(), Lines{});
    EXPECT_EQ(comparison.counts().changed, 0);
    EXPECT_EQ(comparison.counts().examined, static_cast<int64_t>(paths.size()));
}

// The lines of a drive with lists of every shape, byte for byte as the creation has always written
// them: a named user's entry and its mask, a folder's default list, setuid and sticky bits, a
// symlink and a fifo, files at the top and in a folder.
TEST(PermissionsCreation, TheLinesOfListsAreWrittenAsEver) {
    CreationFixture f;
    const std::string d = f.drive;
    testsupport::MakeDirs(d + "/shared");
    for (const char* name : {"acl.txt", "shared/in.txt", "shared/su", "shared/acl2"})
        testsupport::WriteFile(d + "/" + name, "");
    testsupport::MakeFifo(d + "/fifo");
    testsupport::MakeSymlink("a.txt", d + "/link");
    const struct {
        const char* name;
        mode_t mode;
    } modes[] = {{"", 0755},           {"a.txt", 0644},      {"acl.txt", 0640},
                 {"fifo", 0600},       {"shared", 01775},    {"shared/in.txt", 0664},
                 {"shared/su", 04755}, {"shared/acl2", 0660}};
    for (const auto& [name, mode] : modes) {
        const std::string path = *name ? d + "/" + name : d;
        ASSERT_EQ(::lchown(path.c_str(), 0, 0), 0) << name;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << name;
    }
    ASSERT_EQ(::lchown((d + "/link").c_str(), 0, 0), 0);
    ASSERT_TRUE(testsupport::SetAclText(d + "/acl.txt", ACL_TYPE_ACCESS,
                                        "u::rw-,u:65534:r--,g::r--,m::r--,o::---"));
    ASSERT_TRUE(testsupport::SetAclText(d + "/shared", ACL_TYPE_DEFAULT,
                                        "u::rwx,u:65534:r-x,g::r-x,m::r-x,o::r-x"));
    ASSERT_TRUE(testsupport::SetAclText(d + "/shared/acl2", ACL_TYPE_ACCESS,
                                        "u::rw-,g::rw-,g:65534:rw-,m::r--,o::---"));

    ASSERT_EQ(f.run(), CreationResult::Created);
    std::string shown = f.databaseText(f.made);
    for (char& ch : shown)
        if (ch == platform::kFieldSeparator)
            ch = '|';
    const std::string root = testsupport::UserName(0);
    const std::string rootGroup = testsupport::GroupName(0);
    const std::string nobody = testsupport::UserName(65534);
    const std::string nogroup = testsupport::GroupName(65534);
    const std::string owners = root + ",Owner,131487|" + rootGroup + ",Owning Group,";
    const std::string expected =
        d + "|" + root + ",Owner,131519|" + rootGroup +
        ",Owning Group,131241|Everyone,Other,131241|\r\n" +            //
        d + "/a.txt|" + owners + "131209|Everyone,Other,131209|\r\n" + //
        d + "/acl.txt|" + root + ",Owner,131487|" + nobody + ",User,131209|" + rootGroup +
        ",Owning Group,131209|Mask,Mask,131209|Everyone,Other,0|\r\n" + //
        d + "/fifo|" + owners + "0|Everyone,Other,0|\r\n" +             //
        d + "/link|0,0,0|\r\n" +                                        //
        d + "/shared|" + root + ",Owner,131519|" + rootGroup +
        ",Owning Group,131519|Everyone,Other,131241|" + root + ",Default Owner,131519|" + nobody +
        ",Default User,131241|" + rootGroup +
        ",Default Owning Group,131241|Mask,Default Mask,131241|Everyone,Default Other,131241|"
        "Mode,Sticky,0|\r\n" + //
        d +
        "/shared/acl2|" + owners + "131487|" + nogroup +
        ",Group,131487|Mask,Mask,131209|Everyone,Other,0|\r\n" +               //
        d + "/shared/in.txt|" + owners + "131487|Everyone,Other,131209|\r\n" + //
        d + "/shared/su|" + root + ",Owner,131519|" + rootGroup +
        ",Owning Group,131241|Everyone,Other,131241|Mode,Setuid,0|\r\n";
    EXPECT_EQ(shown, expected);
}

// A path of 4,000 bytes is recorded whole, with its entries read; so is one longer than the
// system takes in one call.
TEST(PermissionsCreation, ALongPathIsRecordedWhole) {
    CreationFixture f;
    std::string path = f.drive;
    while (path.size() < 4000 - 251)
        path += "/" + std::string(250, 'd');
    path += "/" + std::string(4000 - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), 4000u);
    testsupport::WriteFile(path, "");
    testsupport::MakeDirs(f.drive + "/e");
    const testsupport::DeepFolder deep = testsupport::MakeDeepFolders(f.drive + "/e", 5000);
    const int file = ::openat(deep.fd.get(), "f", O_CREAT | O_WRONLY | O_CLOEXEC, 0640);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(f.run(), CreationResult::Created);
    const std::string text = f.databaseText(f.made);
    for (const std::string& recorded : {path, deep.path + "/f"}) {
        const size_t at = text.find(recorded + "\x7F");
        ASSERT_NE(at, std::string::npos) << recorded.size();
        const std::string line = text.substr(at, text.find("\r\n", at) - at);
        EXPECT_EQ(line.find("0,0,0"), std::string::npos) << line.substr(recorded.size());
        EXPECT_NE(line.find(",Owner,"), std::string::npos) << line.substr(recorded.size());
    }
}

// Cancel during the walk, and a disk that fills while the database is written: nothing of "perms"
// is left, "perms2" keeps its file and record, and only the full disk is told, with its cause.
TEST(PermissionsCreation, CancelOrAFullDiskLeavesNothingOfTheDatabase) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        CreationFixture f;
        for (int n = 0; n < 50; ++n)
            testsupport::WriteFile(f.drive + "/many/f" + std::to_string(n), "");
        std::optional<testsupport::FailingStore> disk;
        if (full)
            disk.emplace(f.databaseFolder, 256);
        else
            f.window.cancelAfterPumps(3);
        EXPECT_EQ(f.run(), full ? CreationResult::Failed : CreationResult::Cancelled);
        disk.reset();
        EXPECT_FALSE(f.madeLeft());
        EXPECT_FALSE(database::FindDatabaseParts(f.indexText(), f.other).records.empty());
        EXPECT_TRUE(Exists(f.other));
        EXPECT_TRUE(f.window.finished());
        EXPECT_EQ(f.window.waits(), 0);
        const Lines texts = f.prompter.texts();
        ASSERT_EQ(texts.size(), full ? 1u : 0u);
        if (full) {
            EXPECT_NE(texts[0].find("DiskFull."), std::string::npos) << texts[0];
        }
    }
}

} // namespace
