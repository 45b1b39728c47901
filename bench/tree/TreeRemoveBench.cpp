// Times the Remove commands on a file-contents database built over a tree with encrypted ("N")
// backup copies of every file, through the same engines as the program.
//
//   tree_remove_bench WORKDIR setup TREE [--workers=N|all]
//   tree_remove_bench WORKDIR extension      prints the extension held by the share of the entries
//                                            nearest a tenth, and that share
//   tree_remove_bench WORKDIR paths FILE     writes the listed paths to FILE, each ended by NUL
//   tree_remove_bench WORKDIR type EXT       the whole "According toType" command
//   tree_remove_bench WORKDIR contents WORD  the whole "According to Contents" command, every file
//                                            searched, with match case
//   tree_remove_bench WORKDIR selected COUNT "Selected Files" with COUNT rows spread over the list
//   tree_remove_bench WORKDIR drop           puts the stored files back and drops them from the
//                                            page cache, as a timed pass given "cold" does
//
// "setup" adds every file of the tree and keeps the stored files as they are then (hard links:
// every removal replaces them by rename, never in place); each timed pass first puts them back, so
// every pass starts from the same database and store. A timed pass given "cold" after its argument
// then drops them from the page cache (posix_fadvise DONTNEED), as they are days after an add, so
// that what the removal reads comes from the disk. A pass prints one line: the pass, entries
// removed, seconds, and the store's bytes before and after.

#include "TreeBench.h"
#include "filecontents/list/FileContentsEntry.h"
#include "filecontents/remove/RemovalRun.h"
#include "filecontents/remove/RemoveCommands.h"
#include "filecontents/select/FactTests.h"
#include "platform/AsciiCase.h"
#include "platform/Process.h"
#include "platform/RecordText.h"
#include "session/ConfigValues.h"
#include "session/StoreContext.h"
#include "store/EncryptedDatabaseStore.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace treebench;
namespace fs = std::filesystem;

struct Bench {
    std::string work;
    Installation inst;
    crypto::BackupStore store;
    std::string pristine; // where setup keeps the stored files

    std::vector<std::string> storedFiles() const {
        return {inst.database, inst.backupFolder + "/Database Index", store.filePath,
                store.indexPath, store.sealPath};
    }
    std::string kept(const std::string& file) const {
        return pristine + "/" + fs::path(file).filename().string();
    }
};

Bench BenchAt(const std::string& work) {
    Bench bench;
    bench.work = work;
    bench.inst = {work + "/backup", work + "/Bench.dat"};
    bench.store = crypto::BackupStoreOf(bench.inst.backupFolder, 1);
    bench.pristine = work + "/pristine";
    return bench;
}

void UseInstallation(const Bench& bench, ui::Prompter& prompter) {
    const std::string registry = bench.work + ".registry";
    ::setenv("DARIRUDIZI_REGISTRY", registry.c_str(), 1);
    session::WriteConfigValue(session::FolderValueName(session::Folder::BackupFiles),
                              bench.inst.backupFolder + "/", prompter);
}

int Setup(const Bench& bench, const std::string& tree, std::size_t workers,
          const crypto::FileKey& key) {
    std::filesystem::remove_all(bench.work + ".registry");
    const Installation inst = MakeInstallation(bench.work, key, '0');
    CountingPrompter prompter;
    UseInstallation(bench, prompter);
    const platform::MountTable mounts = MountsForTree(tree);
    store::EncryptedDatabaseStore storage({key, crypto::IndexIv(), prompter}, inst.backupFolder);
    SilentProgress search;
    const filecontents::AddRequest request =
        filecontents::PrescanAdd({tree, false, false}, filecontents::EveryFile(),
                                 PrescanContextFor(inst, mounts, true), storage, prompter, search);
    const filecontents::AddOutcome outcome = filecontents::RunAdd(
        request, filecontents::AddCommand{}, AddSettingsFor(inst, '0', "N", workers), storage,
        mounts, prompter, [](const std::string&) { return std::make_unique<SilentProgress>(); });
    fs::create_directories(bench.pristine);
    for (const std::string& file : bench.storedFiles())
        if (fs::exists(file))
            fs::create_hard_link(file, bench.kept(file));
    std::printf("setup %lld entries, store %llu bytes\n",
                static_cast<long long>(outcome.filesAdded),
                static_cast<unsigned long long>(fs::file_size(bench.store.filePath)));
    return outcome.end == filecontents::AddEnd::Finished ? 0 : 1;
}

// Puts the stored files back as setup left them (one it did not find stays away), and the cache
// warm for the store.
void Reset(const Bench& bench) {
    for (const std::string& file : bench.storedFiles()) {
        const std::string kept = bench.kept(file);
        if (!fs::exists(kept)) {
            fs::remove(file);
            continue;
        }
        const std::string staged = file + ".reset";
        fs::remove(staged);
        fs::create_hard_link(kept, staged);
        fs::rename(staged, file);
    }
    ::sync();
}

