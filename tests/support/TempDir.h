#pragma once

#include <string>

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the life of the object and restores the old value after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool hadOld_ = false;
};

// Points DARIRUDIZI_REGISTRY, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR at a private
// temporary folder, and clears SUDO_UID and PKEXEC_UID (the program would write for that user),
// so a test never touches the machine's real settings.
class ScopedSettings {
public:
    ScopedSettings();
    const std::string& root() const { return dir_.path(); }
    std::string registryRoot() const { return dir_.path() + "/registry"; }

private:
    TempDir dir_;
    ScopedEnv registry_;
    ScopedEnv config_;
    ScopedEnv data_;
    ScopedEnv runtime_;
    ScopedEnv sudoUser_;
    ScopedEnv pkexecUser_;
};

} // namespace testsupport
