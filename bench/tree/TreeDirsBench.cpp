// Times a directory-structure database over one tree taken as a drive of its own, through the
// program's engines on a throwaway installation: its creation, the standalone check with the tree
// unchanged, and the same check after one file in a hundred went to the drive's trash and as many
// new files were made. The tree is put back as it was afterwards.
//
//   tree_dirs_bench TREE WORKDIR
//
// Prints a heading and one line: entries (files and folders), streams, then for the creation and
// each check its seconds, entries/s and peak resident MB (each phase's own: the peak is reset
// between them), and the changes the last check reported.

#include "BenchInstallation.h"
#include "TreeBench.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "dirstructure/DirectoryCreation.h"
#include "frames/CheckFrame.h"
#include "platform/Process.h"
#include "platform/RecycleBin.h"
#include "session/KindEntryPoints.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace treebench;
namespace fs = std::filesystem;

// The record and the empty database as the create command leaves them, then the creation.
bool CreateDatabase(BenchInstallation& inst, const std::string& path,
                    const platform::MountTable& mounts, const platform::RecycleBin& bin) {
    if (CreateEmptyDatabase(inst, fs::path(path).filename(), session::Kind::DirectoryStructure) !=
        path)
        return false;
    SilentProgress window;
    return dirstructure::CreateDirectoryStructureDatabase(
               path, {inst.store(), inst.settings, mounts, bin, window}) ==
           dirstructure::CreationResult::Created;
}

struct CheckOutcome {
    bool stored = false; // ran to its end and its report was stored
    dirstructure::DirectoryCounts counts;
};

CheckOutcome RunCheck(BenchInstallation& inst, const std::string& path,
                      const platform::MountTable& mounts, const platform::RecycleBin& bin) {
    const session::StoreContext store = inst.store();
    dirstructure::DirectoryComparison comparison(store, inst.settings, mounts, bin);
    frames::KindComparisonRun<dirstructure::DirectoryChangeRecord> run(
        comparison, dirstructure::DirectoryReportFormat());
    session::KindEntryPointTable table;
    table.registerReportView(session::Kind::DirectoryStructure, [] {});
    BenchCheckWindows windows(inst, path);
    const frames::CheckEnd end =
        frames::RunStandaloneCheck({.kind = session::Kind::DirectoryStructure,
                                    .store = store,
                                    .settings = inst.settings,
                                    .windows = windows,
                                    .entryPoints = table},
                                   run);
    return {end == frames::CheckEnd::ReportShown, comparison.counts()};
}

// A trashinfo's Path=: every byte but the unreserved ones and "/" percent-encoded.
std::string TrashInfoPath(const std::string& relative) {
    std::string encoded;
    for (const unsigned char c : relative) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            encoded += code;
        }
    }
    return encoded;
}

// The one-in-a-hundred change: every hundredth regular file (in the walk's order of paths, sorted)
// moved into the drive's trash as a desktop moves it, and a new file beside every hundredth one.
struct TreeChange {
    std::string tree;
    std::string trash;
    std::vector<std::pair<std::string, std::string>> trashed; // from, to
    std::vector<std::string> made;

    TreeChange(const std::string& root, uid_t uid)
        : tree(root), trash(root + "/.Trash-" + std::to_string(uid)) {}

    void apply() {
        std::vector<std::string> files;
        for (auto it = fs::recursive_directory_iterator(tree); it != fs::end(it); ++it)
            if (it->symlink_status().type() == fs::file_type::regular)
                files.push_back(it->path());
        std::sort(files.begin(), files.end());
        fs::create_directories(trash + "/files");
        fs::create_directories(trash + "/info");
        for (size_t i = 50; i < files.size(); i += 100) {
            const std::string& from = files[i];
            const std::string name = "item" + std::to_string(i);
            const std::string to = trash + "/files/" + name;
            fs::rename(from, to);
            trashed.emplace_back(from, to);
            std::FILE* info = std::fopen((trash + "/info/" + name + ".trashinfo").c_str(), "w");
            std::fprintf(info, "[Trash Info]\nPath=%s\nDeletionDate=2026-01-01T00:00:00\n",
                         TrashInfoPath(from.substr(tree.size() + 1)).c_str());
            std::fclose(info);
        }
        for (size_t i = 25; i < files.size(); i += 100) {
            const std::string path = files[i] + ".new";
            std::FILE* made_ = std::fopen(path.c_str(), "w");
            std::fputs("new\n", made_);
            std::fclose(made_);
            made.push_back(path);
        }
    }

    void undo() {
        for (const auto& [from, to] : trashed)
            fs::rename(to, from);
        for (const std::string& path : made)
            fs::remove(path);
        fs::remove_all(trash);
        trashed.clear();
        made.clear();
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TREE WORKDIR\n", argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const std::string tree = fs::absolute(argv[1]).lexically_normal().string();
    const std::string work = fs::absolute(argv[2]).lexically_normal().string();
    const std::string registry = work + ".registry";
    fs::remove_all(registry);
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);

    const platform::MountTable mounts = TreeAsDrive(tree);
    const platform::RecycleBin bin(platform::UserAccount{::getuid(), ::getgid(), work + "/home"},
                                   {tree});
    BenchInstallation inst(work);
    const std::string path = inst.databaseFolder + "/Bench";
    PeakMbSinceLast();
    auto start = std::chrono::steady_clock::now();
    if (!CreateDatabase(inst, path, mounts, bin)) {
        std::fprintf(stderr, "the creation failed: %s\n", inst.prompter.last.c_str());
        return 1;
    }
    const double create = kindbench::SecondsSince(start);
    const double createPeak = PeakMbSinceLast();

    start = std::chrono::steady_clock::now();
    const CheckOutcome unchanged = RunCheck(inst, path, mounts, bin);
    const double unchangedSeconds = kindbench::SecondsSince(start);
    const double unchangedPeak = PeakMbSinceLast();

    TreeChange change(tree, ::getuid());
    change.apply();
    PeakMbSinceLast();
    start = std::chrono::steady_clock::now();
    const CheckOutcome changed = RunCheck(inst, path, mounts, bin);
    const double changedSeconds = kindbench::SecondsSince(start);
    const double changedPeak = PeakMbSinceLast();
    change.undo();

    CountingWalkSink counted;
    dirstructure::WalkDirectoryStructure(mounts, {}, counted);
    const int64_t entries = counted.files + counted.folders;
    if (!unchanged.stored || !changed.stored ||
        unchanged.counts != dirstructure::DirectoryCounts{}) {
        std::fprintf(stderr,
                     "a check did not run to its end or found changes in the unchanged "
                     "tree: %s\n",
                     inst.prompter.last.c_str());
        return 1;
    }
    const auto rate = [entries](double seconds) { return static_cast<double>(entries) / seconds; };
    std::printf("%8s %8s %9s %10s %8s %11s %10s %8s %9s %10s %8s %6s %7s\n", "entries", "streams",
                "create s", "entries/s", "peak MB", "unchanged s", "entries/s", "peak MB",
                "1% chg s", "entries/s", "peak MB", "added", "trashed");
    std::printf("%8lld %8lld %9.3f %10.0f %8.1f %11.3f %10.0f %8.1f %9.3f %10.0f %8.1f %6u %7u\n",
                static_cast<long long>(entries), static_cast<long long>(counted.streams), create,
                rate(create), createPeak, unchangedSeconds, rate(unchangedSeconds), unchangedPeak,
                changedSeconds, rate(changedSeconds), changedPeak, changed.counts.filesAdded,
                changed.counts.filesMovedToBin);
    fs::remove_all(work);
    fs::remove_all(registry);
    return 0;
}
