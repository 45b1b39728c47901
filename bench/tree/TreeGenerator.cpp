// Makes a synthetic tree for the timing drivers: FILES small files whose sizes spread like an
// installed system's (median about 1.5 KB; most between a few hundred bytes and tens of KB) in
// nested folders of a few to a few dozen files, plus COUNT large files of MB megabytes each. The
// same arguments make the same tree, so runs on different days compare.
//
//   tree_generator DIR FILES [COUNT MB]
//
// The small files go under DIR/small, the large ones under DIR/large, so the drivers can time
// the two apart. DIR must not exist yet or be empty (a tmpfs mount point, usually).

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kNoiseBytes = size_t(16) << 20;
constexpr uint64_t kSmallest = 128;
constexpr uint64_t kLargest = 64 * 1024;

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "tree_generator: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

void MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        Fail(path);
}

// Writes size bytes taken from the noise at a position the generator chooses, so files differ.
void WriteFile(const std::string& path, uint64_t size, const std::vector<char>& noise,
               std::mt19937_64& random) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail(path);
    while (size > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(size, noise.size() / 2));
        const size_t offset = random() % (noise.size() - chunk);
        const ssize_t written = ::write(fd, noise.data() + offset, chunk);
        if (written <= 0)
            Fail(path);
        size -= static_cast<uint64_t>(written);
    }
    if (::close(fd) != 0)
        Fail(path);
}

// Folder k (from 1) is the path of its decimal digits, "d1/d2/d7" for 127: every folder's parent
// comes before it, the depth grows with the tree, and each folder has up to ten subfolders.
std::string FolderOf(uint64_t k) {
    const std::string digits = std::to_string(k);
    std::string path;
    for (const char digit : digits) {
        path += "/d";
        path += digit;
    }
    return path;
}

// A name of a few to a few dozen characters with an extension, as packages ship them.
std::string FileName(uint64_t index, std::mt19937_64& random) {
    static constexpr const char* kExtensions[] = {".txt", ".html", ".png", ".svg",  ".mo",
                                                  ".gz",  ".xml",  ".py",  ".json", ""};
    const std::string stem(1 + random() % 20, static_cast<char>('a' + random() % 26));
    return stem + "-" + std::to_string(index) + kExtensions[random() % std::size(kExtensions)];
}

uint64_t SmallFileSize(std::mt19937_64& random) {
    // Log-normal around 1.5 KB: a tenth of the files under about 300 bytes, a tenth over about
    // 15 KB, the tail cut at 64 KB.
    std::lognormal_distribution<double> spread(std::log(1500.0), 1.6);
    const auto size = static_cast<uint64_t>(spread(random));
    return std::clamp(size, kSmallest, kLargest);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s DIR FILES [COUNT MB]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    const uint64_t files = std::strtoull(argv[2], nullptr, 10);
    const uint64_t largeCount = argc == 5 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const uint64_t largeBytes = argc == 5 ? std::strtoull(argv[4], nullptr, 10) << 20 : 0;

    std::mt19937_64 random(20261214);
    std::vector<char> noise(kNoiseBytes);
    for (size_t i = 0; i < noise.size(); i += sizeof(uint64_t)) {
        const uint64_t word = random();
        std::memcpy(noise.data() + i, &word, sizeof word);
    }

    MakeFolder(root);
    const std::string small = root + "/small";
    MakeFolder(small);
    uint64_t made = 0;
    uint64_t bytes = 0;
    for (uint64_t folder = 1; made < files; ++folder) {
        const std::string path = small + FolderOf(folder);
        MakeFolder(path);
        const uint64_t here = std::min<uint64_t>(files - made, 4 + random() % 25);
        for (uint64_t i = 0; i < here; ++i, ++made) {
            const uint64_t size = SmallFileSize(random);
            WriteFile(path + "/" + FileName(made, random), size, noise, random);
            bytes += size;
        }
    }
    if (largeCount > 0) {
        MakeFolder(root + "/large");
        for (uint64_t i = 0; i < largeCount; ++i)
            WriteFile(root + "/large/large-" + std::to_string(i) + ".bin", largeBytes, noise,
                      random);
    }
    std::printf("%llu small files (%.1f MB) under %s, %llu large files of %llu MB under %s/large\n",
                static_cast<unsigned long long>(made), static_cast<double>(bytes) / 1e6,
                small.c_str(), static_cast<unsigned long long>(largeCount),
                static_cast<unsigned long long>(largeBytes >> 20), root.c_str());
    return 0;
}
