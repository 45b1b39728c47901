/*
 * Checks the add of every file system: when it asks about backup copies, how the chosen backup
 * mode reaches the settings, when its pre-scan stops early and how the result is worded. The
 * question is tested on a made-up mount table and free-space function, so no real volume is
 * measured. The tests built on StoreFixture share its files, settings and recorders between add,
 * pre-scan and checks, and clear the prompter before a step whose messages they compare. A backup
 * mode must be applied to the settings before the add runs.
 */
#include "StoreFixture.h"
#include "filecontents/add/AllFilesCommand.h"
#include "platform/FileError.h"
#include "support/PlainDatabaseStore.h"

#include <optional>

using namespace filecontents;
using namespace testsupport;

namespace {

// The backup folder on a file system of the given type, with the given bytes free.
struct BackupVolume {
    // Two mounts: an ext4 root and, below it, the backup folder with the type under test. The
    // context keeps the address of this object's own table, so a copy of a BackupVolume would
    // still point into the original and must not outlive it.
    BackupVolume(const std::string& folder, const char* fsType, std::optional<uint64_t> free)
        : mounts(platform::MountTable::Parse("1 0 254:0 / / rw - ext4 /dev/vda rw\n2 1 8:1 / " +
                                             folder + " rw - " + fsType + " /dev/sdb1 rw\n")) {
        context.backupFolder = folder;
        context.mounts = &mounts;
        // The answer is the same whatever path is asked about; nullopt stands for free space that
        // cannot be found out.
        context.freeSpace = [free](const std::string&) { return free; };
    }
    platform::MountTable mounts;
    PrescanContext context;
    PlainDatabaseStore storage{"/backup"}; // lists no database: its Backup File is empty
};

const std::string kNoRoom = std::string(kNoRoomForCopiesLead) + kAddWithoutCopiesText;
const std::string kTooLarge = std::string(kNoLargeFilesLead) + kAddWithoutCopiesText;

} // namespace

TEST(AllFiles, TheBackupQuestionsAskOnlyWhereTheCopiesCannotBeMade) {
    // The largest total FAT still takes here: 4096000000 goes on to the free-space check,
    // 4096000001 gets the too-large question however much room there is.
    constexpr uint64_t kLimit = 4096000000ULL;
    struct Case {
        const char* what;
        BackupMode mode;
        const char* fsType;
        std::optional<uint64_t> free;
        uint64_t bytes;
        ui::Answer answer;
        std::string asked; // empty: no question
        bool proceeds;
        BackupMode modeAfter;
    };
    const auto copies = BackupMode::Backup;
    const auto none = BackupMode::NoBackup;
    const auto yes = ui::Answer::Yes;
    const auto no = ui::Answer::No;
    // The free space must exceed the total: 999 of 1000 bytes passes unasked, 1000 of 1000 asks.
    // Yes proceeds and turns the mode into NoBackup; No stops and leaves the mode alone.
    const Case cases[] = {
        {"room enough", copies, "ext4", 1000, 999, no, "", true, copies},
        {"total equal to the free space", copies, "ext4", 1000, 1000, no, kNoRoom, false, copies},
        {"yes: no copies for this run", BackupMode::EncryptedBackup, "ext4", 1000, 5000, yes,
         kNoRoom, true, none},
        {"free space unknown", copies, "ext4", std::nullopt, 1, no, kNoRoom, false, copies},
        {"small total on FAT: the free space decides", copies, "vfat", 1000, 999, no, "", true,
         copies},
        {"at the FAT limit with too little room", copies, "vfat", 10, kLimit, no, kNoRoom, false,
         copies},
        {"above the FAT limit", copies, "vfat", uint64_t(1) << 50, kLimit + 1, no, kTooLarge, false,
         copies},
        {"above the FAT limit, yes", copies, "msdos", uint64_t(1) << 50, kLimit + 1, yes, kTooLarge,
         true, none},
        {"no copies: the free space is never looked at", none, "vfat", 0, kLimit + 1, no, "", true,
         none},
    };
    for (const Case& c : cases) {
        BackupVolume volume("/backup", c.fsType, c.free);
        ScriptedPrompter prompter;
        // Queued even for the cases that expect no question; a wrong question then shows up in the
        // texts below.
        prompter.queue(c.answer);
        // The call may change the mode in place, so it gets a copy and the case keeps its starting
        // value.
        BackupMode mode = c.mode;
        EXPECT_EQ(AllFilesMayProceed(c.bytes, mode, volume.context, volume.storage, prompter),
                  c.proceeds)
            << c.what;
        EXPECT_EQ(mode, c.modeAfter) << c.what;
        const std::vector<std::string> asked =
            c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked};
        EXPECT_EQ(prompter.texts(), asked) << c.what;
        if (!c.asked.empty()) {
            EXPECT_EQ(prompter.shown().at(0).icon, ui::Icon::Question) << c.what;
        }
    }
}

