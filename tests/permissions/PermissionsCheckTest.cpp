// The permissions checks: the standalone check and the complete-system component write the same
// "PermsChk" report, and the scheduled pass logs the same changes, for one table of changes to a
// fixture drive; the log entries byte for byte with the files in golden/.
#include "permissions/PermissionsCheck.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "frames/CheckFrame.h"
#include "frames/FallBackToBackupDatabase.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsRecord.h"
#include "platform/FileTime.h"
#include "platform/RecordText.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledPass.h"
#include "session/KindReport.h"
#include "store/BackupCopy.h"
#include "store/DatabaseAccess.h"
#include "support/AclFixture.h"
#include "support/AfterCall.h"
#include "support/CheckRuns.h"
#include "support/FixtureMounts.h"
#include "support/FixtureTree.h"
#include "support/Installation.h"
#include "support/LoggedPassRun.h"
#include "support/RecordingLogMailer.h"
#include "support/RecordingPassTray.h"
#include "support/RecordingProgress.h"
#include "support/RecordingSoundPlayer.h"
#include "support/ScopedTimeZone.h"
#include "ui/FailureText.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using permissions::PermissionsChange;
using testsupport::ReadFile;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

namespace ids = ui::progress_ids;

// The check's windows, with the kind's show for the check window.
struct ChosenDatabase : testsupport::ScriptedCheckWindows {
    using ScriptedCheckWindows::ScriptedCheckWindows;

    permissions::PermissionsCheckShow show;
};

// The window of a pass whose Cancel is pressed as the given line is taken up.
class CancellingWindow : public testsupport::RecordingProgress {
public:
    explicit CancellingWindow(int atLine) : atLine_(atLine) {}
    bool checkCancel() override { return ++polls_ == atLine_; }

private:
    int atLine_;
    int polls_ = 0;
};

// A drive of four files beside a permissions database "perms" and the permissions component of a
// complete system "full", both recorded from the drive as it is.
struct CheckFixture : testsupport::Installation {
    testsupport::ScopedTimeZone utc{"UTC"};
    const std::string drive = file("drive");
    const std::string db = databasePath("perms");
    const std::string sys = databasePath("full");
    const platform::MountTable mounts = testsupport::FixtureMounts({drive});
    session::StoreContext context = store();
    testsupport::RecordingSoundPlayer sound;
    testsupport::RecordingLogMailer mailer;

    CheckFixture() {
        for (const char* name : {"a", "b", "c", "d", "sub/e"}) {
            WriteFile(path(name), name);
            ::chmod(path(name).c_str(), 0644);
        }
    }

    std::string path(const std::string& name) const { return drive + "/" + name; }

    std::string linesNow(const Lines& names) const {
        permissions::PermissionsRecordReader reader;
        std::string lines;
        for (const std::string& name : names)
            lines += permissions::PermissionsRecordLine(
                path(name), *permissions::CurrentPermissionsRecord(reader, path(name)));
        return lines;
    }

    void record(const std::string& database, const std::string& lines) {
        testsupport::RecordDatabase(*this, database, "P", lines);
    }

    std::string report() {
        return session::KindReport::Current(installFolder, session::Kind::Permissions)
            .read(context)
            .text;
    }

    frames::CheckEnd standalone(ChosenDatabase& windows) {
        permissions::PermissionsComparison comparison(mounts, &windows.show);
        frames::KindComparisonRun<PermissionsChange> run(
            comparison, permissions::PermissionsReportFormat(), &windows.show);
        return testsupport::RunStandaloneCheckOf(session::Kind::Permissions, context, settings,
                                                 windows, run, permissions::kCheckWindowCompletion,
                                                 ids::kScanFile);
    }

    frames::ComponentOutcome component(testsupport::RecordingProgress& window,
                                       session::ComponentCancelState& cancel) {
        return permissions::CheckCompletePermissionsComponent(
            {.completeSystemPath = sys, .progress = window, .cancel = cancel},
            {context, settings, mounts});
    }

