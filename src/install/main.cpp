// darirudizi-install: lays out an installation for the user who runs it.

#include "install/Installation.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "session/ConfigValues.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// Goes to stdout for --help and to stderr after an option that could not be read. The defaults are
// written out by hand here, so a change to those in main or to kDefaultPolkitFolder needs the same
// change in this text.
constexpr const char* kUsage =
    "Usage: darirudizi-install [--prefix DIR] [--program PATH] [--help-file PATH]\n"
    "                          [--polkit-folder DIR] [--force | --if-missing | --refresh]\n"
    "\n"
    "Lays out a Darirudizi installation: the install folder with its subfolders \"Backup Files\",\n"
    "\"Changed Files\", \"Checking Schedule\", \"Databases\" and \"Reports\", the program and its\n"
    "digest file \"App SC\", the help file, an empty database index, and every setting with its\n"
    "first value. It also lays down the polkit action org.darirudizi.background.policy, which\n"
    "lets an administrator of the active session start exactly the installed program as root\n"
    "(through pkexec) when background checking starts it at logon.\n"
    "\n"
    "  --prefix DIR      the install folder (default: $XDG_DATA_HOME/darirudizi, that is\n"
    "                    ~/.local/share/darirudizi)\n"
    "  --program PATH    the darirudizi program to install (default: the one beside this\n"
    "                    installer)\n"
    "  --help-file PATH  the help file to install (default: Darirudizi.qch beside this installer\n"
    "                    or in ../share/darirudizi, when there is one)\n"
    "  --polkit-folder DIR  where polkit reads its actions (default:\n"
    "                    /usr/share/polkit-1/actions)\n"
    "  --force           replace an existing installation; its database index and backup\n"
    "                    numbering are kept, the settings go back to their first values\n"
    "  --if-missing      do nothing, successfully, when an installation already exists\n"
    "  --refresh         bring the existing installation in step with a new build: replace\n"
    "                    its program, \"App SC\" and help file and nothing else (settings,\n"
    "                    database index and databases are kept); prints the path of the\n"
    "                    installed program\n"
    "  --help            show this text\n"
    "\n"
    "The settings go to the store named by DARIRUDIZI_REGISTRY (default:\n"
    "$XDG_CONFIG_HOME/darirudizi/registry). Run it as the user who will run Darirudizi.\n";

// Messages from the settings code go to the terminal.
class ConsolePrompter : public ui::Prompter {
public:
    // Nothing is read from the terminal: the message is printed and its default answer returned at
    // once, so the installer can run unattended. The default of each message is thus the choice
    // that takes effect.
    ui::Answer ask(const ui::Message& message) override {
        std::fprintf(stderr, "darirudizi-install: %s\n", message.text.c_str());
        return message.defaultAnswer;
    }
};

std::string InstallerFolder() {
    char buffer[PATH_MAX];
    // The link leads to the real executable, so the files beside the installer are found even when
    // it was started through a symlink or from PATH. readlink adds no terminating null, which is
    // why the length it returns bounds the text below.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // When the link can't be read, the working directory stands in for the installer's folder.
    if (n <= 0)
        return ".";
    return std::string(platform::DirName(std::string_view(buffer, static_cast<size_t>(n))));
}

// The order of the list is the order of preference, and a missing path or a folder is passed over.
// What an empty result means is up to the caller: main fails without a program but goes on without
// a help file.
std::optional<std::string> FirstRegularFile(std::initializer_list<std::string> candidates) {
    for (const std::string& candidate : candidates)
        if (const auto facts = platform::TryStat(candidate); facts && facts->isRegular())
            return candidate;
    return std::nullopt;
}

// The administrator's own spelling of a path, in the canonical form the program works with: it
// never follows a symlinked folder, so the links of the part that exists are resolved here.
std::string Absolute(const std::string& path) {
    std::error_code error;
    // Links are resolved in the part of the path that exists, and the rest is appended as written.
    // With /home a link to /var/home, "/home/u/new" becomes "/var/home/u/new" even before "new" is
    // made.
    std::filesystem::path canonical =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
    // If the links can't be resolved, the path is still made absolute and normalised, with its
    // links left in.
    if (error)
        canonical = std::filesystem::absolute(path);
    std::string absolute = canonical.lexically_normal().string();
    // The size test keeps the root folder as "/" instead of reducing it to an empty string.
    while (absolute.size() > 1 && absolute.back() == '/')
        absolute.pop_back();
    return absolute;
}

// Without the action only the background start at logon is refused; the rest works, so a failure
// is a warning.
void LayDownBackgroundStartAction(const std::string& actions, const std::string& installFolder) {
    try {
        // The handler for FileError comes first because it is the narrower one and can point the
        // user to --polkit-folder.
        install::WriteBackgroundStartAction(actions, install::InstalledProgramPath(installFolder));
    } catch (const platform::FileError& e) {
        std::fprintf(stderr,
                     "darirudizi-install: the polkit action could not be written to %s "
                     "(%s); Darirudizi can't start itself at logon until it is. Is polkit "
                     "installed? Give its actions folder with --polkit-folder DIR.\n",
                     actions.c_str(), ui::ReasonText(e.causeName()).c_str());
    } catch (const std::exception& e) {
        // An InstallError lands here, for a program path that can't be put into the action file.
        // It too ends as a warning and does not change the exit status.
        std::fprintf(stderr, "darirudizi-install: %s\n", e.what());
    }
}

