#include "platform/Walker.h"

#include "platform/FileError.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Listed {
    std::string name;
    FileFacts facts;
};

// A folder waiting on the stack: visited (when it is not the root) and then expanded.
struct Pending {
    std::string path;
    FileFacts facts;
    bool isRoot = false;
};

struct FolderCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
// A listed folder, kept open while its files are visited so that each is opened from it.
using ListedFolder = std::unique_ptr<DIR, FolderCloser>;

// Reads one folder's entries with their facts. Returns nothing when the folder cannot be listed.
// A folder above it that was swapped for a symlink during the walk is not listed.
ListedFolder ListFolder(const std::string& path, std::vector<Listed>& out, int& err) {
    out.clear();
    int fd = -1;
    try {
        fd = OpenFolderToList(path).release();
    } catch (const FileError& error) {
        err = error.osError();
        return nullptr;
    }
    ListedFolder dir(::fdopendir(fd));
    if (!dir) {
        err = errno;
        ::close(fd);
        return nullptr;
    }
    const int dfd = ::dirfd(dir.get());
    while (true) {
        errno = 0;
        const dirent* d = ::readdir(dir.get());
        if (!d)
            break;
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct statx sx {};
        Listed item;
        item.name = name;
        if (::statx(dfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                    STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
            continue; // vanished since it was listed
        item.facts = FactsFromStatx(sx, dfd, item.name);
        out.push_back(std::move(item));
    }
    std::sort(out.begin(), out.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return dir;
}

FileId IdOf(const FileFacts& facts) {
    return {facts.device, facts.inode};
}

} // namespace

void WalkOptions::skipPath(const std::string& path) {
    if (const std::optional<FileFacts> facts = TryStat(path))
        skipFiles.insert(IdOf(*facts));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + name.size() + 1);
    path.append(folder);
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    path.append(name);
    return path;
}

bool WalkTree(const std::string& root, const WalkOptions& options, const WalkVisitor& visit) {
    int err = 0;
    const auto rootFacts = TryStat(root, &err);
    if (!rootFacts || !rootFacts->isDirectory())
        return true;
    const uint64_t device = rootFacts->device;

    std::set<FileId> entered;
    std::vector<Pending> stack;
    stack.push_back({root, *rootFacts, true});
    std::vector<Listed> listing;
    std::vector<Pending> folders;

    while (!stack.empty()) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        const FileId id = IdOf(folder.facts);
        const bool enter = folder.facts.device == device && !entered.count(id);
        if (!folder.isRoot) {
            const WalkEntry entry{folder.path, BaseName(folder.path), folder.facts, enter, -1};
            const WalkStep step = visit(entry);
            if (step == WalkStep::Stop)
                return false;
            if (step == WalkStep::SkipFolder)
                continue;
        }
        if (!enter)
            continue;
        entered.insert(id);

        const ListedFolder listed = ListFolder(folder.path, listing, err);
        if (!listed) {
            if (options.onUnreadableFolder)
                options.onUnreadableFolder(folder.path, err);
            continue;
        }
        folders.clear();
        for (auto& item : listing) {
            std::string path = JoinPath(folder.path, item.name);
            if (item.facts.isDirectory()) {
                folders.push_back({std::move(path), item.facts, false});
                continue;
            }
            if (options.skipFiles.count(IdOf(item.facts)))
                continue;
            const WalkEntry entry{path, item.name, item.facts, false, ::dirfd(listed.get())};
            if (visit(entry) == WalkStep::Stop)
                return false;
        }
        for (auto it = folders.rbegin(); it != folders.rend(); ++it)
            stack.push_back(std::move(*it));
    }
    return true;
}

} // namespace platform
