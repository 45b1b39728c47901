/*
 * Runs the real installer as a child process and checks what it leaves behind: files with their
 * modes and digest, stored settings, and the polkit action. RunInstaller builds the shell command
 * and returns exit status and both output streams; the tests then read the result back through the
 * same session functions and registry classes the program has. The fixture gives each test its own
 * settings root, source folder and prefix, so a test's runs build on one another but not on
 * another test's. The order of runs inside a test matters, since later steps count on the
 * installation or the edits that earlier ones made. The last test joins installer and self-check,
 * using the files of the build itself.
 */
#include "HelpFileDigest.h"
#include "crypto/Md5.h"
#include "platform/FileFacts.h"
#include "platform/Registry.h"
#include "session/ConfigValues.h"
#include "session/RegistrySettings.h"
#include "session/SelfCheck.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/SoundPlayer.h"
#include "ui/StatusBar.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// What one run left: in these tests 0 is success, 1 an installation that was refused or could not
// be made, and 2 a wrong command line. The status stays -1 when there is no exit code to report.
struct InstallerRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the installer with the test's environment (its private settings store and folders, and a
// polkit actions folder of its own).
InstallerRun RunInstaller(const testsupport::ScopedSettings& settings, const std::string& arguments,
                          const std::string& installer = DARIRUDIZI_INSTALL_PROGRAM) {
    const std::string out = settings.root() + "/installer.out";
    const std::string err = settings.root() + "/installer.err";
    // The shell sees each path in single quotes, so &, <, > and double quotes in a folder name
    // reach the installer literally; a single quote in a path would end the quoting. The arguments
    // go in as they are, so callers quote their own paths. The actions folder is only named here,
    // not created.
    const std::string command = "'" + installer + "' --polkit-folder '" + settings.root() +
                                "/actions' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    // The raw value is a wait status, not an exit code: an exit with 2 arrives as 512 on Linux and
    // must be unpacked. Both output files are rewritten by the next run, so their contents are
    // taken now.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, testsupport::ReadFile(out),
            testsupport::ReadFile(err)};
}

// Looks at the path itself, not at what a symbolic link points to. The mask keeps the set-user,
// set-group and sticky bits beside the permissions, so a folder with mode 02700 does not pass for
// 0700. When lstat fails the test is marked failed and the zeroed struct gives 0.
uint32_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(Installer, HelpDescribesTheOptions) {
    testsupport::ScopedSettings settings;
    const InstallerRun run = RunInstaller(settings, "--help");
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"--prefix DIR", "--program PATH", "--help-file PATH", "--force"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_FALSE(fs::exists(settings.registryRoot())); // asking for help installs nothing

    // Only redirections follow the arguments in the command, so --prefix stands last and has no
    // value to take.
    const InstallerRun wrong = RunInstaller(settings, "--prefix");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("Usage:"), std::string::npos);
}

// A fresh source folder and an unused prefix for each test. Members are initialised in the order
// they are declared, so settings must stay ahead of the paths built from its root, and prompter
// ahead of the configured settings that take it.
class InstallerTest : public ::testing::Test {
protected:
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    session::RegistrySettings configured{prompter};
    const std::string source = settings.root() + "/source";
    const std::string prefix = settings.root() + "/opt/dz";
    const std::string programBytes = testsupport::RandomBytes(200000, 7);

    void SetUp() override {
        testsupport::WriteFile(source + "/darirudizi", programBytes);
        testsupport::WriteFile(source + "/Darirudizi.qch", "help");
    }
    // The extra options come last, after the three quoted paths; a test that needs a different
    // prefix or no help file writes its own argument string instead.
    std::string arguments(const std::string& extra = "") const {
        return "--prefix '" + prefix + "' --program '" + source + "/darirudizi' --help-file '" +
               source + "/Darirudizi.qch' " + extra;
    }
};

