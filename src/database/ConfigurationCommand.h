#pragma once

#include "platform/MountTable.h"
#include "session/LocationCheck.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace session {
class Settings;
}
namespace ui {
class Prompter;
}

// The configuration command without its windows: the values its sheet shows, the checks a
// confirmed sheet must pass, and the writes. The sheet is handed in, so the command runs the same
// under the real window and under a test.
namespace database {

// What the six pages of the sheet show and the command stores, named for what each means.
struct ConfigurationValues {
    // Backup.
    std::string backupCharacter;
    bool backupEachDatabase = true;
    std::string backupFolder;
    bool backupBesideDatabase = true;
    bool backupListedFiles = true;
    bool encryptBackupFiles = false;
    // Audio.
    bool silentCountdown = true;
    int changeSound = 2; // 0 calm, 1 warning, 2 alarm, 3 silent, 4 the WAV file
    std::string changeSoundFile;
    // Background checking.
    bool backgroundChecking = false;
    bool trayProgressBar = true;
    bool animatedTrayIcon = true;
    // Page size.
    int64_t rowsPerPage = 10000;
    // Interface.
    bool recentListOn = true;
    int64_t recentListLength = 10;
    int64_t infoBarSeconds = 5;
    bool themedProgressBars = false;
    bool folderIcons = true;
    // Email.
    bool emailNotification = false;
    bool emailOnlyOnChange = false;
    bool emailLogEncrypted = true;
    std::string emailRecipient;
    int64_t emailTimeoutMinutes = 1;

    bool operator==(const ConfigurationValues&) const = default;
};

// What a number field of the sheet accepts.
struct EntryRange {
    int64_t low;
    int64_t high;
};
inline constexpr EntryRange kRowsPerPageEntry{1000, 65000};
inline constexpr EntryRange kRecentListLengthEntry{1, 10};
inline constexpr EntryRange kInfoBarSecondsEntry{1, 59};
inline constexpr EntryRange kEmailTimeoutEntry{1, 30};

inline constexpr const char* kRecipientRefused =
    "The recipient address must be a full Email address";
inline constexpr const char* kBackupCharacterRefused =
    "The character to append to the database name should not be 'D', 'P', 'R', 'S', 'd', 'a', "
    "'/' or '.'.";
inline constexpr const char* kBackupCharacterMissing =
    "If you want to backup each database you must enter a character to append to the database "
    "name.";
inline constexpr const char* kBackupFolderMissing =
    "If you want to backup each database you must choose a location for the backup database.";
inline constexpr const char* kUnencryptedBackupsQuestion =
    "You have chosen not to encrypt your backup files.\n\nIf your files can be changed, your "
    "backup files can also be changed.\n\nIf you encrypt your backup files an adversary will not "
    "be able to determine the location of a particular backup file,\n\nand will not be able to "
    "change a backup file so that it decrypts to the same as a changed file.\n\nAre you sure you "
    "want to leave your backup files unencrypted?";

// The stored values as the sheet shows them: each setting's default where nothing usable is
// stored (a failed read says "Registry error.").
ConfigurationValues ReadConfigurationValues(session::Settings& settings);

// The checks of a confirmed sheet, in order; the first that fails shows its message (the location
// check, its messages) and the result is false. A backup folder that passes is put into its
// canonical form, so the copies are named by the one spelling every path is compared by.
bool CheckConfiguration(ConfigurationValues& values, const platform::MountTable& mounts,
                        ui::Prompter& prompter,
                        const session::FolderProbe& probe = session::ProbeFolder);

// The warning as the sheet closes, whichever button closed it: listed files backed up without
// encryption. No turns encryption on; any other answer leaves the values as they are.
void WarnAboutUnencryptedBackups(ConfigurationValues& values, ui::Prompter& prompter);

// Stores every value of the sheet (a failed write says "Registry error." and the next is written).
// The background start goes through writeBackgroundStart, which also sets the start at logon.
void StoreConfiguration(const ConfigurationValues& values, session::Settings& settings,
                        const std::function<void(bool on)>& writeBackgroundStart);

// How one showing of the sheet ended.
struct SheetOutcome {
    bool confirmed = false;
    ConfigurationValues values; // as the pages hold them when the sheet closed
};

struct ConfigurationRun {
    session::Settings& settings;
    ui::Prompter& prompter;
    const platform::MountTable& mounts;
    // Shows a new sheet whose pages start from the given values, until it is closed.
    std::function<SheetOutcome(const ConfigurationValues& shown)> showSheet;
    std::function<void(bool on)> writeBackgroundStart;
    session::FolderProbe probe = session::ProbeFolder;
};

// The command: a sheet of the stored values; a confirmed sheet that fails a check is followed by a
// new sheet of the stored values again, never the refused ones. Returns the values stored, or
// nothing when a sheet was closed without OK (then nothing is stored).
std::optional<ConfigurationValues> RunConfigurationCommand(const ConfigurationRun& run);

// The length the recent-database list takes after the command: none while the list is off.
size_t RecentListLengthOf(const ConfigurationValues& values);

} // namespace database
