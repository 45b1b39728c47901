/*
 * Runs the configuration command as a loop over plain values: read the settings, show them in a
 * sheet, ask about unencrypted backups, check, then store. One ConfigurationValues passes through
 * these steps, and both the question and the checks may change it, so what is stored and returned
 * can differ from what the sheet held. StoreConfiguration runs only after a confirmed sheet has
 * passed CheckConfiguration. A field added to the struct needs a line in both
 * ReadConfigurationValues and StoreConfiguration, or it won't survive the next reading.
 */
#include "database/ConfigurationCommand.h"

#include "session/Settings.h"
#include "store/BackupCopy.h"
#include "store/MailRecipient.h"
#include "ui/Prompter.h"

namespace database {

using session::Setting;

ConfigurationValues ReadConfigurationValues(session::Settings& settings) {
    ConfigurationValues v;
    v.backupCharacter = settings.text(Setting::BackupCharacter);
    v.backupFolder = settings.text(Setting::BackupDatabaseFolder);
    v.backupEachDatabase = settings.isOn(Setting::BackupEachDatabase);
    v.backupListedFiles = settings.isOn(Setting::BackupListedFiles);
    v.backupBesideDatabase = settings.isOn(Setting::BackupBesideDatabase);
    v.encryptBackupFiles = settings.isOn(Setting::EncryptBackupFiles);

    v.silentCountdown = settings.isOn(Setting::SilentCountdown);
    v.changeSoundFile = settings.text(Setting::ChangeSoundFile);
    v.changeSound = static_cast<int>(settings.number(Setting::ChangeSound));

    // Read like any other setting, but written back through the callback at the end of
    // StoreConfiguration.
    v.backgroundChecking = settings.isOn(Setting::BackgroundChecking);
    v.trayProgressBar = settings.isOn(Setting::TrayProgressBar);
    v.animatedTrayIcon = settings.isOn(Setting::AnimatedTrayIcon);

    v.rowsPerPage = settings.number(Setting::RowsPerPage);

    v.recentListLength = settings.number(Setting::RecentListLength);
    v.recentListOn = settings.isOn(Setting::RecentListOn);
    v.infoBarSeconds = settings.number(Setting::InfoBarSeconds);
    v.themedProgressBars = settings.isOn(Setting::ThemedProgressBars);
    v.folderIcons = settings.isOn(Setting::FolderIcons);

    v.emailOnlyOnChange = settings.isOn(Setting::EmailOnlyOnChange);
    v.emailRecipient = settings.text(Setting::EmailRecipient);
    v.emailLogEncrypted = settings.isOn(Setting::EmailLogEncrypted);
    v.emailTimeoutMinutes = settings.number(Setting::EmailTimeoutMinutes);
    v.emailNotification = settings.isOn(Setting::EmailNotification);
    return v;
}

// Only the parts that are switched on are checked: with notification off, an incomplete address
// passes and is stored as it stands. A failed check leaves the values unchanged.
bool CheckConfiguration(ConfigurationValues& values, const platform::MountTable& mounts,
                        ui::Prompter& prompter, const session::FolderProbe& probe) {
    // The address becomes an argument of the mail program, so only one plain address will do.
    if (values.emailNotification && !store::IsValidMailRecipient(values.emailRecipient)) {
        prompter.warn(kRecipientRefused);
        return false;
    }
    // Every later check concerns the database copies, so none applies when they are off.
    if (!values.backupEachDatabase)
        return true;
    // Tested before the character's usability, so that a missing entry gets its own message.
    if (values.backupCharacter.empty()) {
        prompter.inform(kBackupCharacterMissing);
        return false;
    }
    // A copy named with one of these characters would overwrite a file of the database itself.
    if (!store::IsUsableBackupCharacter(values.backupCharacter)) {
        prompter.inform(kBackupCharacterRefused);
        return false;
    }
    // Copies beside the database need no folder, so whatever backupFolder holds is accepted
    // unchecked.
    if (values.backupBesideDatabase)
        return true;
    if (values.backupFolder.empty()) {
        prompter.inform(kBackupFolderMissing);
        return false;
    }
    const session::LocationVerdict verdict =
        session::CheckLocation(values.backupFolder, mounts, probe);
    // The messages are shown for a usable folder too. Their answers are ignored; verdict.usable
    // alone decides.
    for (const ui::Message& message : verdict.messages)
        prompter.ask(message);
    if (verdict.usable)
        values.backupFolder = verdict.location;
    return verdict.usable;
}

void WarnAboutUnencryptedBackups(ConfigurationValues& values, ui::Prompter& prompter) {
    // Without copies of listed files, or with encryption already on, there is nothing to ask.
    if (!values.backupListedFiles || values.encryptBackupFiles)
        return;
    const ui::Answer answer = prompter.ask({kUnencryptedBackupsQuestion,
                                            {},
                                            ui::Icon::Information,
                                            ui::Buttons::YesNo,
                                            ui::Answer::Yes});
    // The question is whether to leave the backups unencrypted, so No is the answer that turns
    // encryption on.
    if (answer == ui::Answer::No)
        values.encryptBackupFiles = true;
}

void StoreConfiguration(const ConfigurationValues& v, session::Settings& settings,
                        const std::function<void(bool on)>& writeBackgroundStart) {
    settings.setText(Setting::BackupCharacter, v.backupCharacter);
    settings.setOn(Setting::BackupEachDatabase, v.backupEachDatabase);
    settings.setText(Setting::BackupDatabaseFolder, v.backupFolder);
    settings.setOn(Setting::BackupBesideDatabase, v.backupBesideDatabase);
    settings.setOn(Setting::BackupListedFiles, v.backupListedFiles);
    settings.setNumber(Setting::RecentListLength, v.recentListLength);
    settings.setOn(Setting::RecentListOn, v.recentListOn);
    settings.setOn(Setting::SilentCountdown, v.silentCountdown);
    settings.setNumber(Setting::ChangeSound, v.changeSound);
    settings.setText(Setting::ChangeSoundFile, v.changeSoundFile);
    settings.setNumber(Setting::RowsPerPage, v.rowsPerPage);
    settings.setNumber(Setting::InfoBarSeconds, v.infoBarSeconds);
    settings.setOn(Setting::EncryptBackupFiles, v.encryptBackupFiles);
    settings.setOn(Setting::TrayProgressBar, v.trayProgressBar);
    settings.setOn(Setting::ThemedProgressBars, v.themedProgressBars);
    settings.setOn(Setting::AnimatedTrayIcon, v.animatedTrayIcon);
    settings.setOn(Setting::EmailNotification, v.emailNotification);
    settings.setOn(Setting::EmailOnlyOnChange, v.emailOnlyOnChange);
    settings.setOn(Setting::EmailLogEncrypted, v.emailLogEncrypted);
    settings.setText(Setting::EmailRecipient, v.emailRecipient);
    settings.setNumber(Setting::EmailTimeoutMinutes, v.emailTimeoutMinutes);
    settings.setOn(Setting::FolderIcons, v.folderIcons);
    // Called without a test, so the function must not be empty: calling an empty std::function
    // throws. It runs last, after all the other values have been handed to the settings.
    writeBackgroundStart(v.backgroundChecking);
}

// Repeats until a sheet is closed without OK or passes the checks; the number of refusals has no
// limit. showSheet must be set, as it is called without a test.
std::optional<ConfigurationValues> RunConfigurationCommand(const ConfigurationRun& run) {
    for (;;) {
        // Every sheet starts from the store, so a refused entry is gone from the next one.
        SheetOutcome outcome = run.showSheet(ReadConfigurationValues(run.settings));
        // Comes before the test of confirmed because the question is asked on Cancel too. After a
        // Cancel, a No changes only values that are then dropped.
        WarnAboutUnencryptedBackups(outcome.values, run.prompter);
        if (!outcome.confirmed)
            return std::nullopt;
        // A refusal loses the whole sheet, not just the bad entry. If the user sets rowsPerPage to
        // 2000 and empties a needed backupCharacter, the next sheet shows the stored value of
        // both, and encryption turned on by a No is lost as well.
        if (!CheckConfiguration(outcome.values, run.mounts, run.prompter, run.probe))
            continue;
        StoreConfiguration(outcome.values, run.settings, run.writeBackgroundStart);
        return outcome.values;
    }
}

// On with length 10 gives 10; off gives 0 whatever the length. The test for a positive length must
// precede the cast, since -1 as a size_t would be a huge length.
size_t RecentListLengthOf(const ConfigurationValues& values) {
    return values.recentListOn && values.recentListLength > 0
               ? static_cast<size_t>(values.recentListLength)
               : 0;
}

} // namespace database
