// Times the add of every file under a tree into a new file-contents database, for each digest and
// with and without encrypted backup copies, through the same engine as the program.
//
//   tree_add_bench TREE WORKDIR [DIGITS] [MODES] [COPY] [--workers=N|all]
//
// DIGITS is a string of digest digits (default "0123"); MODES a comma list of "none", "N" and "P"
// (default "none,N"); the workers digest the files (default "all": as many as the program
// chooses). Each run starts from a new installation in WORKDIR. Where COPY is given, the bytes
// the last add stored are left there, so a peer can write the very bytes the add wrote. "total s"
// is what the user waits for: the pre-scan and the add. "stored B" is what the add left on the
// disk: the bytes its installation's files grew by (the Backup File, the Backup Index, the
// database and the files beside them), all synced before the add ends.

#include "TreeBench.h"
#include "filecontents/add/AddPrescan.h"
#include "filecontents/add/AddRun.h"
#include "platform/Process.h"
#include "store/EncryptedDatabaseStore.h"
#include "ui/Progress.h"
#include "ui/Prompter.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace treebench;

// The size of every regular file under dir.
std::map<std::string, uint64_t> SizesUnder(const std::string& dir) {
    std::map<std::string, uint64_t> sizes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.is_regular_file())
            sizes[entry.path().string()] = entry.file_size();
    return sizes;
}

// Writes to copyPath what the files gained from before to after: each file's bytes past its size
// before, one file after another. What an add stores are encrypted bytes; a disk may take other
// bytes (zeros above all) faster, so a peer that is to write the add's bytes writes these.
void CopyStoredBytes(const std::map<std::string, uint64_t>& before,
                     const std::map<std::string, uint64_t>& after, const std::string& copyPath) {
    std::ofstream copy(copyPath, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    for (const auto& [path, size] : after) {
        const auto old = before.find(path);
        const uint64_t from = old == before.end() ? 0 : old->second;
        if (size <= from)
            continue;
        std::ifstream file(path, std::ios::binary);
        if (!file.seekg(static_cast<std::streamoff>(from))) {
            std::fprintf(stderr, "could not read %s\n", path.c_str());
            std::exit(1);
        }
        while (file.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               file.gcount() > 0)
            copy.write(block.data(), file.gcount());
    }
    if (!copy.flush()) {
        std::fprintf(stderr, "could not write %s\n", copyPath.c_str());
        std::exit(1);
    }
}

uint64_t TotalOf(const std::map<std::string, uint64_t>& sizes) {
    uint64_t bytes = 0;
    for (const auto& [path, size] : sizes)
        bytes += size;
    return bytes;
}

std::vector<std::string> SplitModes(const std::string& text) {
    std::vector<std::string> modes;
    std::stringstream stream(text);
    for (std::string mode; std::getline(stream, mode, ',');)
        modes.push_back(mode);
    return modes;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.args.size() < 2) {
        std::fprintf(stderr, "usage: %s TREE WORKDIR [DIGITS] [MODES] [COPY] [--workers=N|all]\n",
                     argv[0]);
        return 2;
    }
    platform::SetUpProcess();
    const std::string& tree = line.args[0];
    const std::string& work = line.args[1];
    const std::string digits = line.args.size() > 2 ? line.args[2] : "0123";
    const std::vector<std::string> modes =
        SplitModes(line.args.size() > 3 ? line.args[3] : "none,N");
    const std::string copyPath = line.args.size() > 4 ? line.args[4] : std::string();
    const crypto::FileKey key = crypto::DeriveFileKey("bench password");
    const platform::MountTable mounts = MountsForTree(tree);

    std::printf("%-7s %-8s %7s %8s %10s %9s %9s %9s %10s %8s %11s\n", "digest", "backups",
                "workers", "files", "MB", "prescan", "add s", "total s", "files/s", "MB/s",
                "stored B");
    for (const char digit : digits) {
        for (const std::string& mode : modes) {
            const Installation inst = MakeInstallation(work, key, digit);
            CountingPrompter prompter;
            store::EncryptedDatabaseStore storage({key, crypto::IndexIv(), prompter},
                                                  inst.backupFolder);
            SilentProgress window;

            const std::map<std::string, uint64_t> sizesBefore = SizesUnder(work);
            const filecontents::PrescanContext context =
                PrescanContextFor(inst, mounts, mode != "none");

            const auto t0 = std::chrono::steady_clock::now();
            const filecontents::AddRequest request =
                filecontents::PrescanAdd({tree, false, false}, filecontents::EveryFile(), context,
                                         storage, prompter, window);
            const auto t1 = std::chrono::steady_clock::now();

            const filecontents::AddOutcome outcome = filecontents::RunAdd(
                request, filecontents::AddCommand{},
                AddSettingsFor(inst, digit, mode, line.workers), storage, mounts, prompter,
                [](const std::string&) { return std::make_unique<SilentProgress>(); });
            const auto t2 = std::chrono::steady_clock::now();

            const double scan = std::chrono::duration<double>(t1 - t0).count();
            const double seconds = std::chrono::duration<double>(t2 - t1).count();
            const double total = scan + seconds;
            const double mb = static_cast<double>(request.bytesToAdd) / 1e6;
            const std::map<std::string, uint64_t> sizesAfter = SizesUnder(work);
            const uint64_t stored = TotalOf(sizesAfter) - TotalOf(sizesBefore);
            if (!copyPath.empty())
                CopyStoredBytes(sizesBefore, sizesAfter, copyPath);
            std::printf("%-7s %-8s %7s %8lld %10.1f %9.3f %9.3f %9.3f %10.0f %8.1f %11llu\n",
                        AlgorithmName(digit), mode.c_str(), WorkersShown(line.workers).c_str(),
                        static_cast<long long>(outcome.filesAdded), mb, scan, seconds, total,
                        static_cast<double>(outcome.filesAdded) / total, mb / total,
                        static_cast<unsigned long long>(stored));
            if (outcome.end != filecontents::AddEnd::Finished)
                std::fprintf(stderr, "run did not finish: %s\n", prompter.last.c_str());
            std::fflush(stdout);
        }
    }
    std::filesystem::remove_all(work);
    return 0;
}
