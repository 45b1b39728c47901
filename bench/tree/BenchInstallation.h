#pragma once

// A throwaway installation for the drivers that run the program's commands end to end (the create
// command's record, the standalone check's frame), and the timing of their phases.

#include "KindBench.h"
#include "TreeBench.h"
#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "database/CreateDatabase.h"
#include "database/OpenDatabase.h"
#include "frames/CheckFrame.h"
#include "session/ConfigValues.h"
#include "session/MainFrameState.h"
#include "session/RegistrySettings.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace treebench {

// A private installation as the installer lays it out: the folders in the settings, the backup
// number at 0, every setting at its first value, an empty Database Index and Checking Schedule.
struct BenchInstallation {
    explicit BenchInstallation(const std::string& work)
        : installFolder(work + "/inst/"), backupFolder(installFolder + "Backup Files/"),
          databaseFolder(installFolder + "Databases") {
        std::filesystem::remove_all(work);
        for (const std::string_view folder : session::kProgramSubfolders)
            std::filesystem::create_directories(installFolder + std::string(folder));
        frame.m_fileKey = crypto::DeriveFileKey("bench password");
        frame.m_indexIv = crypto::IndexIv();
        frame.m_scheduleIv = crypto::ScheduleIv();
        kindbench::WriteInstallerValues({installFolder, backupFolder,
                                         installFolder + "Changed Files/",
                                         installFolder + "Checking Schedule/"});
        crypto::EncryptFromMemory(backupFolder + "Database Index", "", frame.m_fileKey,
                                  crypto::IndexIv());
        crypto::EncryptFromMemory(installFolder + "Checking Schedule/Database Checking Schedule",
                                  "", frame.m_fileKey, crypto::ScheduleIv());
    }

    session::StoreContext store() { return StoreContextOf(frame, prompter); }

    const std::string installFolder;
    const std::string backupFolder;
    const std::string databaseFolder;
    MainFrameState frame;
    CountingPrompter prompter;
    session::RegistrySettings settings{prompter};
};

// The record and the empty database as the create command leaves them, named name in the
// installation's Databases folder; its path, or nothing when the command refused.
inline std::optional<std::string> CreateEmptyDatabase(BenchInstallation& inst,
                                                      const std::string& name, session::Kind kind,
                                                      char digestDigit = '0') {
    const database::NewDatabaseOutcome outcome =
        database::CreateDatabasePass({inst.databaseFolder, name, kind, digestDigit},
                                     OpenDatabaseStateOf(inst.frame), inst.store(), inst.settings);
    if (!outcome.created)
        return std::nullopt;
    return outcome.databasePath;
}

// The standalone check's choice, self-check and window, with nobody looking.
class BenchCheckWindows : public frames::StandaloneCheckWindows {
public:
    BenchCheckWindows(BenchInstallation& inst, std::string path)
        : inst_(inst),
          path_(std::move(path)), index_{inst.backupFolder + "Database Index", inst.frame.m_fileKey,
                                         crypto::IndexIv(),
                                         crypto::CallFor(crypto::kDatabaseWorkDecryptFile,
                                                         &inst.prompter)} {}

    std::optional<std::string> choose() override { return path_; }
    database::SelfCheckResult selfCheck(const std::string& path) override {
        return database::CheckChosenDatabase(
            path, {index_, OpenDatabaseStateOf(inst_.frame),
                   [](const std::string&) { return std::make_shared<SilentProgress>(); }});
    }
    std::unique_ptr<ui::Progress> openWindow(const std::string&, int64_t) override {
        return std::make_unique<SilentProgress>();
    }

private:
    BenchInstallation& inst_;
    std::string path_;
    crypto::DatabaseIndexAccess index_;
};

// The peak resident memory since the last call, in MB; the peak is then reset to what is resident
// now, so each phase of the run is measured alone.
inline double PeakMbSinceLast() {
    std::ifstream status("/proc/self/status");
    double kb = 0;
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:"))
            kb = std::strtod(line.c_str() + 6, nullptr);
    std::ofstream("/proc/self/clear_refs") << "5";
    return kb / 1024;
}

} // namespace treebench
