/*
 * Lays out an installation on disk and in the settings store, or replaces just the program files
 * of one already there. Install checks its request before it changes anything, then makes the
 * folders, installs the program files, sees to the index and its copy, and writes the settings
 * last. RefreshProgramFiles shares the program step with it and leaves the rest alone. The digest
 * file doubles as the mark of an installation, which both paths look for. Failures leave as
 * exceptions, and the steps done before them are not undone.
 */
#include "install/Installation.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/Md5.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/PathResolver.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "session/ConfigValues.h"
#include "ui/Prompter.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace install {

namespace {

using platform::RegRoot;
namespace reg = platform::reg;

// Makes the folder and any missing parent; the folder itself ends up private whatever it was.
void MakePrivateFolder(const std::string& folder) {
    platform::MakeFoldersNoSymlinks(folder, 0700);
    platform::ChangeMode(folder, 0700);
}

// The source may be the target itself, as when --program names the program already installed: the
// copy is then skipped and only the mode is set.
void InstallCopy(const std::string& from, const std::string& to, uint32_t mode) {
    if (!platform::SameFile(from, to))
        platform::CopyFileAtomically(from, to);
    platform::ChangeMode(to, mode);
}

// The backup numbering only ever goes forward: numbers already given name backup files on disk.
std::string BackupNumberToKeep() {
    std::string text;
    // A value that can't be read, holds no leading number, or holds one of zero or less gives "0".
    // A usable number is formatted anew rather than passed on as the stored text.
    if (platform::Registry().queryDefaultText(
            RegRoot::CurrentUser, session::ConfigValueKey(session::kBackupNumberValue), text,
            session::kConfigValueBufferSize) == reg::kSuccess)
        if (const auto number = platform::ScanLeadingInteger(text); number && *number > 0)
            return platform::FormatInteger(*number);
    return "0";
}

void WriteSettings(const std::string& folder, ui::Prompter& prompter) {
    bool written = true;
    const auto write = [&](std::string_view name, std::string_view text) {
        // The call stands to the left of &&, so it runs even after an earlier failure. With the
        // operands swapped, the first failed value would keep all later ones from being written.
        written = session::WriteConfigValue(name, text, prompter) && written;
    };
    const auto subfolder = [&](std::string_view name) {
        // Joining with an empty name last gives the subfolder values the same form as the install
        // folder's own value.
        return platform::InFolder(platform::InFolder(folder, name), {});
    };
    write(session::FolderValueName(session::Folder::Install), platform::InFolder(folder, {}));
    write(session::FolderValueName(session::Folder::BackupFiles), subfolder("Backup Files"));
    write(session::FolderValueName(session::Folder::CheckingSchedule),
          subfolder("Checking Schedule"));
    write(session::FolderValueName(session::Folder::ChangedFiles), subfolder("Changed Files"));
    // The argument is read from the store before this write replaces it, so a reinstall puts back
    // the number in use: a stored 7 stays 7, while the settings in the loop below start over.
    write(session::kBackupNumberValue, BackupNumberToKeep());
    for (const session::SettingRule& rule : session::AllSettings())
        write(rule.name, rule.firstValue);

    // Background start is off until the user turns it on; the start-up key exists for it.
    platform::RegKey run;
    if (platform::Registry().createKey(RegRoot::CurrentUser, session::kRunKey, run) !=
        reg::kSuccess)
        written = false;
    else
        session::WriteRunEntry(false, prompter);
    // Thrown only after each value has been tried, so one failure does not cost the user the
    // settings that could be written.
    if (!written)
        throw InstallError("the settings could not all be written to " +
                           platform::Registry().folder());
}

// Text for an XML element; a control character has no form there at all.
std::string XmlText(const std::string& text) {
    // Escapes what element text needs and no more; quotes are left as they are, so the result does
    // not suit an attribute value. For example, "/opt/a&b" becomes "/opt/a&amp;b".
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            // Without the cast, a byte of 0x80 or above would be negative where char is signed,
            // and a path with UTF-8 letters would be refused as if it held control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                throw InstallError("the path " + text +
                                   " holds a control character, which a polkit action can't name");
            escaped += c;
        }
    }
    return escaped;
}

// A missing path, one that is not a folder, and an empty folder all count as free to use. A folder
// with contents passes only when the digest file is among them, which is how a forced replacement
// gets through.
bool HoldsOtherFiles(const std::string& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return false;
    if (std::filesystem::is_empty(folder, error) || error)
        return false;
    return !platform::TryStat(platform::InFolder(folder, session::kProgramDigestFileName));
}

// The program, its digest file and the help file: what a build makes anew.
void InstallProgramFiles(const InstallRequest& request) {
    const std::string& folder = request.installFolder;
    const std::string installedProgram = InstalledProgramPath(folder);
    InstallCopy(request.program, installedProgram, 0700);
    // The digest is taken from the installed copy and not from the source, so it describes the
    // bytes that stand in the folder; the copy therefore has to come first.
    const crypto::Md5Digest digest = crypto::MD5OfFile(installedProgram);
    // The file holds the raw digest bytes, not hexadecimal text.
    platform::AtomicReplaceContents(
        platform::InFolder(folder, session::kProgramDigestFileName),
        std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
    // Without a new help file, one installed earlier stays where it is.
    if (!request.helpFile.empty())
        InstallCopy(request.helpFile, platform::InFolder(folder, session::kHelpFileName), 0600);
}

// Both callers run this before their first write, so a wrong program path leaves the disk and the
// settings untouched.
void RequireProgramFile(const std::string& program) {
    const auto facts = platform::TryStat(program);
    if (!facts || !facts->isRegular())
        throw InstallError("the program file " + program + " was not found");
}

} // namespace

