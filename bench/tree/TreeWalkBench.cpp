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

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tree_walk_bench TREE [ROUNDS]\n");
        return 2;
    }
    const std::string tree = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const platform::MountTable mounts = treebench::TreeAsDrive(tree);
    for (int round = 0; round < rounds; ++round) {
        treebench::CountingWalkSink sink;
        const auto start = std::chrono::steady_clock::now();
        dirstructure::WalkDirectoryStructure(mounts, {}, sink);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "files %lld folders %lld streams %lld unreadable %lld seconds %.3f entries/s %.0f\n",
            static_cast<long long>(sink.files), static_cast<long long>(sink.folders),
            static_cast<long long>(sink.streams), static_cast<long long>(sink.unreadable), seconds,
            static_cast<double>(sink.files + sink.folders) / seconds);
    }
    return 0;
}