TEST_F(InstallerTest, LaysOutEverythingTheProgramReads) {
    const InstallerRun run = RunInstaller(settings, arguments());
    ASSERT_EQ(run.status, 0) << run.err;

    // The empty entry stands for the prefix itself, which must be as private as the folders inside
    // it.
    for (const std::string folder :
         {"", "/Backup Files", "/Changed Files", "/Checking Schedule", "/Databases", "/Reports"})
        EXPECT_EQ(ModeOf(prefix + folder), 0700u) << folder;
    EXPECT_EQ(testsupport::ReadFile(prefix + "/darirudizi"), programBytes);
    const crypto::Md5Digest digest = crypto::MD5OfBytes(programBytes.data(), programBytes.size());
    // The digest file holds the 16 raw bytes, not the 32 hexadecimal characters, hence the cast
    // and the explicit length: a digest may contain a zero byte.
    EXPECT_EQ(testsupport::ReadFile(prefix + "/App SC"),
              std::string(reinterpret_cast<const char*>(digest.data()), 16));
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Darirudizi.qch"), "help");
    EXPECT_TRUE(fs::is_regular_file(prefix + "/Backup Files/Database Index"));
    EXPECT_EQ(fs::file_size(prefix + "/Backup Files/Database Index"), 0u);
    EXPECT_TRUE(fs::is_regular_file(prefix + "/Backup Files/Database Index Copy"));
    EXPECT_EQ(fs::file_size(prefix + "/Backup Files/Database Index Copy"), 0u);

    // Folder values are stored with a closing slash although --prefix was given without one.
    EXPECT_EQ(session::ReadFolderValue(session::Folder::Install, prompter), prefix + "/");
    EXPECT_EQ(session::ReadFolderValue(session::Folder::BackupFiles, prompter),
              prefix + "/Backup Files/");
    EXPECT_EQ(session::ReadFolderValue(session::Folder::CheckingSchedule, prompter),
              prefix + "/Checking Schedule/");
    EXPECT_EQ(session::ReadFolderValue(session::Folder::ChangedFiles, prompter),
              prefix + "/Changed Files/");
    EXPECT_EQ(session::ReadConfigValue(session::kBackupNumberValue, prompter), "0");
    // Walks the program's own table of settings, so a setting added there is checked here without
    // a change to this test.
    for (const session::SettingRule& rule : session::AllSettings())
        EXPECT_EQ(session::ReadConfigValue(rule.name, prompter), rule.firstValue) << rule.name;
    EXPECT_EQ(configured.number(session::Setting::RowsPerPage), 10000);
    EXPECT_EQ(configured.text(session::Setting::BackupCharacter), "~");
    // None of the reads above may have raised a message. The text after << is evaluated only when
    // the check fails, so front() is not called on the passing path.
    EXPECT_TRUE(prompter.shown().empty()) << prompter.texts().front();

    platform::RegKey runKey;
    // Stops the test on failure, because the query below needs an open key.
    ASSERT_EQ(platform::Registry().openKey(platform::RegRoot::CurrentUser, session::kRunKey,
                                           platform::RegAccess::Read, runKey),
              platform::reg::kSuccess);
    platform::RegValueData value;
    ASSERT_EQ(runKey.queryValue(session::kRunValueName, value), platform::reg::kSuccess);
    EXPECT_EQ(value.data, "");
}

// A second installation is refused unless forced (or left alone, successfully, with --if-missing);
// forcing keeps the databases' index and the backup numbering while it renews the program and the
// settings.
TEST_F(InstallerTest, ReplacesAnInstallationOnlyWhenForced) {
    // With nothing at the prefix yet, --if-missing installs in full. The edits that follow mark
    // the installation, so that the later checks can tell what was kept from what was renewed.
    ASSERT_EQ(RunInstaller(settings, arguments("--if-missing")).status, 0);
    ASSERT_TRUE(fs::exists(prefix + "/App SC"));
    testsupport::WriteFile(prefix + "/Backup Files/Database Index", "sealed records");
    ASSERT_TRUE(session::WriteConfigValue(session::kBackupNumberValue, "7", prompter));
    ASSERT_TRUE(session::WriteConfigValue("Config6", "3", prompter));
    testsupport::WriteFile(source + "/darirudizi", "new program");

    const InstallerRun refused = RunInstaller(settings, arguments());
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    // A refusal leaves the old program in place, even though the source already holds a new one.
    EXPECT_EQ(testsupport::ReadFile(prefix + "/darirudizi"), programBytes);
    // Same untouched result as the refusal, but with status 0: --if-missing does not update an
    // installation.
    const InstallerRun kept = RunInstaller(settings, arguments("--if-missing"));
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(testsupport::ReadFile(prefix + "/darirudizi"), programBytes);

    ::chmod(source.c_str(), 0755);
    // The source folder holds files but no installation, and --force does not extend to such a
    // folder. It was set to 0755 just before, so a change to the installer's 0700 would show.
    const InstallerRun foreign = RunInstaller(
        settings, "--force --prefix '" + source + "' --program '" + source + "/darirudizi'");
    EXPECT_EQ(foreign.status, 1);
    EXPECT_NE(foreign.err.find("already holds files"), std::string::npos) << foreign.err;
    EXPECT_EQ(ModeOf(source), 0755u); // not made private
    EXPECT_FALSE(fs::exists(source + "/App SC"));

    const InstallerRun forced = RunInstaller(settings, arguments("--force"));
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(testsupport::ReadFile(prefix + "/darirudizi"), "new program");
    // The length is that of the text without its closing zero: 3 + 1 + 7 = 11.
    const crypto::Md5Digest digest = crypto::MD5OfBytes("new program", 11);
    EXPECT_EQ(testsupport::ReadFile(prefix + "/App SC"),
              std::string(reinterpret_cast<const char*>(digest.data()), 16));
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Backup Files/Database Index"), "sealed records");
    EXPECT_EQ(session::ReadConfigValue(session::kBackupNumberValue, prompter), "7");
    // The 3 written above is gone and the setting is back at its first value, while the backup
    // number 7 survived the same run.
    EXPECT_EQ(session::ReadConfigValue("Config6", prompter), "10");

    // The index lost since: it is made again empty, and its last good copy stays for the password
    // screen to put back.
    testsupport::WriteFile(prefix + "/Backup Files/Database Index Copy", "sealed records");
    // Only the index is removed; the copy now has contents, so an installer that emptied both
    // files would be caught.
    fs::remove(prefix + "/Backup Files/Database Index");
    ASSERT_EQ(RunInstaller(settings, arguments("--force")).status, 0);
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Backup Files/Database Index"), "");
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Backup Files/Database Index Copy"),
              "sealed records");
}