    // One pass over db; returns the counts it left.
    permissions::PermissionsCounts scheduled(ui::Progress* window = nullptr,
                                             schedule::PassTray* tray = nullptr) {
        testsupport::FixedPassShow show(sound, window, tray);
        permissions::PermissionsComparison comparison(mounts);
        schedule::ComparisonPass<PermissionsChange> kind(session::Kind::Permissions, comparison,
                                                         permissions::PermissionsLogFormat(), show);
        schedule::SchedulingState scheduling;
        testsupport::RunScheduledPass(*this, db, kind, testsupport::kPassUnixTime, mailer,
                                      scheduling, tray);
        return comparison.counts();
    }

    std::string sessionLog() const { return testsupport::SessionLog(*this); }

    void expectGolden(const std::string& name, const std::string& text) const {
        testsupport::ExpectGoldenLog(*this, "permissions", name, text);
    }
};

// Each change to "c" (or "sub/e") as the three checks see it: reported (with the entries it has
// now) or, for a file that is gone, passed over. The standalone check and the component write the
// same report; the scheduled pass logs the same path.
TEST(PermissionsCheck, EveryCheckFindsTheSameChanges) {
    const struct {
        const char* name;
        // Changes the path; false when this machine cannot make the change.
        std::function<bool(const std::string& path)> change;
        bool reported;
        size_t line = 2; // of the target: "c", else "sub/e"
    } cases[] = {
        {"chmod", [](const std::string& p) { return ::chmod(p.c_str(), 0600) == 0; }, true},
        {"named entry",
         [](const std::string& p) {
             return testsupport::SetAclText(p, ACL_TYPE_ACCESS,
                                            "u::rw-,u:4243:r--,g::r--,m::r--,o::r--");
         },
         true},
        {"chown", [](const std::string& p) { return ::lchown(p.c_str(), 4242, 4242) == 0; }, true},
        {"setuid", [](const std::string& p) { return ::chmod(p.c_str(), 04644) == 0; }, true},
        {"gone", [](const std::string& p) { return std::filesystem::remove(p); }, false},
        {"symlink",
         [](const std::string& p) {
             std::filesystem::remove(p);
             return ::symlink("a", p.c_str()) == 0;
         },
         true},
        {"folder on the way swapped for a symlink",
         [](const std::string& p) {
             const std::string folder = std::filesystem::path(p).parent_path();
             std::filesystem::rename(folder, folder + "2");
             return ::symlink((folder + "2").c_str(), folder.c_str()) == 0;
         },
         true, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckFixture f;
        const std::string lines = f.linesNow({"a", "b", "c", "d", "sub/e"});
        f.record(f.db, lines);
        f.record(f.sys + "P", lines);
        const std::string target = f.path(c.line == 2 ? "c" : "sub/e");
        if (!c.change(target)) {
            std::cout << "skipped " << c.name << ": this machine refuses the change\n";
            continue;
        }
        std::string expected;
        if (c.reported) {
            permissions::PermissionsRecordReader reader;
            const std::string current = *permissions::CurrentPermissionsRecord(reader, target);
            if (std::string(c.name).find("symlink") != std::string::npos) {
                EXPECT_EQ(current, "0,0,0\x7F");
            }
            expected =
                testsupport::Lines(lines)[c.line] + "\r\n" + target + "\x7F" + current + "\r\n";
        }

        ChosenDatabase windows(f.db);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
        EXPECT_EQ(f.report(), expected);
        EXPECT_EQ(windows.window.text(ids::kChangedCount), c.reported ? "1" : "0");
        EXPECT_EQ(windows.window.text(ids::kScanTotal), "Complete.");
        EXPECT_EQ(windows.window.textHistory().at(ids::kScanDrive).front(), f.drive);
        const auto stamped = crypto::FindDatabaseIndexRecord(f.indexText(), f.db);
        ASSERT_TRUE(stamped);
        EXPECT_TRUE(stamped->lastChecked);

        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        const frames::ComponentOutcome outcome = f.component(section, cancel);
        EXPECT_TRUE(outcome.checked);
        EXPECT_EQ(f.report(), expected);
        EXPECT_EQ(section.text(ids::kChangedCount), c.reported ? "1" : "0");
        EXPECT_EQ(section.statusIconAt(permissions::kComponentCheckMark),
                  ui::Progress::StatusIcon::Complete);
        EXPECT_TRUE(crypto::FindDatabaseIndexRecord(f.indexText(), f.sys + "P")->lastChecked);

        f.scheduled();
        const std::string log = f.sessionLog();
        EXPECT_EQ(log.find("The Permissions for " + target + " have been changed!\r\n") !=
                      std::string::npos,
                  c.reported)
            << log;
        EXPECT_NE(log.find(std::string(c.reported ? "1" : "0") + " File Permissions changed. "),
                  std::string::npos)
            << log;
        EXPECT_EQ(f.prompter.texts(), Lines{});
    }
}

// Stored entries that no longer match a path: a symlink now, so the current entries are the
// no-list text on every machine. previous names, with a "," and a control character escaped.
std::string ChangedLine(const std::string& path) {
    return path + "\x7F" + "al%2Cice%0A,Owner,131519\x7Fstaff,Owning Group,131209\x7F" +
           "Everyone,Other,0\x7F\r\n";
}

// The entry of one changed path, and the totals singular and plural.
TEST(PermissionsCheck, ScheduledEntriesAreWrittenByteForByte) {
    {
        CheckFixture f;
        ::symlink("a", f.path("link").c_str());
        f.record(f.db, ChangedLine(f.path("link")));
        f.scheduled();
        f.expectGolden("one-changed", f.sessionLog());
    }
    {
        CheckFixture f;
        ::symlink("a", f.path("link").c_str());
        f.record(f.db, f.linesNow({"a"}) + ChangedLine(f.path("link")));
        f.scheduled();
        f.expectGolden("one-unchanged", f.sessionLog());
    }
}

// Cancel as the fifth line is taken up: five lines checked, four examined, the cancel mark after
// the blocks written so far, and the check recorded.
TEST(PermissionsCheck, CancelAtTheFifthLineCountsItCheckedButNotExamined) {
    CheckFixture f;
    ::symlink("a", f.path("link").c_str());
    f.record(f.db,
             ChangedLine(f.path("link")) + f.linesNow({"a", "b", "c", "d"}) + f.linesNow({"a"}));
    CancellingWindow window(5);
    const permissions::PermissionsCounts counts = f.scheduled(&window);
    EXPECT_EQ(counts.checked, 5);
    EXPECT_EQ(counts.examined, 4);
    f.expectGolden("cancelled", f.sessionLog());
    EXPECT_TRUE(crypto::FindDatabaseIndexRecord(f.indexText(), f.db)->lastChecked);
}

// The background pass steps the tray once a line and signals each change.
TEST(PermissionsCheck, TheBackgroundPassStepsTheTrayOnceALine) {
    CheckFixture f;
    ::symlink("a", f.path("link").c_str());
    f.record(f.db, f.linesNow({"a", "b"}) + ChangedLine(f.path("link")));
    testsupport::RecordingPassTray tray;
    f.scheduled(nullptr, &tray);
    EXPECT_EQ(tray.calls, (Lines{"started 3", "step", "step", "step", "change", "ended finished"}));
}

// A database changed since it was sealed is checked from its intact backup copy, restored first;
// one sealed empty is said to be empty and nothing is checked.
TEST(PermissionsCheck, ATamperedDatabaseFallsBackAndAnEmptyOneIsSaid) {
    {
        CheckFixture f;
        f.setConfig(session::Setting::BackupEachDatabase, "1");
        f.record(f.db, f.linesNow({"a", "b"}));
        const std::optional<std::string> copy =
            store::BackupCopyName(f.db, store::ReadBackupCopySettings(f.settings));
        ASSERT_TRUE(copy);
        std::filesystem::copy_file(f.db, *copy);
        testsupport::Installation::Tamper(f.db);
        ::chmod(f.path("b").c_str(), 0600);
        f.prompter.queue(ui::Answer::Yes);
        ChosenDatabase windows(f.db);
        windows.selfCheckResult = database::SelfCheckResult::Changed;
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
        EXPECT_EQ(ReadFile(f.db), ReadFile(*copy));
        EXPECT_NE(f.report().find(f.path("b") + "\x7F"), std::string::npos);
        ASSERT_FALSE(f.prompter.texts().empty());
        EXPECT_EQ(f.prompter.texts().back(), frames::kRestoredFromBackupText);
    }
    {
        CheckFixture f;
        f.record(f.db, "");
        ChosenDatabase windows(f.db);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::Empty);
        EXPECT_EQ(f.prompter.texts(), Lines{f.db + std::string(frames::kEmptyDatabaseText)});
        EXPECT_FALSE(crypto::FindDatabaseIndexRecord(f.indexText(), f.db)->lastChecked);
    }
}

} // namespace

