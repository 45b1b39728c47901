// Times a permissions database over one tree taken as a drive of its own, through the program's
// engines on a throwaway installation: the create command's record, the creation (the walk, a line
// for every folder and file, the encryption, the sealed commit and the backup copy), the standalone
// check with the tree unchanged, and the same check after a chmod of one file in a hundred. The
// modes are put back afterwards.
//
//   permissions_bench TREE WORKDIR [ROUNDS]
//
// Prints one line per round: entries, then the seconds and entries/s of the creation, of the
// unchanged check and of the 1% check, the changes that check reported, and the peak resident
// memory so far in kB.

#include "BenchInstallation.h"
#include "frames/CheckFrame.h"
#include "permissions/PermissionsCheck.h"
#include "permissions/PermissionsComparison.h"
#include "permissions/PermissionsCreation.h"
#include "platform/Process.h"
#include "session/KindEntryPoints.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace treebench;
namespace fs = std::filesystem;

// The record and the empty database as the create command leaves them, then the creation.
bool CreateDatabase(BenchInstallation& inst, const std::string& path,
                    const platform::MountTable& mounts) {
    if (CreateEmptyDatabase(inst, fs::path(path).filename(), session::Kind::Permissions) != path)
        return false;
    SilentProgress window;
    return permissions::CreatePermissionsDatabase(path, {inst.store(), inst.settings, mounts},
                                                  window) == permissions::CreationResult::Created;
}

struct CheckOutcome {
    double seconds = 0;
    permissions::PermissionsCounts counts;
};

// The standalone check as the Check command runs it.
CheckOutcome RunCheck(BenchInstallation& inst, const std::string& path,
                      const platform::MountTable& mounts) {
    permissions::PermissionsComparison comparison(mounts);
    frames::KindComparisonRun<permissions::PermissionsChange> run(
        comparison, permissions::PermissionsReportFormat());
    const double seconds = kindbench::TimedStandaloneCheck(session::Kind::Permissions, inst.store(),
                                                           inst.settings, path, run, inst.prompter);
    return {seconds, comparison.counts()};
}

// The 1% change: every hundredth regular file in the order the folders list them gets its
// others' execute bit flipped; undo() puts every mode back. Only the changed files are held, so
// the driver's peak is the kind's, not a list of the tree.
struct ModeChange {
    std::vector<std::pair<fs::path, fs::perms>> changed;

    void apply(const std::string& tree) {
        size_t files = 0;
        for (auto it = fs::recursive_directory_iterator(tree); it != fs::end(it); ++it) {
            if (it->symlink_status().type() != fs::file_type::regular || files++ % 100 != 50)
                continue;
            const fs::perms before = it->symlink_status().permissions();
            fs::permissions(it->path(), before ^ fs::perms::others_exec, fs::perm_options::replace);
            changed.emplace_back(it->path(), before);
        }
    }
    void undo() {
        for (const auto& [file, before] : changed)
            fs::permissions(file, before, fs::perm_options::replace);
        changed.clear();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: permissions_bench TREE WORKDIR [ROUNDS]\n");
        return 2;
    }
    platform::SetUpProcess();
    const std::string tree = fs::absolute(argv[1]).lexically_normal().string();
    const std::string work = fs::absolute(argv[2]).lexically_normal().string();
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 1;
    const std::string registry = work + ".registry";
    fs::remove_all(registry);
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);
    const platform::MountTable mounts = TreeAsDrive(tree);

    for (int round = 0; round < rounds; ++round) {
        BenchInstallation inst(work);
        const std::string path = inst.databaseFolder + "/Perms";
        const kindbench::Clock::time_point start = kindbench::Clock::now();
        if (!CreateDatabase(inst, path, mounts)) {
            std::fprintf(stderr, "the creation failed: %s\n", inst.prompter.last.c_str());
            return 1;
        }
        const double created = kindbench::SecondsSince(start);

        const CheckOutcome unchanged = RunCheck(inst, path, mounts);
        const double unchangedSeconds = unchanged.seconds;

        ModeChange change;
        change.apply(tree);
        const CheckOutcome changed = RunCheck(inst, path, mounts);
        const double changedSeconds = changed.seconds;
        const size_t chmodded = change.changed.size();
        change.undo();

        if (unchanged.counts.changed != 0 ||
            changed.counts.changed != static_cast<int64_t>(chmodded)) {
            std::fprintf(stderr,
                         "a check found other changes than made (%lld unchanged, %lld of %zu "
                         "after the chmod)\n",
                         static_cast<long long>(unchanged.counts.changed),
                         static_cast<long long>(changed.counts.changed), chmodded);
            return 1;
        }
        const double entries = static_cast<double>(unchanged.counts.checked);
        std::printf("entries %lld create_s %.3f create_entries/s %.0f check_s %.3f "
                    "check_entries/s %.0f check1_s %.3f check1_entries/s %.0f changes %lld "
                    "peak_kb %ld\n",
                    static_cast<long long>(unchanged.counts.checked), created, entries / created,
                    unchangedSeconds, entries / unchangedSeconds, changedSeconds,
                    entries / changedSeconds, static_cast<long long>(changed.counts.changed),
                    kindbench::PeakKb());
        std::fflush(stdout);
    }
    fs::remove_all(work);
    fs::remove_all(registry);
    return 0;
}
