/*
 * Exercises what surrounds the program's work: the lock against a second copy, the running program
 * itself, the recent file list, the wiping of plain working copies at shutdown and at start, the
 * folder icons, and the guard that makes the end of a session wait for a running operation. Each
 * test builds its own temporary folders or objects and shares no state with the others. Real
 * files, locks and child processes are used, with scripted prompters and in-memory settings where
 * a user or a settings store would be needed. Tests of root's lock folder are skipped for other
 * users.
 */
#include "crypto/DatabaseIndex.h"
#include "crypto/EncryptedFile.h"
#include "database/ShutdownCleanup.h"
#include "platform/FileError.h"
#include "platform/InstanceLock.h"
#include "session/FolderIcons.h"
#include "session/KindReport.h"
#include "session/RecentFileList.h"
#include "support/FixtureTree.h"
#include "support/MemorySettings.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/OperationGuard.h"
#include "ui/SessionPrompter.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using session::RecentFileList;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Looks at the name itself without following a symlink, so a dangling link still counts as
// present. A removal therefore passes only when the name is gone.
bool Exists(const std::string& path) {
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

} // namespace

TEST(InstanceLockTest, ASecondProcessIsRefusedWhileTheFirstRuns) {
    TempDir dir;
    const std::string name = "Darirudizi-test-lock";
    auto first = platform::InstanceLock::TryAcquire(dir.path(), name);
    ASSERT_TRUE(first);

    // Gives 0 when the child gets the lock, 1 when it is refused and -1 when it dies of a signal.
    // The child leaves by _exit, so it neither returns into the test runner nor flushes output
    // buffers copied from the parent.
    const auto tryInChild = [&] {
        const pid_t child = fork();
        if (child == 0)
            _exit(platform::InstanceLock::TryAcquire(dir.path(), name) ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(tryInChild(), 1) << "refused while held";
    // Gives the lock up in the parent, so the same attempt from a new child must now succeed.
    first.reset();
    EXPECT_EQ(tryInChild(), 0) << "free once the first copy has gone";
}

// As root the lock lies in a folder of its own under the run folder (a temporary folder stands in
// for /run here): made private when missing, refused and never followed when someone else could
// have prepared it.
TEST(InstanceLockTest, RootsLockFolderIsPrivateAndAPreparedOneIsRefused) {
    // Only root can give a folder to another owner, and the expected owner below is uid 0.
    if (geteuid() != 0)
        GTEST_SKIP() << "the lock folder of root";
    constexpr uid_t kNobody = 65534;
    // Each prepare receives the path the lock folder will have, where nothing exists yet, and a
    // second existing folder that only the symlink case uses.
    const struct {
        const char* what;
        std::function<void(const std::string& folder, const std::string& elsewhere)> prepare;
        bool refused;
    } cases[] = {
        {"missing", [](const std::string&, const std::string&) {}, false},
        {"root's own", [](const std::string& f, const std::string&) { mkdir(f.c_str(), 0700); },
         false},
        {"a symlink to a private folder",
         [](const std::string& f, const std::string& elsewhere) {
             std::filesystem::create_symlink(elsewhere, f);
         },
         true},
        {"another owner",
         [](const std::string& f, const std::string&) {
             // The mode is the accepted 0700, so the owner is the only thing wrong in this case.
             mkdir(f.c_str(), 0700);
             ASSERT_EQ(chown(f.c_str(), kNobody, kNobody), 0);
         },
         true},
        {"group writable",
         [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             // The mode is set by chmod because mkdir cuts its mode by the umask: with a umask of
             // 022, asking mkdir for 0770 would give 0750, and the folder would not be group
             // writable at all.
             chmod(f.c_str(), 0770);
         },
         true},
        {"world writable",
         [](const std::string& f, const std::string&) {
             mkdir(f.c_str(), 0700);
             // The leading 1 is the sticky bit, which stops users from deleting each other's
             // files. A folder open to everyone must be refused even with it.
             chmod(f.c_str(), 01777);
         },
         true},
    };
    const std::string name = "Darirudizi-test-lock";
    for (const auto& c : cases) {
        TempDir run;
        TempDir elsewhere;
        const std::string folder = platform::InstanceLock::DefaultFolder(run.path());
        EXPECT_EQ(folder, run.path() + "/darirudizi");
        c.prepare(folder, elsewhere.path());
        if (!c.refused) {
            const auto lock = platform::InstanceLock::TryAcquire(folder, name);
            EXPECT_TRUE(lock) << c.what;
            // lstat does not follow a link, so the name itself must be a directory. The mask 07777
            // takes in the setuid, setgid and sticky bits, so the mode has to be exactly 0700.
            struct stat facts {};
            ASSERT_EQ(lstat(folder.c_str(), &facts), 0);
            EXPECT_TRUE(S_ISDIR(facts.st_mode) && facts.st_uid == 0 &&
                        (facts.st_mode & 07777) == 0700)
                << c.what;
            continue;
        }
        // The exception is caught by hand because its cause and path are checked too: the error
        // must name the lock folder, not the lock file in it.
        try {
            platform::InstanceLock::TryAcquire(folder, name);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const platform::FileError& error) {
            EXPECT_EQ(error.cause(), platform::kCauseInvalidFile) << c.what;
            EXPECT_EQ(error.path(), folder) << c.what;
        }
        // Had the symlink been followed, the lock file would have been made here, in the folder it
        // points to.
        EXPECT_FALSE(Exists(elsewhere.file(name))) << c.what << ": followed";
        // The symlink case is exempt, since its path would resolve through the link into the
        // folder checked just above.
        EXPECT_FALSE(Exists(folder + "/" + name) && !std::filesystem::is_symlink(folder))
            << c.what << ": a lock file was made";
    }
}

// A lock held by anyone in the shared lock folder of old no longer keeps root's copy from starting.
TEST(InstanceLockTest, ALockInTheSharedLockFolderDoesNotBlockRoot) {
    if (geteuid() != 0)
        GTEST_SKIP() << "the lock folder of root";
    TempDir run;
    const std::string name = "Darirudizi-test-lock";
    testsupport::MakeDirs(run.file("lock"));
    // The lock belongs to this open descriptor, so planted has to stay alive until the attempt
    // below. A flock also conflicts between two separate opens within one process, so no child is
    // needed to show a clash.
    const platform::UniqueFd planted(
        open(run.file("lock/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(planted);
    ASSERT_EQ(flock(planted.get(), LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(platform::InstanceLock::TryAcquire(
        platform::InstanceLock::DefaultFolder(run.path()), name));
}

// The shipped program has no environment switch that ends it: only the end of the session (or
// a close) does. Started as nobody it stops at the administrator message, touching nothing of the
// machine, and is still there when the variable that once ended it would have.
TEST(ShippedProgramTest, NoEnvironmentVariableEndsIt) {
    TempDir runtime;
    const bool root = geteuid() == 0;
    if (root) {
        // The child gives up root below, and it has to be able to use this folder as its home and
        // runtime folder.
        ASSERT_EQ(chown(runtime.path().c_str(), 65534, 65534), 0);
    }
    // Run from a copy in the child's own folder: the build tree may lie in a folder that nobody
    // cannot enter (a clone in root's home, mode 0700). Only system libraries are linked
    // dynamically, so the program needs nothing else beside it.
    const std::string program = runtime.path() + "/darirudizi";
    std::filesystem::copy_file(DARIRUDIZI_PROGRAM, program);
    // This amounts to mode 0755. When the test runs as root the copy belongs to root, so the
    // child, running as nobody, needs the read and execute bits for others.
    std::filesystem::permissions(
        program, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
    const pid_t child = fork();
    if (child == 0) {
        // The order matters: once the user id is dropped, the process may no longer change its
        // groups. Setting the real, effective and saved ids together leaves no way back to root.
        if (root && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                     setresuid(65534, 65534, 65534) != 0))
            _exit(120);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string home = "HOME=" + runtime.path();
        const std::string runtimeDir = "XDG_RUNTIME_DIR=" + runtime.path();
        // This list replaces the whole environment, so no variable of the test run reaches the
        // program. The offscreen platform spares it a display, and the 1 ms would have run out
        // long before the wait below is over.
        const char* const environment[] = {"QT_QPA_PLATFORM=offscreen",
                                           "DARIRUDIZI_QUIT_AFTER_MS=1", home.c_str(),
                                           runtimeDir.c_str(), nullptr};
        const char* const arguments[] = {program.c_str(), nullptr};
        execve(program.c_str(), const_cast<char* const*>(arguments),
               const_cast<char* const*>(environment));
        // Reached only when execve fails. The parent then sees an early end and prints the raw
        // wait status, in which exit code 120 reads as 30720 and 121 as 30976.
        _exit(121);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    pid_t ended = 0;
    // Polls for up to 20 times 100 ms, about two seconds. With WNOHANG, waitpid gives 0 while the
    // child still runs, so the loop stops early only if the child has ended or the call fails.
    for (int i = 0; i < 20 && ended == 0; ++i) {
        usleep(100 * 1000);
        ended = waitpid(child, &status, WNOHANG);
    }
    EXPECT_EQ(ended, 0) << "ended by itself, status " << status;
    if (ended == 0) {
        // SIGKILL cannot be caught or ignored, so the waitpid after it returns. It also reaps the
        // child before the temporary folder is removed.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
}

TEST(RecentFileListTest, AddMovesToTheTopAndDropsTheOldest) {
    // With four places, the fifth path pushes out "/a", the oldest. Adding "/c" again moves it
    // from third place to the top, and nothing drops out because no entry was gained.
    RecentFileList list(4);
    for (const char* path : {"/a", "/b", "/c", "/d", "/e"})
        list.add(path);
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/e", "/d", "/c", "/b"}));
    list.add("/c");
    EXPECT_EQ(list.entries(), (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
}

TEST(RecentFileListTest, RemoveDropsTheFirstExactMatch) {
    // The list is made as long as before, and a removal keeps that length: later entries move up
    // and an empty string fills the last place. Taking "/b" from "/a", "/b", "/c" thus leaves
    // "/a", "/c" and "".
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string removed;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"middle", {"/a", "/b", "/c"}, "/b", {"/a", "/c", ""}},
        {"last place", {"/a", "/b", "/c"}, "/c", {"/a", "/b", ""}},
        {"only entry", {"/a"}, "/a", {""}},
        {"case differs", {"/a", "/B"}, "/b", {"/a", "/B"}},
        {"not listed", {"/a", "/b"}, "/z", {"/a", "/b"}},
    };
    for (const Case& c : cases) {
        RecentFileList list(c.before.size());
        for (size_t i = 0; i < c.before.size(); ++i)
            list.setEntry(i, c.before[i]);
        list.remove(c.removed);
        EXPECT_EQ(list.entries(), c.after) << c.what;
    }
    // A list made without a length stays non-existent through add and remove, and both calls must
    // cope with that.
    RecentFileList none;
    none.add("/a");
    none.remove("/a");
    EXPECT_FALSE(none.exists());
}

TEST(RecentFileListTest, LengthFollowsConfig6WhenConfig7IsOne) {
    // A length above 10 turns the list off instead of being cut down: "10" gives 10 but "11" gives
    // 0. Leading digits count, so "7x" gives 7, while "abc" and negative numbers give 0.
    struct Case {
        const char* config6;
        const char* config7;
        size_t length;
    };
    const Case cases[] = {{"4", "1", 4}, {"10", "1", 10}, {"11", "1", 0},  {"-1", "1", 0},
                          {"0", "1", 0}, {"4", "0", 0},   {"abc", "1", 0}, {"7x", "1", 7}};
    using session::Setting;
    for (const Case& c : cases) {
        testsupport::MemorySettings settings{{Setting::RecentListLength, c.config6},
                                             {Setting::RecentListOn, c.config7}};
        EXPECT_EQ(session::RecentListLength(settings), c.length) << c.config6 << "/" << c.config7;
    }
    // The length has no value here, so its read fails. That counts as no list, and the single
    // failed read shows that the length was really asked for.
    testsupport::MemorySettings unreadable{{Setting::RecentListOn, "1"}};
    EXPECT_EQ(session::RecentListLength(unreadable), 0u) << "unreadable value";
    EXPECT_EQ(unreadable.failedReads(), 1);
}

TEST(ShutdownCleanupTest, RemovesReportsAndWorkingCopiesOnceAndRunsTwiceHarmlessly) {
    TempDir dir;
    // The folders end in a slash because file names are appended to them directly, here and in the
    // tests below.
    const database::CleanupFolders folders{dir.path() + "/backup/", dir.path() + "/schedule/",
                                           dir.path() + "/install/"};
    const std::string database = dir.path() + "/db/Mine";
    // The names to be removed come from the program's own functions, so this list follows any
    // change to them. The check for the .094313510m file further down pins one name, which would
    // fail if the database's working copy were missing from the list.
    std::vector<std::string> files = session::CurrentReportFiles(folders.installFolder);
    for (const std::string& plain : database::PlainWorkingCopies(folders, database))
        files.push_back(plain);
    for (const std::string& path : files)
        WriteFile(path, "plain text");
    // These are the stored files themselves, whose names differ from those of their working copies
    // only by a suffix. They must come through with their content unchanged.
    const std::string kept[] = {folders.checkingScheduleFolder + "Database Checking Schedule",
                                folders.backupFolder + "Database Index", database};
    for (const std::string& path : kept)
        WriteFile(path, "stored");
    EXPECT_TRUE(Exists(database + ".094313510m"));

    int saves = 0, drops = 0;
    database::ShutdownCleanup cleanup(
        {[&] { ++saves; }, [&] { return folders; }, [&] { return database; }, [&] { ++drops; }});
    // The first run reports true and does the work; the second reports false and must call neither
    // the saving nor the dropping function again.
    EXPECT_TRUE(cleanup.run());
    EXPECT_FALSE(cleanup.run());
    EXPECT_EQ(saves, 1) << "the recent list is stored once";
    EXPECT_EQ(drops, 1);
    for (const std::string& path : files)
        EXPECT_FALSE(Exists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_EQ(ReadFile(path), "stored") << path;
}

TEST(ShutdownCleanupTest, UnknownFoldersAreNotLookedForInTheCurrentFolder) {
    TempDir dir;
    const std::string bystander = dir.file("FileChk");
    WriteFile(bystander, "someone else's file");
    // An empty folder joined with "FileChk" is a relative name, which would mean the bystander
    // once this folder is the current one. The current folder belongs to the whole process, so it
    // is put back before the check and before the temporary folder goes.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // Only the folders are supplied; run has to do without the other three functions.
    database::ShutdownCleanup cleanup({{}, [] { return database::CleanupFolders{}; }, {}, {}});
    cleanup.run();
    database::WipeStaleWorkingCopies({});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(ReadFile(bystander), "someone else's file");
}

TEST(ShutdownCleanupTest, StartWipesWorkingCopiesLeftByACrash) {
    TempDir dir;
    const database::CleanupFolders folders{dir.path() + "/backup/", dir.path() + "/schedule/",
                                           dir.path() + "/install/"};
    const std::string leftovers[] = {
        folders.backupFolder + "Database Index084261495k",
        folders.checkingScheduleFolder + "Database Checking Schedule084261495k",
        folders.checkingScheduleFolder + "Scheduled Checking Log File084261495k",
        folders.installFolder + "FileChk",
    };
    // The hard link is a second name for the same data. It outlives the removal of the first name
    // and lets the test see whether the content was overwritten; 5 is the length of "plain".
    for (const std::string& path : leftovers) {
        WriteFile(path, "plain");
        testsupport::MakeHardLink(path, path + ".witness");
    }
    // The suffix means the opposite for this report: the plain copy is the bare FileChk and the
    // suffixed file is the encrypted one, so it has to stay although the other suffixed files go.
    WriteFile(folders.installFolder + "FileChk084261495k", "encrypted current report");
    database::WipeStaleWorkingCopies(folders);
    for (const std::string& path : leftovers) {
        EXPECT_FALSE(Exists(path)) << path;
        EXPECT_TRUE(testsupport::HoldsOnlyWipedBytes(path + ".witness", 5)) << path;
    }
    EXPECT_TRUE(Exists(folders.installFolder + "FileChk084261495k"));
}

TEST(ShutdownCleanupTest, StartWipesTheWorkingCopiesOfEveryRegisteredDatabase) {
    TempDir dir;
    const crypto::FileKey key = crypto::DeriveFileKey("a password");
    const std::string indexPath = dir.file("Database Index");
    const std::string sales = dir.file("sales.db"), tree = dir.file("tree");
    const std::string kSeal(32, '5');
    // The index is written with the same key and IV that the wipe is given below, as the wipe has
    // to decrypt it to learn which databases exist.
    crypto::EncryptFromMemory(indexPath,
                              crypto::FormatDatabaseIndexRecord(sales, '0', "1", {}, kSeal) +
                                  crypto::FormatDatabaseIndexRecord(tree, {}, "D", {}, kSeal),
                              key, crypto::IndexIv());
    // The "~" goes before the extension: the backup copy of sales.db is sales~.db, and that of
    // tree, which has none, is tree~. The working copy's suffix then follows the whole name, as in
    // sales~.db.094313510m.
    const store::BackupCopySettings copies{true, "~", true, {}};
    // A crash left the working copies of a database, of its backup copy and of a companion.
    const std::string leftovers[] = {sales + ".094313510m", dir.file("sales~.db.094313510m"),
                                     tree + ".094313510m", tree + "d.094313510m",
                                     tree + "~.094313510m"};
    for (const std::string& path : leftovers)
        WriteFile(path, "/data/plain entry\r\n");
    const std::string witness = dir.file("witness");
    ASSERT_EQ(::link(leftovers[0].c_str(), witness.c_str()), 0);
    // It carries the same suffix, but its database is not in the index. It shows that files are
    // chosen by the registered names and not by their ending.
    const std::string unregistered = dir.file("other.db.094313510m");
    WriteFile(unregistered, "no database of ours");

    database::WipeRegisteredWorkingCopies(
        {indexPath, key, crypto::IndexIv(),
         crypto::StoreCall{crypto::MissingInput::Silent, {}, nullptr, nullptr}},
        copies);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(Exists(path)) << path;
    // The 19 bytes are the length of "/data/plain entry" with its line end, 17 and 2. The data
    // keeps its length and each byte becomes 0xFF.
    EXPECT_EQ(ReadFile(witness), std::string(19, '\xFF')) << "wiped, not only unlinked";
    EXPECT_EQ(ReadFile(unregistered), "no database of ours");
}

TEST(FolderIconsTest, WrittenToTheFolderAndItsSubfoldersAndRemovedAgain) {
    TempDir dir;
    const std::string install = dir.path() + "/";
    // One subfolder is left out on purpose: writing the icons must pass over it and not create it.
    for (const char* sub : {"Backup Files", "Changed Files", "Checking Schedule", "Databases"})
        std::filesystem::create_directory(install + sub); // "Reports" is missing
    session::WriteFolderIcons(install, install + "darirudizi.png");
    EXPECT_EQ(ReadFile(install + ".directory"),
              "[Desktop Entry]\nIcon=" + install + "darirudizi.png\n");
    EXPECT_TRUE(Exists(install + "Databases/.directory"));
    EXPECT_FALSE(Exists(install + "Reports"));
    // A raw line break would end the Icon line and turn the rest into a key of its own. Written as
    // a backslash and an n, it stays part of the one value.
    EXPECT_EQ(session::FolderIconText("/x\nName=evil"), "[Desktop Entry]\nIcon=/x\\nName=evil\n");

    session::RemoveFolderIcons(install);
    EXPECT_FALSE(Exists(install + ".directory"));
    EXPECT_FALSE(Exists(install + "Databases/.directory"));
}

TEST(OperationGuardTest, OneOperationAtATimeAndTheSessionEndWaitsForIt) {
    ui::OperationGuard guard;
    int ends = 0;
    {
        const ui::OperationGuard::Scope first(guard);
        ASSERT_TRUE(first.started());
        {
            // The refused scope gets a block of its own, so its destructor has run by the time
            // running() is checked. A destructor that released the guard regardless would show up
            // there.
            const ui::OperationGuard::Scope second(guard);
            EXPECT_FALSE(second.started()) << "a second command while the first runs";
        }
        EXPECT_TRUE(guard.running()) << "the refused command does not end the first";
        // The different amounts tell the two calls apart: ends must finish at 1, so the first
        // function runs and the second is dropped. Had both run, it would be 11.
        guard.endSession([&] { ++ends; });
        guard.endSession([&] { ends += 10; });
        EXPECT_TRUE(guard.sessionEnding());
        EXPECT_EQ(ends, 0) << "nothing is cleaned up under the running operation";
    }
    EXPECT_EQ(ends, 1) << "once the operation has stopped, and only once";
    const ui::OperationGuard::Scope late(guard);
    EXPECT_FALSE(late.started()) << "nothing starts once the session is ending";

    ui::OperationGuard idle;
    // Here the function is called within endSession itself, which takes ends from 1 to 2 before
    // the next line.
    idle.endSession([&] { ++ends; });
    EXPECT_EQ(ends, 2) << "with nothing running the end is answered at once";
}

TEST(OperationGuardTest, OnceTheSessionEndsMessagesAreAnsweredAsClosed) {
    ui::OperationGuard guard;
    testsupport::ScriptedPrompter shown;
    ui::SessionPrompter prompter(shown, guard);
    // Before the session ends, the question goes through to the inner prompter, which gives the
    // queued answer.
    shown.queue(ui::Answer::Yes);
    EXPECT_EQ(prompter.askYesNo("Keep?"), ui::Answer::Yes);
    guard.endSession({});
    // Each set of buttons gets the answer that closing its box would give: Cancel where there is
    // one, otherwise No, and Ok when it is the only button. The Yes passed with each question must
    // not come back.
    const std::pair<ui::Buttons, ui::Answer> cases[] = {
        {ui::Buttons::Ok, ui::Answer::Ok},
        {ui::Buttons::YesNo, ui::Answer::No},
        {ui::Buttons::YesNoCancel, ui::Answer::Cancel},
        {ui::Buttons::OkCancel, ui::Answer::Cancel},
    };
    for (const auto& [buttons, answer] : cases)
        EXPECT_EQ(prompter.ask({"Keep?", {}, ui::Icon::Question, buttons, ui::Answer::Yes}),
                  answer);
    // The one text is the question asked before the end; the four asked afterwards never reached
    // the inner prompter.
    EXPECT_EQ(shown.texts().size(), 1u) << "no box is shown once the session ends";
}
