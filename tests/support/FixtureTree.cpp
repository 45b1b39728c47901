/*
 * Builds small trees on the real file system and reads them back, throwing when a step it checks
 * fails so that a broken fixture does not pass for a test result. Files, symlinks and FIFOs get
 * their missing parents first; hard links and time changes need the path to be there already.
 */
#include "support/FixtureTree.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

namespace {
void MakeParent(const std::string& path) {
    // A bare name such as "a.txt" has an empty parent, which leaves nothing to create.
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty())
        fs::create_directories(parent);
}
} // namespace

void WriteFile(const std::string& path, std::string_view contents) {
    MakeParent(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// Each round adds 251 bytes, a slash and the name: a root of 10 bytes with minLength 500 grows to
// 261, then 512, so two folders are made. A folder of that name already there ends the loop, and
// the call throws if the path is still too short.
DeepFolder MakeDeepFolders(const std::string& root, size_t minLength) {
    DeepFolder deep{root,
                    platform::UniqueFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC))};
    const std::string name(250, 'd');
    while (deep.fd && deep.path.size() < minLength) {
        if (::mkdirat(deep.fd.get(), name.c_str(), 0755) != 0)
            break;
        // The next folder is opened through the old descriptor before reset replaces it, so the
        // kernel is handed one short name at a time.
        deep.fd.reset(::openat(deep.fd.get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        deep.path += "/" + name;
    }
    // The path grows even when the last open failed, so its length alone does not prove success.
    if (!deep.fd || deep.path.size() < minLength)
        throw std::runtime_error("cannot make deep folders under " + root);
    return deep;
}

void MakeDirs(const std::string& path) {
    fs::create_directories(path);
}

void MakeSymlink(const std::string& target, const std::string& linkPath) {
    MakeParent(linkPath);
    fs::create_symlink(target, linkPath);
}

void MakeFifo(const std::string& path) {
    MakeParent(path);
    if (::mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo failed for " + path);
}

void WriteShellScript(const std::string& path, std::string_view body) {
    // The file is created without execute permission, hence the chmod after it.
    WriteFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
    if (::chmod(path.c_str(), 0700) != 0)
        throw std::runtime_error("chmod failed for " + path);
}

void SetModifiedTime(const std::string& path, int64_t seconds, uint32_t nanoseconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time alone; a symlink has its own time set, not its target's.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = seconds;
    times[1].tv_nsec = nanoseconds;
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat failed for " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    // An empty file puts the output stream in a failed state, but str() still gives the empty
    // text.
    out << in.rdbuf();
    return out.str();
}

std::map<std::string, std::string> FilesUnder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[entry.path().string()] = ReadFile(entry.path().string());
    return files;
}

void MakeHardLink(const std::string& path, const std::string& witness) {
    if (::link(path.c_str(), witness.c_str()) != 0)
        throw std::runtime_error("cannot link " + witness + " to " + path);
}

bool HoldsOnlyWipedBytes(const std::string& path, size_t size) {
    const std::string bytes = ReadFile(path);
    return bytes.size() == size && bytes.find_first_not_of('\xFF') == std::string::npos;
}

// Bytes are taken from each draw lowest first, whatever the machine's byte order. Size 20 uses two
// whole draws and the low four bytes of a third, so a shorter text is the start of a longer one
// with the same seed.
std::string RandomBytes(size_t size, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::string out(size, '\0');
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t v = random();
        for (int b = 0; b < 8; ++b)
            out[i + b] = static_cast<char>(v >> (8 * b));
    }
    const uint64_t v = random();
    for (int b = 0; i < size; ++i, ++b)
        out[i] = static_cast<char>(v >> (8 * b));
    return out;
}

} // namespace testsupport
