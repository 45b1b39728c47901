/*
 * Stores and reads the settings and the installer's folders as registry texts, holds the rule
 * table of the settings, and switches the start at logon on or off. Reads and writes of single
 * values go through the two Quietly functions; the variants with a prompter add the error message
 * on top. The folder readers build on those and accept absolute paths only. WriteBackgroundStart
 * stores the setting and then calls WriteRunEntry, which writes the Run value and has
 * MirrorRunEntry write or remove the matching desktop file.
 */
#include "session/ConfigValues.h"

#include "platform/DesktopEntry.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/UserFolders.h"
#include "session/RegistrySettings.h"
#include "ui/Prompter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace session {

namespace {

using platform::RegRoot;
namespace reg = platform::reg;

// With these as its limits, the checking interval's rule accepts every number that fits a 32-bit
// int, negative ones included.
constexpr int64_t kIntMin = INT32_MIN;
constexpr int64_t kIntMax = INT32_MAX;

// first is the text a new installation stores. It is separate from fallback, which stands in for
// an unreadable number, and the two may differ.
constexpr SettingRule Number(Setting s, std::string_view name, int64_t fallback, int64_t low,
                             int64_t high, std::string_view first) {
    return {s, name, SettingForm::Number, fallback, low, high, {}, {}, first};
}

// The zeros fill the number members, which have no meaning for a text.
constexpr SettingRule Text(Setting s, std::string_view name, std::string_view first) {
    return {s, name, SettingForm::Text, 0, 0, 0, {}, {}, first};
}

// The on text is also passed as the first value, so a switch built here starts switched on.
// BackgroundChecking starts with its off text and therefore has its rule written out in full.
constexpr SettingRule Switch(Setting s, std::string_view name, std::string_view on,
                             std::string_view off) {
    return {s, name, SettingForm::Switch, 0, 0, 0, on, off, on};
}

// In the order of the enumeration, so a setting's rule is found by its number.
constexpr std::array kRules = {
    SettingRule{Setting::BackupCharacter, "Config1", SettingForm::Character, 0, 0, 0, {}, {}, "~"},
    Number(Setting::BackupEachDatabase, "Config2", 1, 0, 1, "1"),
    Text(Setting::BackupDatabaseFolder, "Config3", ""),
    Number(Setting::BackupBesideDatabase, "Config4", 1, 0, 1, "1"),
    Number(Setting::BackupListedFiles, "Config5", 1, 0, 1, "1"),
    Number(Setting::RecentListLength, "Config6", 10, 0, 10, "10"),
    Number(Setting::RecentListOn, "Config7", 1, 0, 1, "1"),
    // The checking interval: an unreadable value reads as 0; a new installation checks hourly.
    Number(Setting::CheckingHours, "Config8", 0, kIntMin, kIntMax, "1"),
    Number(Setting::CheckingMinutes, "Config9", 0, kIntMin, kIntMax, "0"),
    Number(Setting::CheckingSeconds, "Config10", 0, kIntMin, kIntMax, "0"),
    Text(Setting::CheckingMode, "Config11", "P"),
    Number(Setting::SilentCountdown, "Config12", 1, 0, 1, "1"),
    Number(Setting::ChangeSound, "Config13", 2, 0, 4, "2"),
    Text(Setting::ChangeSoundFile, "Config14", ""),
    SettingRule{Setting::RowsPerPage,
                "Config15",
                SettingForm::Unsigned,
                10000,
                1000,
                64999,
                {},
                {},
                "10000"},
    Number(Setting::InfoBarSeconds, "Config16", 5, 1, 59, "5"),
    Switch(Setting::EncryptBackupFiles, "Config17", "N", "P"),
    Number(Setting::TrayProgressBar, "Config20", 1, 0, 1, "1"),
    Number(Setting::ThemedProgressBars, "Config21", 0, 0, 1, "0"),
    Number(Setting::AnimatedTrayIcon, "Config22", 1, 0, 1, "1"),
    Number(Setting::EmailNotification, "Config23", 0, 0, 1, "0"),
    Number(Setting::EmailOnlyOnChange, "Config24", 0, 0, 1, "0"),
    Number(Setting::EmailLogEncrypted, "Config25", 1, 0, 1, "1"),
    Text(Setting::EmailRecipient, "Config26", ""),
    Number(Setting::EmailTimeoutMinutes, "Config27", 1, 1, 30, "1"),
    Number(Setting::AutoRestore, "Config28", 0, 0, 1, "0"),
    Number(Setting::AutoRestoreKeepsChangedFiles, "Config29", 1, 0, 1, "1"),
    Number(Setting::FolderIcons, "Config32", 1, 0, 1, "1"),
    SettingRule{Setting::BackgroundChecking, "Background Checking", SettingForm::Switch, 0, 0, 0,
                "Y", "N", "N"},
};

constexpr bool RulesFollowTheEnumeration() {
    for (size_t i = 0; i < kRules.size(); ++i)
        if (static_cast<size_t>(kRules[i].setting) != i)
            return false;
    return true;
}
// A row out of place stops the build; otherwise RuleOf would quietly give another setting's rule.
static_assert(RulesFollowTheEnumeration());

// Writes or removes the logon start file of the desktop user; false when that fails. Root writes in
// a folder of the user's, so nothing on the way is followed through a symlink, and the file is the
// user's own.
bool MirrorRunEntry(const std::optional<std::string>& programPath,
                    const platform::AccountLookup& lookUp) {
    // Without a desktop user there is no autostart folder to work in, so this counts as a failure
    // even when the entry is being switched off.
    const std::optional<platform::UserAccount> user = platform::InvokingUser(lookUp);
    if (!user)
        return false;
    const std::string file = AutostartFilePath(*user);
    try {
        // No program path means the start is switched off, and the file goes.
        if (!programPath) {
            platform::RemoveIfExists(file);
            return true;
        }
        const std::string_view folder = platform::DirName(file);
        // The config folder comes first because the autostart folder lies inside it, and a new
        // home may have neither.
        platform::MakeUserFolder(std::string(platform::DirName(folder)), *user);
        platform::MakeUserFolder(std::string(folder), *user);
        const std::string contents = "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=Darirudizi\n"
                                     "Exec=" +
                                     AutostartExecValue(*programPath) +
                                     "\n"
                                     "Terminal=false\n";
        platform::AtomicReplace(
            file,
            [&](int fd) {
                platform::WriteAll(fd, contents.data(), contents.size(), file);
                // The owner is changed through the open descriptor rather than the path, so it
                // applies to the very file just written, whatever the name points to.
                if (::fchown(fd, user->uid, user->gid) != 0)
                    platform::ThrowFileError(errno, file);
            },
            0644);
    } catch (const platform::FileError&) {
        // Only a FileError becomes false; any other exception passes on to the caller.
        return false;
    }
    return true;
}

} // namespace

