#pragma once

#include "crypto/StorePaths.h"
#include "platform/UserFolders.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui {
class Prompter;
}

// The settings and the installer's folders, each the default text of its own key under
// HKEY_CURRENT_USER "Software\Darirudizi". Nothing is held in memory: every reader reads the value
// when it needs it, so a change takes effect at the next read.
namespace session {

inline constexpr std::string_view kProductKey = "Software\\Darirudizi";
inline constexpr std::string_view kRegistryErrorText = "Registry error.";
// Values are read into a buffer of this many bytes: a text of more than 259 characters fails.
inline constexpr size_t kConfigValueBufferSize = 260;

// "Software\Darirudizi\" + name: the key whose default value holds the value.
std::string ConfigValueKey(std::string_view name);

// The values by key name: the store under the settings (read them through session::Settings, which
// applies their defaults and ranges) and the installer's own values below.

// The text of the value (the default value of "Software\Darirudizi\" + name). A failed read (no
// such key, no access, a text too long) shows "Registry error." and gives an empty text.
std::string ReadConfigValue(std::string_view name, ui::Prompter& prompter);
// As ReadConfigValue, but a failed read gives nothing (after the message), so the caller can tell
// it from a stored empty text.
std::optional<std::string> TryReadConfigValue(std::string_view name, ui::Prompter& prompter);
// Sets the value, creating its key; a failure shows "Registry error." and gives false.
bool WriteConfigValue(std::string_view name, std::string_view text, ui::Prompter& prompter);
// As WriteConfigValue without the message, for the one writer that reports nothing.
bool WriteConfigValueQuietly(std::string_view name, std::string_view text);
// As TryReadConfigValue without the message, for readers that fall back on their own.
std::optional<std::string> ReadConfigValueQuietly(std::string_view name);

// ---- The settings ----

// Each setting is named for what it means; the rule table maps it to the key it is stored under.
enum class Setting {
    BackupCharacter,      // added to a database's file name to name its backup copy
    BackupEachDatabase,   // copy the stored database to its backup copy after every change
    BackupDatabaseFolder, // where the backup copies lie when not beside their databases
    BackupBesideDatabase, // the backup copy lies beside its database
    BackupListedFiles,    // copy every added file into the database's backup store
    RecentListLength,     // databases listed on the Database menu
    RecentListOn,         // keep a list of recently opened databases
    CheckingHours,        // the checking interval
    CheckingMinutes,
    CheckingSeconds,
    CheckingMode,        // "N" continuous checking, "P" standard
    SilentCountdown,     // no sound at each countdown tick
    ChangeSound,         // calm, warning, alarm, silent or the sound file, on a detected change
    ChangeSoundFile,     // the WAV file played on a change
    RowsPerPage,         // of the database lists and reports
    InfoBarSeconds,      // between two refreshes of the memory and disk-space info bars
    EncryptBackupFiles,  // copies in the backup store are encrypted
    TrayProgressBar,     // background passes show their progress in the tray
    ThemedProgressBars,  // progress bars drawn with the visual theme
    AnimatedTrayIcon,    // the tray icon moves during background checking
    EmailNotification,   // mail after scheduled checks
    EmailOnlyOnChange,   // mail only when a check found a change
    EmailLogEncrypted,   // the log goes as an encrypted attachment, not as plain text
    EmailRecipient,      // the address mail goes to
    EmailTimeoutMinutes, // waited after start before a mail is sent
    AutoRestore,         // the continuous and background checks restore changed files
    AutoRestoreKeepsChangedFiles, // a restored file's changed version moves aside, not deleted
    FolderIcons,                  // the program folders carry their folder icon
    BackgroundChecking,           // start checking in the background at logon
};

enum class SettingForm {
    Number,    // "%d"
    Unsigned,  // "%lu"
    Switch,    // one text means on, any other off
    Text,      // stored and given as it is
    Character, // a text whose empty or unprintable start reads as "~"
};

// How a setting is stored and read: for numbers, the default that stands when the text holds no
// number (or the read failed) and the range outside which a stored number also reads as the
// default; for switches, the texts written for on and off.
struct SettingRule {
    Setting setting;
    std::string_view name;
    SettingForm form;
    int64_t fallback = 0;
    int64_t low = 0;
    int64_t high = 0;
    std::string_view onText;
    std::string_view offText;
    std::string_view firstValue; // what a new installation stores
};

std::span<const SettingRule> AllSettings();
const SettingRule& RuleOf(Setting setting);

// A default and range of numbers: a read that fails, or a text that holds no number, gives
// fallback; a number outside low..high gives outside.
struct NumberRange {
    int64_t fallback = 0;
    int64_t low = 0;
    int64_t high = 0;
    int64_t outside = 0;
};

// The default and range the configuration sheet shows a number setting with.
NumberRange SheetRangeOf(const SettingRule& rule);

// Readers whose own rule differs from the sheet's.
inline constexpr int64_t kAnyNumberLow = INT64_MIN;
inline constexpr int64_t kAnyNumberHigh = INT64_MAX;
// Any stored number as it is; fallback only when there is none.
constexpr NumberRange AnyNumberOr(int64_t fallback) {
    return {fallback, kAnyNumberLow, kAnyNumberHigh, fallback};
}
// The database list's page: a number below 1, or none, is 5000.
inline constexpr NumberRange kListedRowsRange{5000, 1, kAnyNumberHigh, 5000};
// The status-bar progress of a list: the sheet's default when nothing is read, 5000 below 1.
inline constexpr NumberRange kStatusProgressRowsRange{10000, 1, kAnyNumberHigh, 5000};
// The info bars' refresh when the frame is made: a number below 1, or none, is 5 seconds.
inline constexpr NumberRange kInfoBarSecondsRange{5, 1, kAnyNumberHigh, 5};
// The recent list at start-up: a length that is unreadable or outside 0..10 means no list.
inline constexpr NumberRange kRecentListLengthRange{0, 0, 10, 0};

// ---- The installer's values ----

enum class Folder { Install, BackupFiles, CheckingSchedule, ChangedFiles };

// "Install Directory", "Backup\Backup Files Directory", "Checking Schedule Directory",
// "Changed Files Directory".
std::string_view FolderValueName(Folder folder);
// The subfolders of the install folder, which the folder values point into.
inline constexpr std::array<std::string_view, 5> kProgramSubfolders = {
    "Backup Files", "Changed Files", "Checking Schedule", "Databases", "Reports"};

// The serial number last given to a database with a backup store.
inline constexpr std::string_view kBackupNumberValue = "Backup\\Backup Database Index";

// A folder value, ending in "/" whether or not the stored text does. A failed read, or a text that
// is no absolute path, shows "Registry error." and gives nothing: the caller ends its operation
// rather than act in whatever the current directory happens to be.
std::optional<std::string> ReadFolderValue(Folder folder, ui::Prompter& prompter);
// The backup, checking-schedule and install folders together; nothing when one can't be read.
std::optional<crypto::InstallationPaths> ReadInstallationFolders(ui::Prompter& prompter);

// ---- Start at logon ----

// The program file and the help file in the install folder.
inline constexpr std::string_view kProgramFileName = "darirudizi";
inline constexpr std::string_view kHelpFileName = "Darirudizi.qch";
// The program file's MD5 digest, its 16 bytes and nothing else, written by the installer and never
// by the program.
inline constexpr std::string_view kProgramDigestFileName = "App SC";
inline constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view kRunValueName = "Darirudizi";

// The command line of the Run value: the quoted program path in the install folder and
// " /Background".
std::string RunCommandLine(std::string_view installFolder);
// The logon start file that mirrors the Run value, in the autostart folder of the desktop user who
// started the program (the program runs as root, and no desktop login reads root's own):
// <that user's config folder>/autostart/darirudizi.desktop.
std::string AutostartFilePath(const platform::UserAccount& user);
// The Exec line's value: pkexec runs the program as root with /Background, as the installed polkit
// action allows an administrator of the active session; the path is quoted and escaped for a
// desktop entry so that no character of it can change what is run.
std::string AutostartExecValue(std::string_view programPath);

// Sets the Run value (and its logon start file) on or off, as the configuration command does.
// lookUp finds the account of the desktop user whose logon start file it is.
void WriteRunEntry(bool on, ui::Prompter& prompter,
                   const platform::AccountLookup& lookUp = platform::LookUpAccount);
// Stores "Background Checking" and sets the Run entry to match.
void WriteBackgroundStart(bool on, ui::Prompter& prompter,
                          const platform::AccountLookup& lookUp = platform::LookUpAccount);

} // namespace session
