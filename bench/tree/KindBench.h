#pragma once

// What the timing drivers of the kinds that are checked through the standalone check frame share:
// the clock, the peak memory, the installer's values in a private installation, and the check's
// windows as nobody looks at them.

#include "TreeBench.h"
#include "database/DeleteDatabase.h"
#include "database/OpenDatabase.h"
#include "frames/CheckFrame.h"
#include "session/ConfigValues.h"
#include "session/KindEntryPoints.h"
#include "session/MainFrameState.h"
#include "session/StoreContext.h"
#include "store/DatabaseAccess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <utility>

namespace kindbench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory of the run so far, in kB.
inline long PeakKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The processor time of every thread of the run so far, user and system, in seconds: beside a
// wall time, a figure the other work on a shared machine hardly moves.
inline double ProcessCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The folders an installation's settings name, each ending in "/".
struct InstallerFolders {
    std::string install;
    std::string backupFiles;
    std::string changedFiles;
    std::string checkingSchedule;
};

// The installer's values for an installation in these folders (made here): the folders, the
// backup number at 0, then every setting at its first value. False when the settings store
// refuses one.
inline bool WriteInstallerValues(const InstallerFolders& in) {
    const std::pair<session::Folder, std::string> folders[] = {
        {session::Folder::Install, in.install},
        {session::Folder::BackupFiles, in.backupFiles},
        {session::Folder::ChangedFiles, in.changedFiles},
        {session::Folder::CheckingSchedule, in.checkingSchedule}};
    for (const auto& [folder, path] : folders) {
        std::filesystem::create_directories(path);
        if (!session::WriteConfigValueQuietly(session::FolderValueName(folder), path))
            return false;
    }
    if (!session::WriteConfigValueQuietly(session::kBackupNumberValue, "0"))
        return false;
    for (const session::SettingRule& rule : session::AllSettings())
        if (!session::WriteConfigValueQuietly(rule.name, rule.firstValue))
            return false;
    return true;
}

// The same for an installation in work, its folders beside one another there.
inline bool WriteInstallerValues(const std::string& work) {
    return WriteInstallerValues(
        {work + "/", work + "/backup/", work + "/changed/", work + "/schedule/"});
}

// What a creation of kind at database made in an earlier round goes, its backup copies with it,
// so that each round finds what the Create command leaves: a creation takes no file of the
// family that is already there and not empty.
inline void RemoveEarlierCreation(session::Kind kind, const std::string& database,
                                  session::Settings& settings) {
    for (const std::string& file :
         database::FamilyFilesAndCopies(kind, database, store::ReadBackupCopySettings(settings)))
        std::filesystem::remove(file);
}

// The check's windows as nobody looks at them: the database given, and the chooser's self-check
// as the Check command runs it (the stored file digested and held against the seal of its
// record), so that the standalone figure holds the seal test a component check makes too.
class SilentCheckWindows final : public frames::StandaloneCheckWindows {
public:
    SilentCheckWindows(std::string path, const session::StoreContext& store)
        : path_(std::move(path)), store_(store) {}
    std::optional<std::string> choose() override { return path_; }
    database::SelfCheckResult selfCheck(const std::string& path) override {
        const std::optional<std::string> backupFolder = store_.backupFolder();
        if (!backupFolder)
            return database::SelfCheckResult::Missing;
        const crypto::DatabaseIndexAccess index =
            store::IndexAccess(*backupFolder, store_, crypto::kDatabaseWorkDecryptFile);
        return database::CheckChosenDatabase(
            path, {index, OpenDatabaseStateOf(frame_), [](const std::string&) {
                       return std::make_shared<treebench::SilentProgress>();
                   }});
    }
    std::unique_ptr<ui::Progress> openWindow(const std::string&, int64_t) override {
        return std::make_unique<treebench::SilentProgress>();
    }

private:
    std::string path_;
    const session::StoreContext& store_;
    MainFrameState frame_; // what the self-check leaves for the main frame
};

// The standalone check of the database at path as the Check command runs it, with run's
// comparison and windows nobody looks at: its seconds. A check that ends without its report, or
// shows a message, ends the driver with that message.
inline double TimedStandaloneCheck(session::Kind kind, const session::StoreContext& store,
                                   session::Settings& settings, const std::string& path,
                                   frames::ComparisonRun& run,
                                   const treebench::CountingPrompter& prompter) {
    session::KindEntryPointTable entryPoints;
    entryPoints.registerReportView(kind, [] {});
    SilentCheckWindows windows(path, store);
    const Clock::time_point start = Clock::now();
    const frames::CheckEnd end = frames::RunStandaloneCheck({.kind = kind,
                                                             .store = store,
                                                             .settings = settings,
                                                             .windows = windows,
                                                             .entryPoints = entryPoints,
                                                             .itemId = 0},
                                                            run);
    const double seconds = SecondsSince(start);
    if (end != frames::CheckEnd::ReportShown || prompter.shown != 0) {
        std::fprintf(stderr, "check ended early: %s\n", prompter.last.c_str());
        std::exit(1);
    }
    return seconds;
}

} // namespace kindbench