// The polkit action names exactly the installed program (a path XML must escape) and lets only an
// administrator of the active session run it; without its folder the installation still stands.
TEST_F(InstallerTest, LaysDownThePolkitActionForExactlyTheInstalledProgram) {
    const std::string odd = settings.root() + "/opt/a&b<c>\"d";
    const std::string policy = settings.root() + "/actions/org.darirudizi.background.policy";
    const std::string options = "--program '" + source + "/darirudizi' --prefix '" + odd + "'";
    // The actions folder does not exist yet, so this run meets the failure to write the action and
    // must still end with 0.
    const InstallerRun missing = RunInstaller(settings, options);
    ASSERT_EQ(missing.status, 0) << missing.err;
    EXPECT_NE(missing.err.find("polkit action could not be written"), std::string::npos)
        << missing.err;

    fs::create_directories(settings.root() + "/actions");
    // The first run already installed at this prefix, so without --force this one would be
    // refused.
    const InstallerRun run = RunInstaller(settings, "--force " + options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ModeOf(policy), 0644u);
    const std::string text = testsupport::ReadFile(policy);
    // In XML element text &, < and > are written as entities, while a double quote may stand as it
    // is.
    const std::string escaped = settings.root() + "/opt/a&amp;b&lt;c&gt;\"d/darirudizi";
    for (const std::string& part :
         {std::string("<action id=\"org.darirudizi.background\">"),
          std::string("<allow_any>no</allow_any>"),
          std::string("<allow_inactive>no</allow_inactive>"),
          std::string("<allow_active>auth_admin_keep</allow_active>"),
          "<annotate key=\"org.freedesktop.policykit.exec.path\">" + escaped + "</annotate>",
          std::string(
              "<annotate key=\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    // First and last occurrence coincide, so there is just one. Both would also be equal if the
    // text were absent, but the loop above has already required it.
    EXPECT_EQ(text.find("exec.path"), text.rfind("exec.path")) << "one program only";

    // An installation made before the action existed gets it from the run command's call.
    fs::remove(policy);
    // The installation is present and stays as it is, yet the removed action is written again.
    ASSERT_EQ(RunInstaller(settings, "--if-missing " + options).status, 0);
    EXPECT_NE(testsupport::ReadFile(policy).find(escaped), std::string::npos);
}

// Without options the installer takes the program and help file beside itself and installs into
// the user's data folder.
TEST_F(InstallerTest, FindsItsFilesBesideItself) {
    const std::string bin = settings.root() + "/bin";
    fs::create_directories(bin);
    // The installer is copied out of the build folder so that its neighbours are the ones this
    // test chooses.
    fs::copy_file(DARIRUDIZI_INSTALL_PROGRAM, bin + "/darirudizi-install");
    testsupport::WriteFile(bin + "/darirudizi", "beside");
    ::chmod((bin + "/darirudizi-install").c_str(), 0700);

    InstallerRun run = RunInstaller(settings, "", bin + "/darirudizi-install");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string installed = settings.root() + "/data/darirudizi";
    EXPECT_EQ(testsupport::ReadFile(installed + "/darirudizi"), "beside");
    EXPECT_FALSE(fs::exists(installed + "/Darirudizi.qch")); // none beside it: fine
    EXPECT_EQ(session::ReadFolderValue(session::Folder::Install, prompter), installed + "/");

    fs::remove(bin + "/darirudizi");
    // With --force the existing installation is no reason to refuse, so the status 1 comes from
    // the missing program, as the message confirms.
    run = RunInstaller(settings, "--force", bin + "/darirudizi-install");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("--program PATH"), std::string::npos) << run.err;
}

// A rebuild brings a new program and help file: the refresh puts them in place with their digest
// and leaves the settings, the database index and the databases as they were.
TEST_F(InstallerTest, RefreshReplacesOnlyTheProgramFiles) {
    // A refresh needs something to refresh: unlike --if-missing, it does not install at an empty
    // prefix.
    const InstallerRun none = RunInstaller(settings, arguments("--refresh"));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no installation"), std::string::npos) << none.err;

    ASSERT_EQ(RunInstaller(settings, arguments()).status, 0);
    ASSERT_TRUE(session::WriteConfigValue("Config6", "3", prompter));
    testsupport::WriteFile(prefix + "/Backup Files/Database Index", "sealed records");
    testsupport::WriteFile(prefix + "/Databases/mine", "database");
    testsupport::WriteFile(source + "/darirudizi", "rebuilt program");
    testsupport::WriteFile(source + "/Darirudizi.qch", "rebuilt help");

    const InstallerRun run = RunInstaller(settings, arguments("--refresh"));
    ASSERT_EQ(run.status, 0) << run.err;
    // Standard output carries the installed program's path on one line and nothing else, so a
    // caller can take it whole.
    EXPECT_EQ(run.out, prefix + "/darirudizi\n");
    EXPECT_EQ(testsupport::ReadFile(prefix + "/darirudizi"), "rebuilt program");
    EXPECT_EQ(ModeOf(prefix + "/darirudizi"), 0700u);
    const crypto::Md5Digest digest = crypto::MD5OfBytes("rebuilt program", 15);
    EXPECT_EQ(testsupport::ReadFile(prefix + "/App SC"),
              std::string(reinterpret_cast<const char*>(digest.data()), 16));
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Darirudizi.qch"), "rebuilt help");
    EXPECT_EQ(session::ReadConfigValue("Config6", prompter), "3");
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Backup Files/Database Index"), "sealed records");
    EXPECT_EQ(testsupport::ReadFile(prefix + "/Databases/mine"), "database");
}

// A sound player that turns any sound into a test failure; samples go through play, so both ways
// are caught.
struct NoNotices : ui::SoundPlayer {
    void play(const ui::SoundRequest& sound) override {
        ADD_FAILURE() << "the alarm " << sound.name << " sounded";
    }
    void playSample(const ui::SoundRequest& sound) override { play(sound); }
};

// Takes the digest from the system's md5sum, a second opinion independent of crypto::MD5OfBytes.
// The tool prints 32 hexadecimal digits and then the file name, so the first 32 characters are
// enough even if a long path is cut off by the buffer. Without a pipe or any output the result is
// empty and matches no digest.
std::string Md5sumOf(const std::string& path) {
    const std::string command = "md5sum '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    return read ? std::string(line).substr(0, 32) : std::string();
}

// The run command lays out an installation once and, at every start, brings it in step with the
// build before it starts the installed program: after a rebuild that program's self-check finds
// its digest file and its help file as built, and shows neither notice.
TEST_F(InstallerTest, TheRunCommandsInstallationPassesTheSelfCheckAfterARebuild) {
    const std::string build(platform::DirName(DARIRUDIZI_INSTALL_PROGRAM));
    const std::string fromBuild = "--prefix '" + prefix + "' --program '" + build +
                                  "/darirudizi' --help-file '" + build + "/Darirudizi.qch'";
    // The installation as an earlier build left it.
    ASSERT_EQ(RunInstaller(settings, arguments("--if-missing")).status, 0);

    // The run command's two steps.
    ASSERT_EQ(RunInstaller(settings, "--if-missing " + fromBuild).status, 0);
    // The step before left the earlier build's files alone, since an installation was there; it is
    // this refresh that brings in the built program and help file.
    const InstallerRun refreshed = RunInstaller(settings, "--refresh " + fromBuild);
    ASSERT_EQ(refreshed.status, 0) << refreshed.err;
    EXPECT_EQ(refreshed.out, prefix + "/darirudizi\n");

    // Ties the digest compiled into this test to the help file actually installed, before the
    // self-check is given the same constant.
    EXPECT_EQ(Md5sumOf(prefix + "/Darirudizi.qch"), crypto::MD5Hex(kBuiltHelpFileDigest));
    NoNotices sound;
    ui::NoStatusBar status;
    // Starts as not tested, so the intact result expected at the end has to come from the
    // self-check.
    int result = session::kProgramNotTested;
    int noAcls = 0;
    session::RunSelfCheck({.installFolder = prefix + "/",
                           .helpFileDigest = kBuiltHelpFileDigest,
                           .sound = sound,
                           .status = status,
                           .pump = {},
                           .showNotice = {},
                           .showResult = {},
                           .folderPermissions = {},
                           .selfCheckResult = result,
                           .noPersistentAcls = noAcls});
    EXPECT_EQ(result, session::kProgramIntact);
}

} // namespace