namespace {

// Cancel in the driver's window, or a backup copy that is changed too, ends the whole
// complete-system check with nothing stored; a component changed since its creation asks for its
// backup copy by its own path, and declining lets the run go on with the next component.
TEST(PermissionsCheck, OnlyCancelEndsTheCompleteSystemCheck) {
    {
        CheckFixture f;
        const std::string component = f.sys + "P";
        f.record(component, f.linesNow({"a", "b"}));
        testsupport::RecordingProgress section;
        section.pressCancel();
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_TRUE(cancel.completeCheckCancelled);
        EXPECT_FALSE(std::filesystem::exists(
            session::KindReport::Current(f.installFolder, session::Kind::Permissions).path()));
        EXPECT_FALSE(crypto::FindDatabaseIndexRecord(f.indexText(), component)->lastChecked);
    }
    {
        CheckFixture f;
        const std::string component = f.sys + "P";
        f.record(component, f.linesNow({"a", "b"}));
        testsupport::Installation::Tamper(component);
        f.prompter.queue(ui::Answer::No);
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_FALSE(cancel.completeCheckCancelled);
        ASSERT_FALSE(f.prompter.texts().empty());
        EXPECT_EQ(f.prompter.texts().front(), std::string(frames::kFallBackQuestionLead) +
                                                  component +
                                                  std::string(frames::kHasBeenChangedText) +
                                                  std::string(frames::kOpenBackupQuestion));
    }
    {
        // The copy is changed too: the whole check stops.
        CheckFixture f;
        f.setConfig(session::Setting::BackupEachDatabase, "1");
        const std::string component = f.sys + "P";
        f.record(component, f.linesNow({"a", "b"}));
        const std::optional<std::string> copy =
            store::BackupCopyName(component, store::ReadBackupCopySettings(f.settings));
        ASSERT_TRUE(copy);
        std::filesystem::copy_file(component, *copy);
        testsupport::Installation::Tamper(component);
        testsupport::Installation::Tamper(*copy);
        f.prompter.queue(ui::Answer::Yes);
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_TRUE(cancel.completeCheckCancelled);
        EXPECT_EQ(f.prompter.texts().back(), frames::CopyChangedText(*copy, true));
    }
}

} // namespace