TEST(AllFiles, TheRunsBackupChoiceReplacesTheConfiguredOneBothWays) {
    struct Case {
        BackupMode mode;
        bool configuredCopies;
        const char* configuredLetter;
        bool copies;
        const char* letter;
    };
    // Each row starts from settings that the mode has to overturn, so a value left untouched
    // fails. NoBackup changes the letter too, from N to P, although no copy is made.
    const Case cases[] = {
        {BackupMode::Backup, false, "N", true, "P"},
        {BackupMode::EncryptedBackup, false, "P", true, "N"},
        {BackupMode::NoBackup, true, "N", false, "P"},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        WriteFile(f.tree + "/a", "alpha");
        f.settings.backupFiles = c.configuredCopies;
        f.settings.storageText = c.configuredLetter;
        ApplyBackupMode(f.settings, c.mode);
        EXPECT_EQ(f.settings.backupFiles, c.copies);
        EXPECT_EQ(f.settings.storageText, c.letter);
        ASSERT_EQ(f.add().end, AddEnd::Finished);
        // The add must have acted on the changed settings: a copy is found exactly when the mode
        // asks for one.
        const auto copy = crypto::FindBackupCopy(f.backupAccess(), f.tree + "/a");
        ASSERT_EQ(copy.has_value(), c.copies);
        if (c.copies) {
            EXPECT_EQ(copy->entry.letter, c.letter[0]); // the Backup Index line's letter
            EXPECT_EQ(f.restore(f.tree + "/a"), "alpha");
        }
    }
}

TEST(AllFiles, ADatabaseThatListsFilesGetsTheAdviceAndNothingIsWalked) {
    StoreFixture f;
    WriteFile(f.tree + "/a", "alpha");
    ASSERT_EQ(f.add().end, AddEnd::Finished);
    f.prompter.clear();
    PrescanContext context;
    context.databasePath = f.database;
    context.mounts = &f.table;
    std::vector<AddCriteria> shown;
    const CriteriaDialogFunction dialog = [&](const AddCriteria& showing) {
        shown.push_back(showing);
        AddCriteria chosen = showing;
        // Asks for copies although the dialog came up with NoBackup; the advice must come all the
        // same, with no backup question beside it.
        chosen.backupMode = BackupMode::Backup;
        return std::optional<AddCriteria>(chosen);
    };
    const SearchWindowFactory noWindow = []() -> std::unique_ptr<ui::Progress> {
        ADD_FAILURE() << "a search window was opened";
        return nullptr;
    };
    EXPECT_TRUE(PrescanAddAllFiles(dialog, context, f.storage, f.prompter, noWindow).cancelled);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].backupMode, BackupMode::NoBackup);
    EXPECT_FALSE(shown[0].notifyNotAddable);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{kAllFilesAdvice});

    // Its stored file gone: a file error that names the cause.
    platform::RemoveIfExists(f.database);
    // ADD_FAILURE throws no FileError, so the handler below sees just the pre-scan's own error.
    try {
        PrescanAddAllFiles(dialog, context, f.storage, f.prompter, noWindow);
        ADD_FAILURE() << "no error";
    } catch (const platform::FileError& error) {
        EXPECT_EQ(error.causeName(), "FileNotFound.");
    }
}

TEST(AllFiles, AnEmptyDatabaseIsCountedWithoutBeingDecryptedAndAsksBeforeProceeding) {
    StoreFixture f;
    // The one file system known is a volatile one, which no walk of every file system enters:
    // the test never walks the machine.
    f.table =
        platform::MountTable::Parse("2 1 0:50 / " + f.backupFolder + " rw - tmpfs tmpfs rw\n");
    PrescanContext context;
    context.databasePath = f.database;
    context.backupFolder = f.backupFolder;
    context.mounts = &f.table;
    // No bytes free against a total of no bytes: equal is not enough, so even this empty run must
    // ask.
    context.freeSpace = [](const std::string&) { return uint64_t(0); };
    const CriteriaDialogFunction dialog = [](const AddCriteria& showing) {
        AddCriteria chosen = showing;
        chosen.backupMode = BackupMode::EncryptedBackup;
        return std::optional<AddCriteria>(chosen);
    };
    for (const ui::Answer answer : {ui::Answer::Yes, ui::Answer::No}) {
        // Empty as a newly made database is.
        WriteFile(f.database, "");
        f.prompter.clear();
        f.prompter.queue(answer);
        // The window is told to go ahead in both rounds, so the cancelled request after No comes
        // from the answer to the backup question, not from the window.
        f.search.answerWith(true);
        const AddRequest request = PrescanAddAllFiles(dialog, context, f.storage, f.prompter, [&f] {
            return std::make_unique<RecordingProgressRef>(f.search);
        });
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{kNoRoom});
        EXPECT_EQ(request.location, "*");
        EXPECT_EQ(f.search.proceedEnabled(), answer == ui::Answer::Yes);
        EXPECT_EQ(request.cancelled, answer == ui::Answer::No);
        EXPECT_EQ(request.backupMode,
                  answer == ui::Answer::Yes ? BackupMode::NoBackup : BackupMode::EncryptedBackup);
    }
}

TEST(AllFiles, SummaryAndUnitWord) {
    const AddCommand command = AllFilesCommand();
    EXPECT_EQ(command.units.stepped, " Bytes.");
    EXPECT_EQ(command.units.perBlock, " Bytes.");
    AddRequest request;
    request.location = "*";
    // One file takes the singular, more the plural, and none a warning in place of success; the
    // location goes into that warning as it stands, here "*".
    const struct {
        int64_t added;
        std::string text;
        ui::Icon icon;
    } cases[] = {
        {1, "1 File successfully added to the database.", ui::Icon::Information},
        {3, "3 Files successfully added to the database.", ui::Icon::Information},
        {0, "* contains only empty folders.", ui::Icon::Warning},
    };
    for (const auto& c : cases) {
        ScriptedPrompter prompter;
        AddOutcome outcome;
        outcome.filesAdded = c.added;
        command.summary(request, outcome, prompter);
        ASSERT_EQ(prompter.shown().size(), 1u);
        EXPECT_EQ(prompter.shown()[0].text, c.text);
        EXPECT_EQ(prompter.shown()[0].icon, c.icon);
    }
}