bool InstallationExists(const std::string& installFolder) {
    // Either sign is enough. Settings that name an install folder count even when it is a
    // different one from installFolder, because the store has room for one install folder and a
    // second installation would overwrite it.
    std::string text;
    const bool named =
        platform::Registry().queryDefaultText(
            RegRoot::CurrentUser,
            session::ConfigValueKey(session::FolderValueName(session::Folder::Install)),
            text) == reg::kSuccess;
    return named ||
           platform::TryStat(platform::InFolder(installFolder, session::kProgramDigestFileName));
}

std::string BackgroundStartActionText(const std::string& programPath) {
    // pkexec picks the action whose exec.path annotation matches the program it is asked to run,
    // so this text belongs to one install folder and must be written again for another. The
    // allow_gui annotation lets the program keep the display variables that pkexec otherwise
    // removes.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE policyconfig PUBLIC \"-//freedesktop//DTD PolicyKit Policy Configuration "
           "1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/PolicyKit/1/policyconfig.dtd\">\n"
           "<policyconfig>\n"
           "  <action id=\"org.darirudizi.background\">\n"
           "    <description>Start Darirudizi at logon to check in the background</description>\n"
           "    <message>Darirudizi checks the whole computer, so it runs as an administrator. "
           "Authenticate to start it.</message>\n"
           "    <defaults>\n"
           "      <allow_any>no</allow_any>\n"
           "      <allow_inactive>no</allow_inactive>\n"
           "      <allow_active>auth_admin_keep</allow_active>\n"
           "    </defaults>\n"
           "    <annotate key=\"org.freedesktop.policykit.exec.path\">" +
           XmlText(programPath) +
           "</annotate>\n"
           "    <annotate key=\"org.freedesktop.policykit.exec.allow_gui\">true</annotate>\n"
           "  </action>\n"
           "</policyconfig>\n";
}

void WriteBackgroundStartAction(const std::string& polkitFolder, const std::string& programPath) {
    // The text is built before the file is replaced, so a path that XmlText refuses leaves an
    // earlier action file as it was.
    platform::AtomicReplaceContents(platform::InFolder(polkitFolder, kBackgroundStartActionName),
                                    BackgroundStartActionText(programPath), 0644);
}

std::string InstalledProgramPath(const std::string& installFolder) {
    // The copy step, the polkit action and the path printed after a refresh all come from here, so
    // they can't name different files.
    return platform::InFolder(installFolder, session::kProgramFileName);
}

void Install(const InstallRequest& request, ui::Prompter& prompter) {
    // The folder goes into the settings, where a relative path would mean another place with each
    // working directory.
    if (request.installFolder.empty() || request.installFolder[0] != '/')
        throw InstallError("the install folder must be an absolute path");
    // The force flag lifts this check alone; the two that follow hold for a forced install as
    // well.
    if (!request.force && InstallationExists(request.installFolder))
        throw InstallError("an installation already exists (settings in " +
                           platform::Registry().folder() + "); give --force to replace it");
    RequireProgramFile(request.program);

    // The folders are made private, so a folder of something else (a typing slip such as
    // "--prefix /usr") is never taken over, not even when forced.
    if (HoldsOtherFiles(request.installFolder))
        throw InstallError("the folder " + request.installFolder +
                           " already holds files that are not an installation; choose a new or "
                           "empty folder");

    const std::string& folder = request.installFolder;
    MakePrivateFolder(folder);
    for (const std::string_view sub : session::kProgramSubfolders)
        MakePrivateFolder(platform::InFolder(folder, sub));

    InstallProgramFiles(request);

    // An empty index is an index without databases; an existing one is kept with its databases.
    const std::string index =
        platform::InFolder(platform::InFolder(folder, "Backup Files"), crypto::kDatabaseIndexName);
    // A copy already there is the last good index: a missing index is damage that the password
    // screen offers to mend from it, never a reason to empty the copy too.
    if (!platform::TryStat(index))
        platform::AtomicReplaceContents(index, {});
    // On a first install the index has just been made and the copy follows from it, hence this
    // order. When both files are there already, neither is touched.
    if (!platform::TryStat(crypto::DatabaseIndexCopyPath(index)))
        crypto::RefreshDatabaseIndexCopy(index);

    // Last, so that the settings name this folder only once its files are in place; a failure
    // further up leaves the earlier settings standing.
    WriteSettings(folder, prompter);
}

void RefreshProgramFiles(const InstallRequest& request) {
    // Goes by the digest file alone and does not ask the settings, so the caller must already have
    // picked the right folder.
    if (!platform::TryStat(
            platform::InFolder(request.installFolder, session::kProgramDigestFileName)))
        throw InstallError("there is no installation in " + request.installFolder +
                           " to refresh; run the installer without --refresh to lay one out");
    RequireProgramFile(request.program);
    InstallProgramFiles(request);
}

} // namespace install
