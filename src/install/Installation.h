#pragma once

#include <stdexcept>
#include <string>

namespace ui {
class Prompter;
}

// Lays out what the program expects to find before its first start: the program folders, the
// program file and its digest, the help file, an empty database index, and every setting.
namespace install {

struct InstallRequest {
    std::string installFolder; // absolute, without a trailing "/"
    std::string program;       // the program file to install
    std::string helpFile;      // empty: no help file
    bool force = false;        // replace an existing installation
};

// A step that could not be done, with a message for the user.
class InstallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The polkit action that lets an administrator of the active local session start exactly the
// installed program as root (the logon start entry runs it through pkexec), in the folder polkit
// reads its actions from.
inline constexpr const char* kDefaultPolkitFolder = "/usr/share/polkit-1/actions";
inline constexpr const char* kBackgroundStartActionName = "org.darirudizi.background.policy";

// The action file for the program at programPath: authentication as an administrator, kept for a
// while, for the active session; no one else. Throws InstallError for a path that XML can't hold.
std::string BackgroundStartActionText(const std::string& programPath);
// Writes it into polkitFolder, readable by all (polkit reads it as another user). Throws FileError
// or InstallError.
void WriteBackgroundStartAction(const std::string& polkitFolder, const std::string& programPath);

// True when the settings already name an install folder or the folder holds a digest file.
bool InstallationExists(const std::string& installFolder);

// The installed program of an installation in installFolder.
std::string InstalledProgramPath(const std::string& installFolder);

// Throws InstallError, or platform::FileError for a file that cannot be written. Replacing an
// installation keeps its database index and its backup numbering, so no database or backup copy
// made under it is lost; the settings go back to their first values.
void Install(const InstallRequest& request, ui::Prompter& prompter);

// Brings an existing installation in step with a new build: replaces its program, the program's
// digest file and (when one is given) its help file, and nothing else, so its settings, database
// index and databases stay as they are. Throws InstallError when there is no installation, or
// platform::FileError.
void RefreshProgramFiles(const InstallRequest& request);

} // namespace install
