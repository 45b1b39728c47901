// Times the walk a directory-structure database is made and checked by, over one tree taken as a
// drive of its own: every file and folder with its extended-attribute names, as the creation
// meets them, nothing written.
//
//   tree_walk_bench TREE [ROUNDS]
//
// Prints one line per round: files, folders, streams, seconds and entries/s. Its peers:
//   find TREE -xdev -printf '%y %p\n'
//   getfattr -R -h -d -m '^(user|trusted|security)\.' TREE

#include "TreeBench.h"
#include "dirstructure/DirectoryWalk.h"
#include "platform/MountTable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class CountingSink final : public dirstructure::DirectoryWalkSink {
public:
    void driveStarted(const std::string&) override {}
    void file(const std::string&) override { ++files; }
    void folder(const std::string&) override { ++folders; }
    void stream(const std::string&, const std::string&) override { ++streams; }
    void streamsUnreadable(const platform::FileError&) override { ++unreadable; }

    unsigned long files = 0;
    unsigned long folders = 0;
    unsigned long streams = 0;
    unsigned long unreadable = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tree_walk_bench TREE [ROUNDS]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const platform::MountTable mounts = treebench::TreeAsDrive(tree);
    for (int round = 0; round < rounds; ++round) {
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        dirstructure::WalkDirectoryStructure(mounts, {}, sink);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "files %lu folders %lu streams %lu unreadable %lu seconds %.3f entries/s %.0f\n",
            sink.files, sink.folders, sink.streams, sink.unreadable, seconds,
            static_cast<double>(sink.files + sink.folders) / seconds);
    }
    return 0;
}