// A name may hold backslashes of its own and then leads to a deeper key: "Backup\Backup Files
// Directory" gives "Software\Darirudizi\Backup\Backup Files Directory".
std::string ConfigValueKey(std::string_view name) {
    std::string key(kProductKey);
    key += '\\';
    key += name;
    return key;
}

std::optional<std::string> ReadConfigValueQuietly(std::string_view name) {
    std::string text;
    // Every result but success ends the same way, so callers can't tell a missing key from a text
    // that is too long.
    if (platform::Registry().queryDefaultText(RegRoot::CurrentUser, ConfigValueKey(name), text,
                                              kConfigValueBufferSize) != reg::kSuccess)
        return std::nullopt;
    return text;
}

std::optional<std::string> TryReadConfigValue(std::string_view name, ui::Prompter& prompter) {
    std::optional<std::string> text = ReadConfigValueQuietly(name);
    if (!text)
        prompter.error(std::string(kRegistryErrorText));
    return text;
}

std::string ReadConfigValue(std::string_view name, ui::Prompter& prompter) {
    return TryReadConfigValue(name, prompter).value_or(std::string());
}

// Without a NUL, find gives npos and substr keeps the whole text.
bool WriteConfigValueQuietly(std::string_view name, std::string_view text) {
    // The text ends at its first NUL, as a C string would.
    return platform::Registry().setDefaultText(RegRoot::CurrentUser, ConfigValueKey(name),
                                               text.substr(0, text.find('\0'))) == reg::kSuccess;
}

bool WriteConfigValue(std::string_view name, std::string_view text, ui::Prompter& prompter) {
    if (WriteConfigValueQuietly(name, text))
        return true;
    prompter.error(std::string(kRegistryErrorText));
    return false;
}

std::span<const SettingRule> AllSettings() {
    return kRules;
}

// The setting's number is the index, unchecked, so it has to be a real enumerator. The reference
// points into the constant table and stays valid.
const SettingRule& RuleOf(Setting setting) {
    return kRules[static_cast<size_t>(setting)];
}

// The fallback is given twice, for an unreadable text and for a number out of range:
// InfoBarSeconds stored as 75 lies outside 1 to 59 and reads as 5, just as a missing value does.
NumberRange SheetRangeOf(const SettingRule& rule) {
    return {rule.fallback, rule.low, rule.high, rule.fallback};
}

std::string_view FolderValueName(Folder folder) {
    switch (folder) {
    case Folder::Install:
        return "Install Directory";
    case Folder::BackupFiles:
        return "Backup\\Backup Files Directory";
    case Folder::CheckingSchedule:
        return "Checking Schedule Directory";
    case Folder::ChangedFiles:
        return "Changed Files Directory";
    }
    // Reached only by a value that is none of the enumerators.
    return {};
}

