// Times the "Specific File" add of one file into a new file-contents database, through the same
// command as the program: without backup copies and with encrypted ones. Each run starts from a
// new installation in WORKDIR, whose settings are kept in WORKDIR.registry; the time is the whole
// command, the commit and its syncs included.
//
//   file_add_bench FILE WORKDIR [DIGIT] [ROUNDS]
//
// Prints, for each way, the best of ROUNDS runs (default 3), in seconds.

#include "BenchInstallation.h"
#include "filecontents/add/AddFiles.h"
#include "platform/Process.h"
#include "session/ConfigValues.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace treebench;

// One add of file with copies on or off, in a new installation; its seconds, or a negative
// number when the file was not added.
double TimedAdd(const std::string& file, const std::string& work, char digit, bool copies) {
    BenchInstallation inst(work);
    inst.settings.setOn(session::Setting::BackupListedFiles, copies);
    inst.settings.setOn(session::Setting::EncryptBackupFiles, true);
    const std::optional<std::string> database =
        CreateEmptyDatabase(inst, "bench", session::Kind::FileContents, digit);
    if (!database)
        return -1;
    SilentProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const filecontents::AddStatus status = filecontents::AddSpecificFile(
        {*database, digit}, file, progress, inst.store(), inst.settings);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == filecontents::AddStatus::Added ? seconds : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE WORKDIR [DIGIT] [ROUNDS]\n", argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const std::string file = argv[1], work = argv[2];
    const char digit = argc > 3 ? argv[3][0] : '0';
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    // The installations' settings go to a registry of their own beside WORKDIR, never to the
    // machine's.
    const std::string registry = work + ".registry";
    std::filesystem::remove_all(registry);
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);
    std::printf("%-8s %9s\n", "backups", "add s");
    for (const bool copies : {false, true}) {
        double best = 0;
        for (int round = 0; round < rounds; ++round) {
            const double seconds = TimedAdd(file, work, digit, copies);
            if (seconds < 0) {
                std::fprintf(stderr, "the file was not added\n");
                return 1;
            }
            best = round == 0 ? seconds : std::min(best, seconds);
        }
        std::printf("%-8s %9.3f\n", copies ? "N" : "none", best);
    }
    return 0;
}