namespace {

// A stored line that no creation writes makes the database damaged, before anything is compared:
// every check refuses it by name, stores no report and stamps nothing (a report made of it would
// be refused by its own view, and a path it mangles would read as gone and pass unseen).
TEST(PermissionsCheck, AStoredLineOfAnotherShapeIsDamage) {
    const std::string del(1, platform::kFieldSeparator);
    const std::string entries = "root,Owner,131519" + del + "Everyone,Other,0" + del;
    // "@" stands for the path of a file of the drive, "#" for the entries of the line before.
    for (const std::string& damage : {
             ""s,                                // an empty line
             "drive/a" + del + entries,          // not an absolute path
             "drive/a" + del + "#",              // though its entries were found sound
             "@%ZZ" + del + "#",                 // the same, badly escaped
             "@%ZZ" + del + entries,             // an escape of no hex digits
             "@%0a" + del + entries,             // one the escaper does not write
             "@\x01" + del + entries,            // a control character unescaped
             "@" + del + "root,Owner" + del,     // an entry of two fields
             "@" + del + "root,Owner,1,2" + del, // of four
             "@" + del + "root,Owner,x" + del,   // a mask that is no number
             "@" + del + "root,Owner,-1" + del,
             "@" + del + "r%0Aot,Owner," + del, // no mask
             "@" + del + "r%zzt,Owner,1" + del, // an account badly escaped
             "@" + del + "root,Owner,1",        // the last entry unended
             "@" + del + del + entries,         // an empty entry
         }) {
        CheckFixture f;
        std::string line = damage;
        if (const size_t at = line.find('@'); at != std::string::npos)
            line.replace(at, 1, f.path("a"));
        const std::string before = f.linesNow({"b"});
        if (const size_t at = line.find('#'); at != std::string::npos)
            line.replace(at, 1, permissions::SplitPermissionsRecord(before).entries);
        SCOPED_TRACE(platform::EscapeRecordText(line));
        const std::string lines = before + line + "\r\n" + f.linesNow({"c"});
        f.record(f.db, lines);
        f.record(f.sys + "P", lines);
        const std::string damaged = ui::CouldntText("check", f.db, "InvalidFile.");

        ChosenDatabase windows(f.db);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::NotOpened);
        EXPECT_EQ(f.prompter.texts(), Lines{damaged});
        testsupport::RecordingProgress section;
        session::ComponentCancelState cancel;
        EXPECT_FALSE(f.component(section, cancel).checked);
        EXPECT_FALSE(std::filesystem::exists(
            session::KindReport::Current(f.installFolder, session::Kind::Permissions).path()));
        EXPECT_FALSE(crypto::FindDatabaseIndexRecord(f.indexText(), f.db)->lastChecked);
        EXPECT_FALSE(crypto::FindDatabaseIndexRecord(f.indexText(), f.sys + "P")->lastChecked);

        f.scheduled();
        const std::string log = f.sessionLog();
        EXPECT_NE(
            log.find(ui::CouldntText("check", f.db) + "\r\n" + ui::ReasonText("InvalidFile.")),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find("The Permissions for "), std::string::npos) << log;
    }
}

