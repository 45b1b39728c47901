/*
 * Checks how settings are stored in a registry kept as files and read back as numbers, switches,
 * texts and folders, and how the logon entry follows from them. Many tests write through the
 * session functions and read through platform::Registry, which pins down the key layout as well as
 * the values. The scripted prompter collects the messages, and that is how a test tells a silent
 * fall back to a default from one announced with "Registry error.". The later tests go on to the
 * Run value and the autostart desktop file, both built from the stored install folder.
 */
#include "session/ConfigValues.h"

#include "platform/FileFacts.h"
#include "platform/Registry.h"
#include "session/RegistrySettings.h"
#include "support/FixtureTree.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::RegRoot;
using session::Setting;
namespace reg = platform::reg;

// GoogleTest builds this fixture anew for each test. Member order matters: settings comes first,
// so it is set up before the objects that read the registry and torn down after them, and prompter
// comes before configured, which is built on it.
class ConfigValuesTest : public ::testing::Test {
protected:
    testsupport::ScopedSettings settings;
    testsupport::ScriptedPrompter prompter;
    session::RegistrySettings configured{prompter};
    platform::Registry registry;

    // Uses the quiet writer, so preparing a value adds no message to those a test counts. The
    // ASSERT leaves only this helper; the calling test goes on after a failure.
    void store(std::string_view name, std::string_view text) {
        ASSERT_TRUE(session::WriteConfigValueQuietly(name, text));
    }
    // Takes the name without the "Software\Darirudizi\" prefix. It uses EXPECT because ASSERT
    // needs a function that returns void.
    std::string stored(std::string_view name) {
        std::string text;
        EXPECT_EQ(registry.queryDefaultText(RegRoot::CurrentUser,
                                            "Software\\Darirudizi\\" + std::string(name), text),
                  reg::kSuccess);
        return text;
    }
    std::vector<std::string> messages() const { return prompter.texts(); }
};

TEST_F(ConfigValuesTest, ValuesLiveAsDefaultTextsOfTheirOwnKeys) {
    EXPECT_TRUE(session::WriteConfigValue("Backup\\Backup Database Index", "41", prompter));
    std::string text;
    // The path is in lower case on purpose: key names are matched without regard to case.
    ASSERT_EQ(registry.queryDefaultText(RegRoot::CurrentUser,
                                        "software\\darirudizi\\backup\\backup database index",
                                        text),
              reg::kSuccess);
    EXPECT_EQ(text, "41");
    platform::RegKey key;
    ASSERT_EQ(registry.openKey(RegRoot::CurrentUser,
                               "Software\\Darirudizi\\Backup\\Backup Database Index",
                               platform::RegAccess::Read, key),
              reg::kSuccess);
    platform::RegValueData value;
    ASSERT_EQ(key.queryValue("", value), reg::kSuccess);
    EXPECT_EQ(value.type, reg::kSz);
    // The length 3 is given so that the closing NUL is compared too; without it the string would
    // end after "41". The text query above returned the same value without the NUL.
    EXPECT_EQ(value.data, std::string("41\0", 3));
    EXPECT_TRUE(messages().empty());
}

