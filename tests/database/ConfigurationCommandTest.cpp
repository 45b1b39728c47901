/*
 * Checks the validation of configuration values and the command that shows the sheets, with
 * settings held in memory and answers taken from a script. The table test edits values read from
 * freshly filled settings and hands them to CheckConfiguration with a made-up mount table. The
 * command tests put functions in place of the sheet: each gets the values shown and returns its
 * own values with the button that closed it. CommandRun keeps the settings, the prompts, the
 * values shown and the background starts, so that a test can look at them after run() returns.
 */
#include "database/ConfigurationCommand.h"

#include "session/ConfigValues.h"
#include "support/FixtureTree.h"
#include "support/MemorySettings.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using database::ConfigurationValues;
using session::Setting;
using namespace testsupport;

namespace {

// Every value stored as a new installation stores it, so nothing reads as a failed read.
MemorySettings FirstValues() {
    MemorySettings settings;
    // Going over AllSettings means that a setting added to that table is filled here without a
    // change to the tests.
    for (const session::SettingRule& rule : session::AllSettings())
        settings.put(rule.setting, std::string(rule.firstValue));
    return settings;
}

std::vector<std::string> Texts(const ScriptedPrompter& prompter) {
    return prompter.texts();
}

} // namespace

// What a confirmed sheet must pass, in order, with the message of the check that refuses it.
TEST(ConfigurationChecks, ValidationTable) {
    TempDir dir;
    // These three folders must exist on disk, because the location check tells a missing folder
    // from a present one. No folder "missing" is made, and the row that expects FileNotFound
    // relies on that.
    MakeDirs(dir.file("empty"));
    MakeDirs(dir.file("volatile"));
    MakeDirs(dir.file("kernel"));
    const std::string volatileFolder = dir.file("volatile");
    const std::string kernelFolder = dir.file("kernel");
    // The file system of a folder is taken from this table, not from the real system: the
    // temporary folders are ordinary ones, but the entries below make "volatile" a tmpfs mount and
    // "kernel" a sysfs mount. "empty" lies under neither, so the ext4 entry at / covers it.
    const platform::MountTable mounts =
        platform::MountTable::Parse("1 0 254:0 / / rw - ext4 /dev/vda rw\n"
                                    "2 1 0:40 / " +
                                    volatileFolder +
                                    " rw - tmpfs tmpfs rw\n"
                                    "3 1 0:41 / " +
                                    kernelFolder + " rw - sysfs sysfs rw\n");
    const std::string kRecipient = database::kRecipientRefused;
    const std::string kRefused = database::kBackupCharacterRefused;

    struct Case {
        const char* what;
        std::function<void(ConfigurationValues&)> change;
        std::vector<std::string> messages; // empty: accepted
        std::string storedFolder = {};     // the backup folder as stored, when accepted
    };
    // Sets the switch along with the address, since the address is judged only while mail is on:
    // "a.b" is refused through this helper but accepted in the row that leaves mail off.
    const auto mail = [](std::string address) {
        return [address](ConfigurationValues& v) {
            v.emailNotification = true;
            v.emailRecipient = address;
        };
    };
    // Leaves backupEachDatabase as installed. The refusal of "D" depends on that switch being on,
    // as the row that turns it off shows.
    const auto character = [](std::string c) {
        return [c](ConfigurationValues& v) { v.backupCharacter = c; };
    };
    // The folder counts only when copies do not go beside the database, so the switch must be
    // turned off for the entry to be checked at all.
    const auto folder = [](std::string f) {
        return [f](ConfigurationValues& v) {
            v.backupBesideDatabase = false;
            v.backupFolder = f;
        };
    };
    const std::vector<Case> cases = {
        {"as installed", [](ConfigurationValues&) {}, {}},
        {"plain address", mail("admin@example.org"), {}},
        {"no dot", mail("a@b"), {kRecipient}},
        {"no at sign", mail("a.b"), {kRecipient}},
        {"an option", mail("-x@y.z"), {kRecipient}},
        {"a header", mail("a@b.c\nBcc: x"), {kRecipient}},
        {"two addresses", mail("a@b.c, d@e.f"), {kRecipient}},
        {"empty address", mail(""), {kRecipient}},
        {"any address while mail is off",
         [](ConfigurationValues& v) { v.emailRecipient = "a.b"; },
         {}},
        {"D", character("D"), {kRefused}},
        {"P", character("P"), {kRefused}},
        {"R", character("R"), {kRefused}},
        {"S", character("S"), {kRefused}},
        {"d", character("d"), {kRefused}},
        {"a", character("a"), {kRefused}},
        {"/", character("/"), {kRefused}},
        {".", character("."), {kRefused}},
        {"~", character("~"), {}},
        {"empty character", character(""), {database::kBackupCharacterMissing}},
        {"D while database copies are off",
         [](ConfigurationValues& v) {
             v.backupEachDatabase = false;
             v.backupCharacter = "D";
         },
         {}},
        {"empty location", folder(""), {database::kBackupFolderMissing}},
        {"every file system", folder("*"), {}, "*"},
        {"an existing empty folder", folder(dir.file("empty")), {}, dir.file("empty") + "/"},
        {"a roundabout spelling of it",
         folder(dir.path() + "//volatile/../empty/."),
         {},
         dir.file("empty") + "/"},
        {"a missing folder",
         folder(dir.file("missing")),
         {dir.file("missing") + " is not a valid location.\nReason: FileNotFound."}},
        {"a relative folder",
         folder("empty"),
         {"empty is not a valid location.\nReason: BadPath."}},
        {"a folder on tmpfs", folder(volatileFolder), {}, volatileFolder + "/"},
        {"a folder on sysfs",
         folder(kernelFolder),
         {kernelFolder + " is not a valid location.\nIt lies on sysfs, a virtual file system of "
                         "the kernel, which holds no files to check."}},
        {"the mail check comes first",
         [&](ConfigurationValues& v) {
             // Both entries are wrong, yet one message is expected: the checks stop at the first
             // refusal instead of collecting them.
             mail("a@b")(v);
             character("D")(v);
         },
         {kRecipient}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings and values are built anew for each row, so a change made by one row can't reach
        // the next.
        MemorySettings settings = FirstValues();
        ConfigurationValues values = database::ReadConfigurationValues(settings);
        c.change(values);
        ScriptedPrompter prompter;
        // The values are passed to be changed as well as checked: an accepted folder is rewritten
        // in place. The roundabout spelling "//volatile/../empty/." under the temporary folder
        // comes back as its "empty/" with one closing slash, while "*" stays as it is.
        EXPECT_EQ(database::CheckConfiguration(values, mounts, prompter), c.messages.empty());
        EXPECT_EQ(Texts(prompter), c.messages);
        // Rows without a storedFolder skip this comparison; for them only the verdict and the
        // messages count.
        if (!c.storedFolder.empty()) {
            EXPECT_EQ(values.backupFolder, c.storedFolder);
        }
    }
}

namespace {

// Runs the command with sheets that each take one turn of the script, and records what the
// sheets were shown.
struct CommandRun {
    MemorySettings settings = FirstValues();
    ScriptedPrompter prompter;
    platform::MountTable mounts = platform::MountTable::Parse("1 0 254:0 / / rw - ext4 x rw\n");
    // One function for each sheet the command is expected to show, in order; the bool in the
    // outcome tells whether the sheet was confirmed.
    std::vector<std::function<database::SheetOutcome(const ConfigurationValues&)>> sheets;
    // Grows over all runs of the same object and is not cleared by run(), so the first sheet of a
    // second run follows the last of the first.
    std::vector<ConfigurationValues> shown;
    std::vector<bool> backgroundStarts;

    std::optional<ConfigurationValues> run() {
        // Local to the call, so every run starts again with the first function in sheets.
        size_t next = 0;
        return database::RunConfigurationCommand(
            {settings, prompter, mounts,
             [&](const ConfigurationValues& values) {
                 shown.push_back(values);
                 // at() throws when the command asks for more sheets than the test supplied, so
                 // one sheet too many fails the test instead of reading past the end.
                 return sheets.at(next++)(values);
             },
             [&](bool on) { backgroundStarts.push_back(on); }});
    }
};

// A sheet that changes every page and is closed with the given button.
database::SheetOutcome ChangeEverything(const ConfigurationValues& shown, bool confirmed) {
    // Starts from the values shown, so fields not set below keep what the command passed in. The
    // new values must pass the checks, or the confirmed case would be refused and ask for another
    // sheet: mail is turned on, so the recipient has to be a full address, and "#" has to be an
    // allowed backup character.
    ConfigurationValues v = shown;
    v.backupCharacter = "#";
    v.backupListedFiles = false;
    v.silentCountdown = false;
    v.changeSound = 4;
    v.changeSoundFile = "/sounds/bell.wav";
    v.backgroundChecking = true;
    v.rowsPerPage = 2000;
    v.recentListLength = 3;
    v.infoBarSeconds = 9;
    v.themedProgressBars = true;
    v.emailNotification = true;
    v.emailRecipient = "root@example.org";
    v.emailTimeoutMinutes = 7;
    return {confirmed, v};
}

} // namespace

TEST(ConfigurationCommand, CancelAfterChangesOnEveryPageStoresNothing) {
    CommandRun command;
    // A copy, because the command works on command.settings itself; it must be taken before run().
    const MemorySettings before = command.settings;
    command.sheets = {[](const ConfigurationValues& v) { return ChangeEverything(v, false); }};
    EXPECT_EQ(command.run(), std::nullopt);
    // Compares every setting in the rule table, not just those the sheet changed, so a stray write
    // to an unrelated one is caught too.
    for (const session::SettingRule& rule : session::AllSettings())
        EXPECT_EQ(*command.settings.stored(rule.setting), *before.stored(rule.setting))
            << rule.name;
    EXPECT_TRUE(command.backgroundStarts.empty());
    EXPECT_TRUE(command.prompter.texts().empty());
}

TEST(ConfigurationCommand, ConfirmedValuesAreStoredInTheirStoredForms) {
    CommandRun command;
    command.sheets = {[](const ConfigurationValues& v) { return ChangeEverything(v, true); }};
    const std::optional<ConfigurationValues> stored = command.run();
    ASSERT_TRUE(stored);
    // Reads the raw stored text: switches become "0" or "1" and numbers plain decimal digits.
    const auto text = [&](Setting s) { return *command.settings.stored(s); };
    EXPECT_EQ(text(Setting::BackupCharacter), "#");
    EXPECT_EQ(text(Setting::BackupListedFiles), "0");
    EXPECT_EQ(text(Setting::ChangeSound), "4");
    EXPECT_EQ(text(Setting::ChangeSoundFile), "/sounds/bell.wav");
    EXPECT_EQ(text(Setting::RowsPerPage), "2000");
    EXPECT_EQ(text(Setting::RecentListLength), "3");
    EXPECT_EQ(text(Setting::EmailRecipient), "root@example.org");
    EXPECT_EQ(text(Setting::EmailTimeoutMinutes), "7");
    EXPECT_EQ(text(Setting::ThemedProgressBars), "1");
    // Exactly one call, with true: a second start or a stop would make the vector differ.
    EXPECT_EQ(command.backgroundStarts, std::vector<bool>{true});
    EXPECT_EQ(database::RecentListLengthOf(*stored), 3u);
    // The length itself stays 3 here; with the list switched off the function must answer 0 all
    // the same.
    ConfigurationValues off = *stored;
    off.recentListOn = false;
    EXPECT_EQ(database::RecentListLengthOf(off), 0u);
}

// The warning comes whichever button closed the sheet; No turns encryption on.
TEST(ConfigurationCommand, TheUnencryptedBackupWarningStoresNForNoAndPForYes) {
    for (const auto& [answer, stored] :
         {std::pair{ui::Answer::No, "N"}, std::pair{ui::Answer::Yes, "P"}}) {
        CommandRun command;
        // The stored "P" is what brings up the question, so it has to be set before the run.
        command.settings.put(Setting::EncryptBackupFiles, "P");
        command.prompter.queue(answer);
        // The sheet hands its values back unchanged, so a different stored setting can only come
        // from the answer to the question.
        command.sheets = {[](const ConfigurationValues& v) {
            return database::SheetOutcome{true, v};
        }};
        ASSERT_TRUE(command.run());
        EXPECT_EQ(*command.settings.stored(Setting::EncryptBackupFiles), stored);
        EXPECT_EQ(command.prompter.texts(),
                  std::vector<std::string>{database::kUnencryptedBackupsQuestion});
    }
    // After Cancel the question is still asked, and nothing is stored.
    CommandRun cancelled;
    cancelled.settings.put(Setting::EncryptBackupFiles, "P");
    // The same No that stores "N" after a confirmed sheet must leave "P" in place here.
    cancelled.prompter.queue(ui::Answer::No);
    cancelled.sheets = {[](const ConfigurationValues& v) {
        return database::SheetOutcome{false, v};
    }};
    EXPECT_FALSE(cancelled.run());
    EXPECT_EQ(cancelled.prompter.texts().size(), 1u);
    EXPECT_EQ(*cancelled.settings.stored(Setting::EncryptBackupFiles), "P");
}

// A refused sheet is followed by a sheet of the stored values, and 65,000 rows are stored but
// show as the default next time.
TEST(ConfigurationCommand,
     ARefusedSheetIsFollowedByTheStoredValuesAndOutOfRangePagesShowTheDefault) {
    CommandRun command;
    command.sheets = {
        [](const ConfigurationValues& v) {
            ConfigurationValues refused = v;
            refused.backupCharacter = "D";
            // The row count goes in with the refused character to show that nothing from a refused
            // sheet is kept. The number itself is no reason for refusal: the next sheet confirms
            // the same 65000 and it is stored.
            refused.rowsPerPage = 65000;
            return database::SheetOutcome{true, refused};
        },
        [](const ConfigurationValues& v) {
            ConfigurationValues changed = v;
            changed.rowsPerPage = 65000;
            return database::SheetOutcome{true, changed};
        },
        [](const ConfigurationValues& v) {
            return database::SheetOutcome{false, v};
        },
    };
    ASSERT_TRUE(command.run());
    ASSERT_EQ(command.shown.size(), 2u);
    EXPECT_EQ(command.shown[1], command.shown[0]) << "the refused entries are gone";
    EXPECT_EQ(command.prompter.texts(),
              std::vector<std::string>{database::kBackupCharacterRefused});
    EXPECT_EQ(*command.settings.stored(Setting::RowsPerPage), "65000");

    // Reads the stored 65000 back. The first run showed two sheets, so shown[2] is the first sheet
    // of this run, where the out-of-range count appears as 10000.
    command.run();
    EXPECT_EQ(command.shown[2].rowsPerPage, 10000);
}
