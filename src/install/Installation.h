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

// True when the settings already name an install folder or the folder holds a digest file.
bool InstallationExists(const std::string& installFolder);

// Throws InstallError, or platform::FileError for a file that cannot be written. Replacing an
// installation keeps its database index and its backup numbering, so no database or backup copy
// made under it is lost; the settings go back to their first values.
void Install(const InstallRequest& request, ui::Prompter& prompter);

} // namespace install