// The text read, the message and the number the readers make of it.
TEST_F(ConfigValuesTest, ReadTable) {
    // One stored text with the number expected from it, and whether reading it must show "Registry
    // error.".
    struct Case {
        const char* label;
        const char* stored; // nullptr: the key does not exist
        Setting setting;
        int64_t number;
        bool message;
    };
    // Both texts have the value 7, so only their length decides: 258 zeros and the digit make 259
    // characters, 259 zeros and the digit make 260.
    const std::string longest = std::string(258, '0') + "7";
    const std::string tooLong = std::string(259, '0') + "7";
    // Text that can be read but gives no usable number falls back to the default silently; a
    // missing key or a text that is too long also shows the message. For RecentListLength "abc"
    // and "11" both give 10 while "0" stays 0, so a text without a number is not taken as zero.
    // For RowsPerPage 64999 is kept, but 65000 and 999 give 10000.
    const Case cases[] = {
        {"leading number", "7x", Setting::RecentListLength, 7, false},
        {"blanks and sign", "  +3", Setting::ChangeSound, 3, false},
        {"no number", "abc", Setting::RecentListLength, 10, false},
        {"missing key", nullptr, Setting::InfoBarSeconds, 5, true},
        {"out of kept range", "11", Setting::RecentListLength, 10, false},
        {"zero kept", "0", Setting::RecentListLength, 0, false},
        {"negative", "-1", Setting::EmailTimeoutMinutes, 1, false},
        {"Config15 65000", "65000", Setting::RowsPerPage, 10000, false},
        {"Config15 64999", "64999", Setting::RowsPerPage, 64999, false},
        {"Config15 999", "999", Setting::RowsPerPage, 10000, false},
        {"interval any number", "100", Setting::CheckingHours, 100, false},
        {"259 characters fit", longest.c_str(), Setting::CheckingMinutes, 7, false},
        {"260 characters do not", tooLong.c_str(), Setting::CheckingSeconds, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        prompter.clear();
        const std::string name(session::RuleOf(c.setting).name);
        // A null text removes the key, so the missing case does not depend on what was stored
        // before. The result of the removal is ignored, as the key may not be there.
        if (c.stored)
            store(name, c.stored);
        else
            registry.deleteTree(RegRoot::CurrentUser, "Software\\Darirudizi\\" + name);
        EXPECT_EQ(configured.number(c.setting), c.number);
        EXPECT_EQ(prompter.sawText("Registry error."), c.message);
    }

    // Cleared so that the count below covers only the three direct reads.
    prompter.clear();
    store("Config3", longest);
    EXPECT_EQ(session::ReadConfigValue("Config3", prompter), longest);
    store("Config3", tooLong);
    EXPECT_EQ(session::ReadConfigValue("Config3", prompter), "");
    EXPECT_EQ(session::ReadConfigValue("Config99", prompter), "");
    // The text that is too long and the missing Config99 give one message each; both come back as
    // an empty string, so only the message shows that the read failed.
    ASSERT_EQ(prompter.shown().size(), 2u);
    for (const auto& m : prompter.shown()) {
        EXPECT_EQ(m.text, "Registry error.");
        EXPECT_EQ(m.icon, ui::Icon::Error);
        EXPECT_EQ(m.buttons, ui::Buttons::Ok);
    }
}

TEST_F(ConfigValuesTest, SwitchesTextsAndTheBackupCharacter) {
    // Case matters for this switch, and "N" does not mean no: "N" reads as on and "n" as off.
    store("Config17", "n");
    EXPECT_FALSE(configured.isOn(Setting::EncryptBackupFiles));
    store("Config17", "N");
    EXPECT_TRUE(configured.isOn(Setting::EncryptBackupFiles));
    store("Config2", "2");
    EXPECT_TRUE(configured.isOn(Setting::BackupEachDatabase)); // out of range: default 1
    store("Config21", "x");
    EXPECT_FALSE(configured.isOn(Setting::ThemedProgressBars));
    EXPECT_FALSE(configured.isOn(Setting::BackgroundChecking)); // missing
    // The one message comes from the missing Background Checking key. The unusable texts in
    // Config2 and Config21 fell back without one.
    EXPECT_EQ(messages(), std::vector<std::string>{"Registry error."});

    // An empty text or one that starts with a control character gives "~"; printable characters
    // are kept. In "\x01z" the escape ends before the z, which is no hex digit, so the text has
    // two characters.
    for (const auto& [text, shown] : std::vector<std::pair<std::string, std::string>>{
             {"", "~"}, {"\x01z", "~"}, {"\x7F", "~"}, {"#", "#"}, {"D", "D"}}) {
        store("Config1", text);
        EXPECT_EQ(configured.text(Setting::BackupCharacter), shown) << text;
    }

    // Switches do not share one pair of letters: off is "P" for Config17, while on is "Y" for
    // Background Checking and "1" for Config23.
    configured.setOn(Setting::EncryptBackupFiles, false);
    configured.setOn(Setting::BackgroundChecking, true);
    configured.setOn(Setting::EmailNotification, true);
    // Numbers are written without a range check. The 65000 is stored as it is, and the limit
    // applies only when it is read, where it gives 10000.
    configured.setNumber(Setting::RowsPerPage, 65000);
    configured.setNumber(Setting::RecentListLength, -3);
    EXPECT_EQ(stored("Config17"), "P");
    EXPECT_EQ(stored("Background Checking"), "Y");
    EXPECT_EQ(stored("Config23"), "1");
    EXPECT_EQ(stored("Config15"), "65000");
    EXPECT_EQ(stored("Config6"), "-3");
    // Asking for a number from a folder setting is a programming error, so it throws instead of
    // showing a message.
    EXPECT_THROW(configured.number(Setting::BackupDatabaseFolder), std::logic_error);
}

TEST_F(ConfigValuesTest, AFailedWriteShowsTheMessage) {
    // A value key that is a file where a folder should be cannot be written.
    testsupport::WriteFile(settings.registryRoot() + "/HKEY_CURRENT_USER/Software/Darirudizi", "x");
    EXPECT_FALSE(session::WriteConfigValue("Config2", "1", prompter));
    EXPECT_EQ(messages(), std::vector<std::string>{"Registry error."});
    prompter.clear();
    // The quiet writer fails in the same way but shows nothing, so its caller has to look at the
    // result.
    EXPECT_FALSE(session::WriteConfigValueQuietly("Backup\\Backup Database Index", "1"));
    EXPECT_TRUE(messages().empty());
}

// A missing key, an empty text and a relative path are each refused with one message, three in
// all. The test never creates the folder it reads at the end, so a folder does not have to exist
// to be accepted.
TEST_F(ConfigValuesTest, FolderValuesRefuseAnythingButAnAbsoluteFolder) {
    EXPECT_EQ(session::ReadFolderValue(session::Folder::Install, prompter), std::nullopt);
    store("Checking Schedule Directory", "");
    EXPECT_EQ(session::ReadFolderValue(session::Folder::CheckingSchedule, prompter), std::nullopt);
    store("Changed Files Directory", "relative/");
    EXPECT_EQ(session::ReadFolderValue(session::Folder::ChangedFiles, prompter), std::nullopt);
    EXPECT_EQ(messages().size(), 3u);
    prompter.clear();
    store("Backup\\Backup Files Directory", "/srv/d/Backup Files/");
    EXPECT_EQ(session::ReadFolderValue(session::Folder::BackupFiles, prompter),
              "/srv/d/Backup Files/");
    EXPECT_TRUE(messages().empty());
}

// Every folder setting reads as a folder ending in "/", and names join to it with one separator,
// whether or not the stored text has its final "/".
TEST_F(ConfigValuesTest, FolderValuesEndInOneSeparatorWithOrWithoutTheStoredOne) {
    const struct {
        session::Folder folder;
        const char* stored;
    } cases[] = {
        {session::Folder::Install, "/srv/dz"},
        {session::Folder::Install, "/srv/dz/"},
        {session::Folder::BackupFiles, "/srv/dz/Backup Files"},
        {session::Folder::BackupFiles, "/srv/dz/Backup Files/"},
        {session::Folder::CheckingSchedule, "/srv/dz/Checking Schedule"},
        {session::Folder::CheckingSchedule, "/srv/dz/Checking Schedule/"},
        {session::Folder::ChangedFiles, "/srv/dz/Changed Files"},
        {session::Folder::ChangedFiles, "/srv/dz/Changed Files/"},
    };
    for (const auto& c : cases) {
        store(session::FolderValueName(c.folder), c.stored);
        // For "/srv/dz" and "/srv/dz/" alike the expected folder is "/srv/dz/", and the joined
        // name "/srv/dz/Database Index".
        std::string expected = c.stored;
        if (expected.back() != '/')
            expected += '/';
        const std::optional<std::string> folder = session::ReadFolderValue(c.folder, prompter);
        EXPECT_EQ(folder, expected) << c.stored;
        // If the read gave no folder, the comparison above has already failed; value_or keeps this
        // line from throwing as well.
        EXPECT_EQ(platform::InFolder(folder.value_or(""), "Database Index"),
                  expected + "Database Index");
        // Joining to the text as stored gives the same path, so InFolder adds the separator itself
        // where it is missing.
        EXPECT_EQ(platform::InFolder(c.stored, "Database Index"), expected + "Database Index");
    }
    EXPECT_EQ(session::RunCommandLine("/srv/dz"), "\"/srv/dz/darirudizi\" /Background");
    EXPECT_TRUE(messages().empty());
}

// A desktop file's Exec value is escaped twice: once for the quoted argument, then again as a
// string value. So $ becomes \$ and then \\$, and one backslash ends as four; the C++ literals
// double each of these once more. The % is doubled because a single one would start a field code.
TEST(AutostartExec, QuotesAndEscapesThePath) {
    EXPECT_EQ(session::AutostartExecValue("/opt/dz/darirudizi"),
              "pkexec \"/opt/dz/darirudizi\" /Background");
    EXPECT_EQ(session::AutostartExecValue("/a b/$x`y\"z\\w%u/darirudizi"),
              "pkexec \"/a b/\\\\$x\\\\`y\\\\\"z\\\\\\\\w%%u/darirudizi\" /Background");
    // A line break becomes a backslash and an n, which keeps the Exec value on one line.
    EXPECT_EQ(session::AutostartExecValue("/n\nl/darirudizi"),
              "pkexec \"/n\\nl/darirudizi\" /Background");
}

// Adds access to the two places a background start is recorded: the Run value and the autostart
// desktop file.
class RunEntryTest : public ConfigValuesTest {
protected:
    // Returns the data exactly as stored, so a closing NUL would show up in the comparison.
    std::string runValue() {
        platform::RegKey run;
        EXPECT_EQ(registry.openKey(RegRoot::CurrentUser, session::kRunKey,
                                   platform::RegAccess::Read, run),
                  reg::kSuccess);
        platform::RegValueData value;
        EXPECT_EQ(run.queryValue("darirudizi", value), reg::kSuccess);
        EXPECT_EQ(value.type, reg::kSz);
        return value.data;
    }
    // Can be built from settings because the base class is complete by the time this member is
    // initialized.
    const std::string autostart = settings.root() + "/config/autostart/darirudizi.desktop";
};

TEST_F(RunEntryTest, BackgroundStartWritesAndRemovesTheLogonEntry) {
    platform::RegKey run;
    // The Run key has to exist beforehand; without it the entry goes to a fallback key, as the
    // next test shows.
    ASSERT_EQ(registry.createKey(RegRoot::CurrentUser, session::kRunKey, run), reg::kSuccess);
    // The blank in the folder name shows why the command is quoted, and the final "/" must not be
    // doubled in it.
    store("Install Directory", "/opt/my dz/");

    session::WriteBackgroundStart(true, prompter);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(stored("Background Checking"), "Y");
    EXPECT_EQ(runValue(), "\"/opt/my dz/darirudizi\" /Background"); // no terminating NUL
    ASSERT_TRUE(std::filesystem::exists(autostart));
    const std::string desktop = testsupport::ReadFile(autostart);
    // The line breaks on both sides make this match a whole line, not part of a longer one.
    EXPECT_NE(desktop.find("\nExec=pkexec \"/opt/my dz/darirudizi\" /Background\n"),
              std::string::npos)
        << desktop;
    EXPECT_EQ(desktop.rfind("[Desktop Entry]\n", 0), 0u);

    // Turning it off empties the Run value but does not delete it, as runValue still expects to
    // find it. The desktop file is deleted.
    session::WriteBackgroundStart(false, prompter);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(stored("Background Checking"), "N");
    EXPECT_EQ(runValue(), "");
    EXPECT_FALSE(std::filesystem::exists(autostart));
}

TEST_F(RunEntryTest, WithoutTheRunKeyTheEntryGoesToItsFallbackKey) {
    store("Install Directory", "/opt/dz/");
    session::WriteRunEntry(true, prompter);
    EXPECT_EQ(messages(), std::vector<std::string>{"Registry error."}); // the failed open
    std::string text;
    // The fallback is a key of its own below the Run path, with the command as its default text.
    // The failed open showed a message but did not stop the write, and the desktop file is written
    // too.
    ASSERT_EQ(registry.queryDefaultText(RegRoot::CurrentUser,
                                        std::string(session::kRunKey) + "\\Darirudizi", text),
              reg::kSuccess);
    EXPECT_EQ(text, "\"/opt/dz/darirudizi\" /Background");
    EXPECT_TRUE(std::filesystem::exists(autostart));

    // Turning it on without a readable install folder writes no entry at all.
    prompter.clear();
    // The first write left this file in place; unless it is removed, its absence at the end could
    // not be checked.
    std::filesystem::remove(autostart);
    registry.deleteTree(RegRoot::CurrentUser, "Software\\Darirudizi\\Install Directory");
    session::WriteRunEntry(true, prompter);
    EXPECT_EQ(messages(), std::vector<std::string>{"Registry error."});
    EXPECT_FALSE(std::filesystem::exists(autostart));
}

// Run through sudo, the program writes the logon entry into the autostart folder of the user who
// ran sudo, as that user's own file, and never through a symlink that user planted.
TEST_F(RunEntryTest, TheLogonEntryIsTheInvokingUsersOwn) {
    // Giving files to another user needs root, so the test is skipped for anyone else.
    if (geteuid() != 0)
        GTEST_SKIP() << "writes for another user";
    constexpr uint32_t kNobody = 65534;
    testsupport::TempDir home;
    ASSERT_EQ(chown(home.path().c_str(), kNobody, kNobody), 0);
    // sudo puts the id of the user who ran it in SUDO_UID. It must be the same number as kNobody,
    // or the lookup below finds no account.
    testsupport::ScopedEnv sudo("SUDO_UID", "65534");
    // Takes the place of the system's account list, so that the user's home is the temporary
    // folder. Any other id gives no account.
    const platform::AccountLookup lookUp =
        [&](uint32_t uid) -> std::optional<platform::UserAccount> {
        if (uid != kNobody)
            return std::nullopt;
        return platform::UserAccount{kNobody, kNobody, home.path()};
    };
    platform::RegKey run;
    ASSERT_EQ(registry.createKey(RegRoot::CurrentUser, session::kRunKey, run), reg::kSuccess);
    store("Install Directory", "/opt/dz/");
    // lstat reports on a symlink itself and does not follow it. If it fails, the zeroed facts read
    // as root's, so the comparison with nobody fails as well.
    const auto ownerOf = [](const std::string& path) {
        struct stat facts {};
        EXPECT_EQ(lstat(path.c_str(), &facts), 0) << path;
        return std::pair{facts.st_uid, facts.st_gid};
    };
    const std::pair nobody{kNobody, kNobody};
    const std::string entry = home.file(".config/autostart/darirudizi.desktop");

    session::WriteBackgroundStart(true, prompter, lookUp);
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    EXPECT_FALSE(std::filesystem::exists(autostart)) << "root's own autostart folder";
    ASSERT_TRUE(std::filesystem::is_regular_file(entry));
    // The folders made on the way must belong to the user too, not just the file, or the user
    // could not manage their own autostart entries.
    EXPECT_EQ(ownerOf(home.file(".config")), nobody);
    EXPECT_EQ(ownerOf(home.file(".config/autostart")), nobody);
    EXPECT_EQ(ownerOf(entry), nobody);
    EXPECT_NE(
        testsupport::ReadFile(entry).find("\nExec=pkexec \"/opt/dz/darirudizi\" /Background\n"),
        std::string::npos);

    // A symlink planted where the entry goes is replaced, not written through.
    testsupport::TempDir elsewhere;
    testsupport::WriteFile(elsewhere.file("passwd"), "root's");
    std::filesystem::remove(entry);
    std::filesystem::create_symlink(elsewhere.file("passwd"), entry);
    session::WriteRunEntry(true, prompter, lookUp);
    EXPECT_TRUE(messages().empty());
    // The file behind the link keeps its content, so nothing was written through it.
    EXPECT_EQ(testsupport::ReadFile(elsewhere.file("passwd")), "root's");
    // symlink_status does not follow links, so a regular file here means that the link itself was
    // replaced.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry)));

    // An empty Run value removes the entry.
    session::WriteBackgroundStart(false, prompter, lookUp);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(runValue(), "");
    // Looking without following links also catches a dangling symlink left at this place, which a
    // plain exists would report as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(entry)));

    // An autostart folder swapped for a symlink is refused.
    std::filesystem::remove(home.file(".config/autostart"));
    // The removal just before this works only on an empty folder, which it is now that the entry
    // is gone.
    std::filesystem::create_symlink(elsewhere.path(), home.file(".config/autostart"));
    session::WriteRunEntry(true, prompter, lookUp);
    EXPECT_EQ(messages(), std::vector<std::string>{"Registry error."});
    // The message alone would not prove the refusal; the folder behind the link must also have
    // received no entry.
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("darirudizi.desktop")));
}

} // namespace