// A list removed between the check's look at a file and its asking for the list leaves the mode
// changed too (while a list has a mask, the group bits are the mask): the entries are the mode's as
// it is after the removal, the owning group's own rights, as the next check finds them.
TEST(PermissionsCheck, AListRemovedBetweenTheModeAndTheListReadIsComparedAsItIsNow) {
    CheckFixture f;
    if (!testsupport::SetAclText(f.path("c"), ACL_TYPE_ACCESS,
                                 "u::rw-,u:4243:rwx,g::r--,m::rwx,o::r--"))
        GTEST_SKIP() << "no access-control lists here";
    const std::string lines = f.linesNow({"a", "b", "c", "d", "sub/e"});
    f.record(f.db, lines);
    const std::string stored = testsupport::Lines(lines)[2] + "\r\n";
    {
        testsupport::AfterCall removed(testsupport::AfterCall::Function::Statx, "c", 1, [&] {
            EXPECT_TRUE(
                testsupport::SetAclText(f.path("c"), ACL_TYPE_ACCESS, "u::rw-,g::r--,o::r--"));
        });
        ChosenDatabase windows(f.db);
        EXPECT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
        EXPECT_TRUE(removed.ran());
    }
    struct stat st {};
    ASSERT_EQ(::stat(f.path("c").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    const std::string expected = stored + f.linesNow({"c"});
    EXPECT_EQ(f.report(), expected);

    ChosenDatabase again(f.db);
    EXPECT_EQ(f.standalone(again), frames::CheckEnd::ReportShown);
    EXPECT_EQ(f.report(), expected);
}

// A path with no entries is what a line without the separator, or with nothing after it, holds:
// both are read, and the path's entries now are reported against none.
TEST(PermissionsCheck, ALineWithoutEntriesIsAPathWithNone) {
    CheckFixture f;
    const std::string del(1, platform::kFieldSeparator);
    f.record(f.db, f.path("a") + "\r\n" + f.path("b") + del + "\r\n");
    ChosenDatabase windows(f.db);
    EXPECT_EQ(f.standalone(windows), frames::CheckEnd::ReportShown);
    const Lines now = testsupport::Lines(f.linesNow({"a", "b"}));
    EXPECT_EQ(f.report(), f.path("a") + del + "\r\n" + now[0] + "\r\n" + f.path("b") + del +
                              "\r\n" + now[1] + "\r\n");
}

} // namespace