// Drops the stored files, synced by Reset, from the page cache.
void DropFromCache(const Bench& bench) {
    for (const std::string& file : bench.storedFiles()) {
        if (!fs::exists(file))
            continue;
        const platform::OpenedFile opened = platform::OpenRegularForRead(file);
        ::posix_fadvise(opened.fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
}

std::vector<std::string> ListedLines(const Bench& bench, const crypto::FileKey& key) {
    std::string text =
        crypto::DecryptToMemory(bench.inst.database, key, crypto::DatabaseIv(bench.inst.database),
                                crypto::StoreCall{})
            .text;
    std::vector<std::string> lines;
    for (const std::string_view line : platform::SplitLines(text))
        lines.emplace_back(line);
    return lines;
}

int PrintExtension(const Bench& bench, const crypto::FileKey& key) {
    const std::vector<std::string> lines = ListedLines(bench, key);
    std::map<std::string, size_t> counts;
    for (const std::string& line : lines) {
        const std::string path = filecontents::EntryLinePath(line);
        // The type test takes the typed extension in capitals, as its field does.
        std::string extension(filecontents::ExtensionOf(platform::BaseName(path)));
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](char c) { return platform::AsciiUpper(c); });
        ++counts[extension];
    }
    const double tenth = static_cast<double>(lines.size()) / 10;
    std::string best;
    double bestGap = 1e18;
    for (const auto& [extension, count] : counts) {
        const double gap = std::abs(static_cast<double>(count) - tenth);
        if (!extension.empty() && gap < bestGap) {
            best = extension;
            bestGap = gap;
        }
    }
    std::printf("%s %.3f\n", best.c_str(),
                static_cast<double>(counts[best]) / static_cast<double>(lines.size()));
    return 0;
}

int WritePaths(const Bench& bench, const crypto::FileKey& key, const std::string& file) {
    std::string paths;
    for (const std::string& line : ListedLines(bench, key)) {
        paths += filecontents::EntryLinePath(line);
        paths.push_back('\0');
    }
    platform::AtomicReplaceContents(file, paths);
    return 0;
}

int TimePass(const Bench& bench, const crypto::FileKey& key, const std::string& pass,
             const std::string& arg, bool cold) {
    Reset(bench);
    CountingPrompter prompter;
    UseInstallation(bench, prompter);
    const std::vector<std::string> lines = ListedLines(bench, key);
    const session::StoreContext store{key, crypto::IndexIv(), prompter};
    const std::string& db = bench.inst.database;
    const filecontents::RemovalContext context{
        {db, db},
        static_cast<int64_t>(lines.size()),
        store,
        {},
        [](const std::string&) { return std::make_unique<SilentProgress>(); },
        nullptr,
        {}};
    const auto answer = [](filecontents::AddCriteria chosen) {
        return [chosen](const filecontents::AddCriteria&) {
            return std::optional<filecontents::AddCriteria>(chosen);
        };
    };
    std::vector<filecontents::SelectedRow> rows;
    if (pass == "selected") {
        const size_t count = std::stoul(arg);
        for (size_t i = 0; i < count; ++i) {
            const size_t line = i * lines.size() / count;
            const filecontents::FileContentsEntry shown = filecontents::ListedEntryOf(lines[line]);
            rows.push_back({static_cast<int64_t>(line), shown.path, shown.digest});
        }
    }
    const uint64_t before = fs::file_size(bench.store.filePath);
    if (cold)
        DropFromCache(bench);

    const auto start = std::chrono::steady_clock::now();
    filecontents::RemovalOutcome outcome;
    if (pass == "type") {
        filecontents::AddCriteria chosen;
        chosen.extension = arg;
        outcome = filecontents::RunRemoveCommand(context, filecontents::RemoveTypeCommand(),
                                                 answer(chosen));
    } else if (pass == "contents") {
        filecontents::AddCriteria chosen = filecontents::RemoveContentsCommand().presets;
        chosen.text = arg;
        chosen.matchCase = true;
        chosen.textOnly = false;
        outcome = filecontents::RunRemoveCommand(context, filecontents::RemoveContentsCommand(),
                                                 answer(chosen));
    } else if (pass == "selected") {
        outcome = filecontents::RemoveSelectedFiles(context, rows);
    } else {
        std::fprintf(stderr, "unknown pass %s\n", pass.c_str());
        return 2;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (outcome.end != filecontents::RemoveEnd::Removed &&
        outcome.end != filecontents::RemoveEnd::NoneRemoved) {
        std::fprintf(stderr, "the removal failed: %s\n", prompter.last.c_str());
        return 1;
    }
    std::printf("%s %lld %.3f %llu %llu\n", pass.c_str(), static_cast<long long>(outcome.removed),
                seconds, static_cast<unsigned long long>(before),
                static_cast<unsigned long long>(fs::file_size(bench.store.filePath)));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.args.size() < 2) {
        std::fprintf(stderr,
                     "usage: %s WORKDIR setup TREE | extension | paths FILE | drop | "
                     "type EXT [cold] | contents WORD [cold] | selected COUNT [cold]\n",
                     argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const Bench bench = BenchAt(line.args[0]);
    const std::string& pass = line.args[1];
    const std::string arg = line.args.size() > 2 ? line.args[2] : "";
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    if (pass == "setup")
        return Setup(bench, arg, line.workers, key);
    if (pass == "extension" || pass == "paths" || pass == "drop")
        Reset(bench);
    if (pass == "drop") {
        DropFromCache(bench);
        return 0;
    }
    if (pass == "extension")
        return PrintExtension(bench, key);
    if (pass == "paths")
        return WritePaths(bench, key, arg);
    return TimePass(bench, key, pass, arg, line.args.size() > 3 && line.args[3] == "cold");
}