// The install folder the settings name, when they name one; the program works in that one.
std::optional<std::string> NamedInstallFolder() {
    // An empty or relative value counts as no name at all, so the callers keep the folder they
    // already have.
    const auto named =
        session::ReadConfigValueQuietly(session::FolderValueName(session::Folder::Install));
    if (!named || named->empty() || named->front() != '/')
        return std::nullopt;
    return *named;
}

// Returns the exit status, so a caller can print and leave in one statement. Status 2 is used in
// main for an option it can't read.
int Fail(const std::string& text) {
    std::fprintf(stderr, "darirudizi-install: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    platform::SetUpProcess();
    install::InstallRequest request;
    // These stay empty until their option is seen, which lets the code below tell "not given" from
    // any given text and work out a default only then.
    std::optional<std::string> prefix, program, helpFile, polkitFolder;
    bool ifMissing = false;
    bool refresh = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read the
        // value as an option. It runs inside the conditions below, after && and thus only when the
        // name matched. With "--prefix" as the last word it returns false, no branch matches, and
        // the error branch reports the option. An option given twice keeps its last value.
        const auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        // Acts as soon as it is met, so options after it are not looked at.
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--force") {
            request.force = true;
        } else if (arg == "--if-missing") {
            ifMissing = true;
        } else if (arg == "--refresh") {
            refresh = true;
        } else if ((arg == "--prefix" && value(prefix)) || (arg == "--program" && value(program)) ||
                   (arg == "--help-file" && value(helpFile)) ||
                   (arg == "--polkit-folder" && value(polkitFolder))) {
        } else {
            std::fprintf(stderr, "darirudizi-install: unknown or incomplete option \"%s\"\n\n%s",
                         arg.c_str(), kUsage);
            return 2;
        }
    }

    // Each flag counts as 1, so any two give at least 2 and are refused, while none or a single
    // one passes.
    if (int(ifMissing) + int(request.force) + int(refresh) > 1)
        return Fail("--force, --if-missing and --refresh exclude one another");
    const std::string here = InstallerFolder();
    request.installFolder = Absolute(prefix.value_or(platform::DataHomeFolder() + "/darirudizi"));
    const std::string actions = polkitFolder.value_or(install::kDefaultPolkitFolder);
    // Stands before the search for the program, so an existing installation means success even
    // when no program lies beside the installer. The action is written for the folder the settings
    // name, since that one is in use, and for the prefix only when they name none.
    if (ifMissing && install::InstallationExists(request.installFolder)) {
        // An installation made before the action existed gets it too.
        LayDownBackgroundStartAction(actions, NamedInstallFolder().value_or(request.installFolder));
        return 0;
    }
    if (refresh) {
        // The folder in the settings takes precedence over --prefix and the default, so the
        // refresh reaches the installation in use. Absolute brings the stored text into the form
        // InstallRequest asks for, without a trailing slash.
        if (const auto named = NamedInstallFolder())
            request.installFolder = Absolute(*named);
    }
    // A program given with --program skips this search and is not tested here; Install and
    // RefreshProgramFiles both check it.
    if (!program)
        program = FirstRegularFile({here + "/" + std::string(session::kProgramFileName)});
    if (!program)
        return Fail("no darirudizi program beside the installer in " + here +
                    "; give it with --program PATH");
    request.program = Absolute(*program);
    // The second place suits an installer in a "bin" folder: from /usr/local/bin it leads to
    // /usr/local/share/darirudizi. If neither has the file, request.helpFile stays empty, which
    // means no help file.
    if (!helpFile)
        helpFile = FirstRegularFile(
            {here + "/" + std::string(session::kHelpFileName),
             here + "/../share/darirudizi/" + std::string(session::kHelpFileName)});
    if (helpFile)
        request.helpFile = Absolute(*helpFile);

    if (refresh) {
        try {
            install::RefreshProgramFiles(request);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
        // The path is all that a refresh prints to stdout, so a script can capture it; its errors
        // go to stderr.
        std::printf("%s\n", install::InstalledProgramPath(request.installFolder).c_str());
        return 0;
    }

    ConsolePrompter prompter;
    try {
        install::Install(request, prompter);
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    std::printf("Installed Darirudizi in %s/\n", request.installFolder.c_str());
    // Comes after Install because the action names the program file that Install has just put in
    // place. A failure here only warns, and the installer still ends with 0.
    LayDownBackgroundStartAction(actions, request.installFolder);
    if (request.helpFile.empty())
        std::printf("No help file was found, so none was installed.\n");
    return 0;
}