std::optional<std::string> ReadFolderValue(Folder folder, ui::Prompter& prompter) {
    std::optional<std::string> text = TryReadConfigValue(FolderValueName(folder), prompter);
    // A failed read has already shown its message and skips this test, so the user sees one
    // message per folder, not two.
    if (text && (text->empty() || (*text)[0] != '/')) {
        prompter.error(std::string(kRegistryErrorText));
        return std::nullopt;
    }
    // Joining an empty name adds the closing "/" where it is missing: "/opt/app" becomes
    // "/opt/app/".
    if (text)
        return platform::InFolder(*text, {});
    return text;
}

std::optional<crypto::InstallationPaths> ReadInstallationFolders(ui::Prompter& prompter) {
    const auto backup = ReadFolderValue(Folder::BackupFiles, prompter);
    const auto schedule = ReadFolderValue(Folder::CheckingSchedule, prompter);
    const auto install = ReadFolderValue(Folder::Install, prompter);
    // All three are read before this test, so each folder that can't be read shows its own
    // message.
    if (!backup || !schedule || !install)
        return std::nullopt;
    // The members are filled by position and all are strings, so the compiler would not notice a
    // swapped pair.
    return crypto::InstallationPaths{*backup, *schedule, *install};
}

// The quotes keep a path with blanks in one piece: "/opt/my app/" gives "/opt/my app/darirudizi"
// in quotes, then /Background outside them.
std::string RunCommandLine(std::string_view installFolder) {
    return "\"" + platform::InFolder(installFolder, kProgramFileName) + "\" /Background";
}

std::string AutostartFilePath(const platform::UserAccount& user) {
    return platform::InFolder(platform::InFolder(platform::ConfigHomeFolderOf(user), "autostart"),
                              "darirudizi.desktop");
}

// The path is quoted by the rules of desktop entries, not with the plain quotes of RunCommandLine,
// so the two results can't stand in for each other.
std::string AutostartExecValue(std::string_view programPath) {
    return "pkexec " + platform::QuoteDesktopExecArgument(programPath) + " /Background";
}

void WriteRunEntry(bool on, ui::Prompter& prompter, const platform::AccountLookup& lookUp) {
    const platform::Registry registry;
    // Both stay empty when switching off: the empty command line then clears the Run value, and
    // the missing path makes MirrorRunEntry remove the file.
    std::optional<std::string> programPath;
    std::string commandLine;
    if (on) {
        const std::optional<std::string> installFolder = ReadFolderValue(Folder::Install, prompter);
        // Nothing has been written yet, so an earlier start entry stays as it was.
        if (!installFolder)
            return; // a start entry naming no real program would be worse than none
        programPath = platform::InFolder(*installFolder, kProgramFileName);
        commandLine = RunCommandLine(*installFolder);
    }

    platform::RegKey run;
    const platform::RegResult opened =
        registry.openKey(RegRoot::CurrentUser, kRunKey, platform::RegAccess::ReadWrite, run);
    if (opened != reg::kSuccess)
        prompter.error(std::string(kRegistryErrorText));
    // The value is set only on a key that was opened; set is false for a failure of either step.
    const bool set = opened == reg::kSuccess &&
                     run.setValue(kRunValueName, reg::kSz, commandLine) == reg::kSuccess;
    // When switching on, a failed open or write falls back to a subkey of the Run key, with the
    // command line as its default text. After a failed open the user has already seen a message,
    // even if this succeeds.
    if (!set && on) {
        const std::string fallbackKey = std::string(kRunKey) + "\\" + std::string(kRunValueName);
        if (registry.setDefaultText(RegRoot::CurrentUser, fallbackKey, commandLine) !=
            reg::kSuccess)
            prompter.error(std::string(kRegistryErrorText));
    } else if (!set && opened == reg::kSuccess) {
        // Switching off has no fallback. A failed open was reported above, so only a failed write
        // is told here.
        prompter.error(std::string(kRegistryErrorText));
    }

    // Runs whatever became of the registry value, and reports its own failure separately.
    if (!MirrorRunEntry(programPath, lookUp))
        prompter.error(std::string(kRegistryErrorText));
}

// WriteRunEntry returns nothing, so a caller can't learn from here whether the entry was written;
// its failures appear only as messages.
void WriteBackgroundStart(bool on, ui::Prompter& prompter, const platform::AccountLookup& lookUp) {
    RegistrySettings(prompter).setOn(Setting::BackgroundChecking, on);
    WriteRunEntry(on, prompter, lookUp);
}

} // namespace session
