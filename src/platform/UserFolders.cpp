#include "platform/UserFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

const char* AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return (value && value[0] == '/') ? value : nullptr;
}

} // namespace

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()))
        return pw->pw_dir;
    return "/";
}

std::string ConfigHomeFolder() {
    const char* config = AbsoluteVariable("XDG_CONFIG_HOME");
    return config ? std::string(config) : HomeFolder() + "/.config";
}

std::string DataHomeFolder() {
    const char* data = AbsoluteVariable("XDG_DATA_HOME");
    return data ? std::string(data) : HomeFolder() + "/.local/share";
}

} // namespace platform
