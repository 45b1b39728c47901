/*
 * Pins down how settings are named, read and written, using an in-memory store in place of the
 * real one. The first case ties each setting to its stored key, the second reads stored texts
 * through number ranges and counts failed reads, and the third writes values and looks at the raw
 * text kept. A change in any of these would make values already stored read differently.
 */
#include "session/Settings.h"

#include "support/MemorySettings.h"

#include <gtest/gtest.h>

namespace {

using session::Setting;
using testsupport::MemorySettings;

// Each setting keeps the key it has always been stored under.
TEST(SettingsTest, EachSettingIsStoredUnderItsOwnKey) {
    // The numbering has gaps: 18, 19, 30 and 31 belong to no setting in the table, and the last
    // key has no number at all.
    const std::pair<Setting, const char*> keys[] = {
        {Setting::BackupCharacter, "Config1"},
        {Setting::BackupEachDatabase, "Config2"},
        {Setting::BackupDatabaseFolder, "Config3"},
        {Setting::BackupBesideDatabase, "Config4"},
        {Setting::BackupListedFiles, "Config5"},
        {Setting::RecentListLength, "Config6"},
        {Setting::RecentListOn, "Config7"},
        {Setting::CheckingHours, "Config8"},
        {Setting::CheckingMinutes, "Config9"},
        {Setting::CheckingSeconds, "Config10"},
        {Setting::CheckingMode, "Config11"},
        {Setting::SilentCountdown, "Config12"},
        {Setting::ChangeSound, "Config13"},
        {Setting::ChangeSoundFile, "Config14"},
        {Setting::RowsPerPage, "Config15"},
        {Setting::InfoBarSeconds, "Config16"},
        {Setting::EncryptBackupFiles, "Config17"},
        {Setting::TrayProgressBar, "Config20"},
        {Setting::ThemedProgressBars, "Config21"},
        {Setting::AnimatedTrayIcon, "Config22"},
        {Setting::EmailNotification, "Config23"},
        {Setting::EmailOnlyOnChange, "Config24"},
        {Setting::EmailLogEncrypted, "Config25"},
        {Setting::EmailRecipient, "Config26"},
        {Setting::EmailTimeoutMinutes, "Config27"},
        {Setting::AutoRestore, "Config28"},
        {Setting::AutoRestoreKeepsChangedFiles, "Config29"},
        {Setting::FolderIcons, "Config32"},
        {Setting::BackgroundChecking, "Background Checking"},
    };
    // Compared first, so a setting added without a row here fails the test instead of going
    // unchecked.
    ASSERT_EQ(std::size(keys), session::AllSettings().size());
    for (const auto& [setting, key] : keys)
        EXPECT_EQ(session::RuleOf(setting).name, key);
}

// Readers with a rule of their own tell a failed read, a text without a number and a number out
// of their range apart where their rules do.
TEST(SettingsTest, ReadersWithRulesOfTheirOwn) {
    struct Case {
        const char* label;
        Setting setting;
        session::NumberRange range;
        const char* stored; // nullptr: cannot be read
        int64_t number;
    };
    // The fallback belongs to the range, not to the setting: unread RowsPerPage gives 10000 with
    // the status progress range but 5000 with the listed rows range. Within one range the causes
    // differ too: "x" gives 10000, "0" gives 5000, and "70000" is kept.
    const Case cases[] = {
        {"progress rows unread", Setting::RowsPerPage, session::kStatusProgressRowsRange, nullptr,
         10000},
        {"progress rows no number", Setting::RowsPerPage, session::kStatusProgressRowsRange, "x",
         10000},
        {"progress rows below 1", Setting::RowsPerPage, session::kStatusProgressRowsRange, "0",
         5000},
        {"progress rows above the sheet's", Setting::RowsPerPage, session::kStatusProgressRowsRange,
         "70000", 70000},
        {"listed rows unread", Setting::RowsPerPage, session::kListedRowsRange, nullptr, 5000},
        {"info bars below 1", Setting::InfoBarSeconds, session::kInfoBarSecondsRange, "-4", 5},
        {"info bars above the sheet's", Setting::InfoBarSeconds, session::kInfoBarSecondsRange,
         "90", 90},
        {"recent list too long", Setting::RecentListLength, session::kRecentListLengthRange, "11",
         0},
        {"folder icons any number", Setting::FolderIcons, session::AnyNumberOr(1), "5", 5},
        {"folder icons unread", Setting::FolderIcons, session::AnyNumberOr(1), nullptr, 1},
    };
    // A fresh store for each row keeps the failed-read count at 0 or 1.
    for (const Case& c : cases) {
        MemorySettings settings;
        // Nothing is put for a null text, so the read itself fails. A stored text without a
        // number, such as "x", still counts as a successful read.
        if (c.stored)
            settings.put(c.setting, c.stored);
        EXPECT_EQ(settings.number(c.setting, c.range), c.number) << c.label;
        EXPECT_EQ(settings.failedReads(), c.stored ? 0 : 1) << c.label;
    }
}

// What is written is what the registry holds, in each setting's stored form.
TEST(SettingsTest, WritesInTheStoredForms) {
    MemorySettings settings;
    // Two switches turned on are stored differently: "N" for backup encryption, "1" for automatic
    // restore.
    EXPECT_TRUE(settings.setOn(Setting::EncryptBackupFiles, true));
    EXPECT_TRUE(settings.setOn(Setting::AutoRestore, true));
    // 4294967295 is the largest unsigned 32-bit number; it must come out in full and not wrap to
    // -1, while the -2 below keeps its sign. Neither is adjusted to a range on writing.
    EXPECT_TRUE(settings.setNumber(Setting::RowsPerPage, 4294967295));
    EXPECT_TRUE(settings.setNumber(Setting::CheckingHours, -2));
    EXPECT_TRUE(settings.setText(Setting::EmailRecipient, "a@b.c"));
    EXPECT_EQ(*settings.stored(Setting::EncryptBackupFiles), "N");
    EXPECT_EQ(*settings.stored(Setting::AutoRestore), "1");
    EXPECT_EQ(*settings.stored(Setting::RowsPerPage), "4294967295");
    EXPECT_EQ(*settings.stored(Setting::CheckingHours), "-2");
    EXPECT_EQ(*settings.stored(Setting::EmailRecipient), "a@b.c");
    // Using a setting as the wrong type is a programming error and throws, both when writing text
    // to a number and when reading a number from a text.
    EXPECT_THROW(settings.setText(Setting::RowsPerPage, "1"), std::logic_error);
    EXPECT_THROW(settings.number(Setting::EmailRecipient, session::AnyNumberOr(0)),
                 std::logic_error);
}

} // namespace
