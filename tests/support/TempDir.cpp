/*
 * Gives tests a private folder and private environment variables, both undone on destruction.
 * ScopedSettings joins them: its folder is declared first, so it exists before the variables point
 * into it and goes only after they are restored.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/darirudizi-test-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern holds the real name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    // The program refuses paths that lead through a symlinked folder; TMPDIR may hold one.
    std::error_code ec;
    path_ = std::filesystem::canonical(pattern, ec).string();
    if (ec)
        path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        // Tells a variable that was set but empty from one that was not set.
        hadOld_ = true;
        old_ = old;
    }
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (hadOld_)
        ::setenv(name_.c_str(), old_.c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedSettings::ScopedSettings()
    : registry_("DARIRUDIZI_REGISTRY", dir_.path() + "/registry"),
      config_("XDG_CONFIG_HOME", dir_.path() + "/config"),
      data_("XDG_DATA_HOME", dir_.path() + "/data"),
      runtime_("XDG_RUNTIME_DIR", dir_.path() + "/run"), sudoUser_("SUDO_UID", ""),
      pkexecUser_("PKEXEC_UID", "") {
    std::filesystem::create_directories(dir_.path() + "/run");
}

} // namespace testsupport
