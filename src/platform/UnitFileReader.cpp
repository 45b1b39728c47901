/*
 * Lists the service units found in the unit folders below a root directory, from the files alone.
 * The constructor walks the folders once, in precedence order, into an index in memory. After that
 * serviceUnits resolves each name through the index to the file that defines it, collects its
 * drop-ins, reads the texts and derives load state, start state and triggers. Paths are kept as
 * the root sees them and go through RootView, which resolves symlinks below the root. Texts are
 * cached by path, so a unit's state rests on the same text that was read to check it.
 */
#include "platform/UnitFileReader.h"

#include "platform/FileError.h"
#include "platform/SafeFile.h"
#include "platform/UnitFileParser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <map>
#include <set>
#include <span>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_set>

namespace platform {
namespace {

// The unit folders in precedence order, as the service manager searches them.
const char* const kUnitFolders[] = {
    "/etc/systemd/system.control",   "/run/systemd/system.control",  "/run/systemd/transient",
    "/run/systemd/generator.early",  "/etc/systemd/system",          "/etc/systemd/system.attached",
    "/run/systemd/system",           "/run/systemd/system.attached", "/run/systemd/generator",
    "/usr/local/lib/systemd/system", "/lib/systemd/system",          "/usr/lib/systemd/system",
    "/run/systemd/generator.late",
};
constexpr std::string_view kPersistentConfig = "/etc/systemd/system";
constexpr std::string_view kTransient = "/run/systemd/transient";
const char* const kGenerators[] = {"/run/systemd/generator.early", "/run/systemd/generator",
                                   "/run/systemd/generator.late"};

constexpr int kMaxSymlinks = 40;
// Bounds the hops from name to name in resolve, where two aliases pointing at each other would go
// round without end.
constexpr int kMaxAliasSteps = 64;

const std::set<std::string_view> kUnitTypes = {"service", "socket",    "target", "device",
                                               "mount",   "automount", "swap",   "timer",
                                               "path",    "slice",     "scope"};

enum class NameKind { Invalid, Plain, Template, Instance };

NameKind KindOfName(std::string_view name) {
    if (name.empty() || name.size() > 255)
        return NameKind::Invalid;
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || !kUnitTypes.count(name.substr(dot + 1)))
        return NameKind::Invalid;
    const std::string_view prefix = name.substr(0, dot);
    // strchr also matches the terminator of the string it searches, so a zero byte must be
    // excluded by hand.
    for (char c : prefix)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              (c != '\0' && std::strchr(":-_.\\@", c))))
            return NameKind::Invalid;
    const size_t at = prefix.find('@');
    if (at == std::string_view::npos)
        return NameKind::Plain;
    if (at == 0)
        return NameKind::Invalid;
    return at + 1 == prefix.size() ? NameKind::Template : NameKind::Instance;
}

std::string_view TypeOf(std::string_view name) {
    return name.substr(name.rfind('.') + 1);
}

// "a@b.service" -> "a@.service".
std::string TemplateOf(std::string_view name) {
    const size_t at = name.find('@');
    return std::string(name.substr(0, at + 1)) + std::string(name.substr(name.rfind('.')));
}
std::string InstanceOf(std::string_view name) {
    const size_t at = name.find('@');
    return std::string(name.substr(at + 1, name.rfind('.') - at - 1));
}

// The folder of an absolute path: "/" for a file in the root (and for a bare name).
std::string ParentFolder(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash));
}
std::string Join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}
// True only strictly below the folder: the slash check keeps /runner out of /run, and the folder
// itself gives false.
bool StartsWithFolder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}
bool IsRuntime(std::string_view path) {
    return path == "/run" || StartsWithFolder(path, "/run");
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A device, or an empty regular file: a mask.
bool NullOrEmpty(const struct stat& st) {
    return (S_ISREG(st.st_mode) && st.st_size <= 0) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
}

struct InstallRules {
    std::vector<std::string> aliases;
    std::string defaultInstance;
    bool hasRules = false; // Alias=, WantedBy= or RequiredBy=
    bool hasAlso = false;
};

InstallRules ReadInstallRules(const std::vector<UnitAssignment>& assignments) {
    InstallRules rules;
    for (const UnitAssignment& a : assignments) {
        if (a.section != "Install")
            continue;
        // Taken before the test for an empty value, so a later empty DefaultInstance= clears an
        // earlier one.
        if (a.key == "DefaultInstance")
            rules.defaultInstance = a.value;
        if (a.value.empty())
            continue;
        if (a.key == "Alias") {
            size_t start = 0;
            while (start < a.value.size()) {
                const size_t end = std::min(a.value.find(' ', start), a.value.size());
                if (end > start)
                    rules.aliases.emplace_back(a.value.substr(start, end - start));
                start = end + 1;
            }
            rules.hasRules = true;
        } else if (a.key == "WantedBy" || a.key == "RequiredBy") {
            rules.hasRules = true;
        } else if (a.key == "Also") {
            rules.hasAlso = true;
        }
    }
    return rules;
}

} // namespace

// Filled by the constructor and only read afterwards. A folder is named throughout by its position
// in folders, which is also its rank: the lower number wins.
struct UnitFileReader::Index {
    struct Entry {
        size_t folder;
    };
    struct Link {
        size_t folder;
        bool topLevel;
        std::string name;
        // Only the last part of the link's target: enablement is matched by names, not by whole
        // paths.
        std::string destBase;
    };
    // folders, names and realFolders run in parallel: each unit folder gets a slot in all three,
    // even one that doesn't exist.
    std::vector<std::string> folders;
    // Each folder's unit files and links by name, and where the folder really is (nothing when
    // it is not there), so a lookup costs no system call.
    std::vector<std::unordered_set<std::string>> names;
    std::vector<std::optional<std::string>> realFolders;
    std::map<std::string, Entry> first; // every unit name, in the first folder that holds it
    std::vector<Link> links;
    std::unordered_map<std::string, std::vector<size_t>> linksByName;
    std::unordered_map<std::string, std::vector<size_t>> linksByDest;
    // NAME.d: the folder and its .conf names, in folder order.
    std::unordered_map<std::string, std::vector<std::pair<size_t, std::vector<std::string>>>>
        dropIns;
    std::unordered_map<std::string, std::vector<std::string>> wantsLinks, requiresLinks,
        upholdsLinks;
};

// Starts as Bad and becomes Regular or Masked only when resolve reaches a file or a mask.
struct UnitFileReader::Resolved {
    enum Mode { Regular, Masked, Bad } mode = Bad;
    std::string path; // the file, or the mask
    std::string name; // the unit it turned out to be
    // Set by serviceUnits, not by resolve, when the file was found but it or a drop-in couldn't be
    // read.
    bool unreadable = false;
};

namespace {

// Paths below a root: every path here is as the root sees it ("/etc/..."), and symlinks met on
// the way are resolved below the root, never above it.
class RootView {
public:
    // Borrows the descriptor: it must stay open as long as the view is used.
    explicit RootView(int rootFd) : rootFd_(rootFd) {}

    // The calls that take a folder's descriptor ignore it for an absolute path, so the leading
    // slashes must go: /etc/x becomes etc/x. The root becomes a dot, since an empty path would
    // fail.
    static std::string Relative(std::string_view path) {
        const size_t first = path.find_first_not_of('/');
        return first == std::string_view::npos ? "." : std::string(path.substr(first));
    }

    int lstat(const std::string& path, struct stat& st) const {
        return ::fstatat(rootFd_, Relative(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                         : errno;
    }

    std::optional<std::string> readLink(const std::string& path) const {
        std::string target(4096, '\0');
        const ssize_t n =
            ::readlinkat(rootFd_, Relative(path).c_str(), target.data(), target.size());
        if (n < 0)
            return std::nullopt;
        target.resize(static_cast<size_t>(n));
        return target;
    }

    // Resolves path below the root, "." and ".." included. A missing component ends the
    // resolution with the rest appended as it stands. followLast: also resolve the last
    // component. Nothing on a symlink loop or an unreadable link.
    std::optional<std::string> chase(const std::string& path, bool followLast) const {
        // With /lib a link to usr/lib, the path /lib/systemd leaves systemd waiting while lib is
        // swapped for usr and lib, and the result is /usr/lib/systemd.
        std::vector<std::string> pending; // components still to take, last first
        const auto push = [&pending](std::string_view text) {
            std::vector<std::string> parts;
            size_t start = 0;
            while (start <= text.size()) {
                const size_t end = std::min(text.find('/', start), text.size());
                if (end > start)
                    parts.emplace_back(text.substr(start, end - start));
                start = end + 1;
            }
            // Reversed, so that the next component is at the back and a link's target is taken
            // before what followed the link.
            pending.insert(pending.end(), parts.rbegin(), parts.rend());
        };
        push(path);
        std::string done;
        int hops = 0;
        bool missing = false;
        while (!pending.empty()) {
            std::string part = std::move(pending.back());
            pending.pop_back();
            if (part == ".")
                continue;
            // Drops the last component taken. At the root there is nothing to drop, so no number
            // of them leads above it: with /a a plain folder, /a/../../b gives /b.
            if (part == "..") {
                done = done.empty() ? "" : ParentFolder(done) == "/" ? "" : ParentFolder(done);
                continue;
            }
            const std::string next = done + "/" + part;
            if (missing || (pending.empty() && !followLast)) {
                done = next;
                continue;
            }
            struct stat st {};
            // Any lstat error counts as missing here, not only ENOENT. The path is still given
            // back, so a caller that needs the file to exist must check for itself.
            if (lstat(next, st) != 0) {
                missing = true;
                done = next;
                continue;
            }
            if (!S_ISLNK(st.st_mode)) {
                done = next;
                continue;
            }
            if (++hops > kMaxSymlinks)
                return std::nullopt;
            const auto target = readLink(next);
            if (!target)
                return std::nullopt;
            // An absolute target starts over at the view's root; a relative one goes on from done,
            // which still names the folder holding the link.
            if (!target->empty() && target->front() == '/')
                done.clear();
            push(*target);
        }
        return done.empty() ? "/" : done;
    }

    // Opens a folder (followed below the root) for listing.
    DIR* openFolder(const std::string& path) const {
        const auto real = chase(path, true);
        if (!real) {
            errno = ELOOP;
            return nullptr;
        }
        const int fd = ::openat(rootFd_, Relative(*real).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        // From here closedir closes the descriptor too; only when fdopendir fails is it still ours
        // to close.
        DIR* dir = ::fdopendir(fd);
        if (!dir)
            ::close(fd);
        return dir;
    }

    // Opens a file whose path has no symlink left in it, refusing one met meanwhile.
    int openResolved(const std::string& path) const {
        open_how how{};
        // O_NONBLOCK keeps a FIFO with no writer from blocking the open, and O_NOCTTY keeps a
        // terminal from becoming the controlling one; readFile looks at the file type afterwards.
        how.flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        const std::string relative = Relative(path);
        const long fd = ::syscall(SYS_openat2, rootFd_, relative.c_str(), &how, sizeof how);
        // Only ENOSYS, the answer of a kernel without openat2, leads to the plain openat; every
        // other failure goes back as -1 with its errno.
        if (fd >= 0 || errno != ENOSYS)
            return static_cast<int>(fd);
        return ::openat(rootFd_, relative.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }

private:
    int rootFd_;
};

// Each entry of a folder with its type, never following a symlink.
template <typename Visit> void ListFolder(DIR* dir, Visit&& visit) {
    // The name handed to visit points into the directory entry, so a visitor that keeps it must
    // copy it.
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(st.st_mode)   ? DT_DIR
                       : S_ISLNK(st.st_mode) ? DT_LNK
                       : S_ISREG(st.st_mode) ? DT_REG
                                             : DT_UNKNOWN;
        }
        visit(name, type);
    }
}

std::optional<std::string> ReadLinkIn(DIR* dir, const char* name) {
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(::dirfd(dir), name, target.data(), target.size());
    if (n < 0)
        return std::nullopt;
    target.resize(static_cast<size_t>(n));
    return target;
}

struct DirCloser {
    void operator()(DIR* dir) const {
        if (dir)
            ::closedir(dir);
    }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

} // namespace

// Throws ServiceListingError when the root, or a unit folder that exists, can't be opened: with a
// folder left out, a file of lower precedence could pass for the one that defines a unit.
UnitFileReader::UnitFileReader(std::string root) : root_(std::move(root)), index_(new Index) {
    rootFd_ = UniqueFd(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd_)
        throw ServiceListingError("Couldn't read the unit folders below " + root_ + ": " +
                                  std::strerror(errno));
    const RootView view(rootFd_.get());
    Index& index = *index_;
    for (const char* folderPath : kUnitFolders) {
        // The slot is filled before the folder is opened, so a missing folder keeps its number and
        // the vectors stay in step.
        const size_t folder = index.folders.size();
        index.folders.emplace_back(folderPath);
        index.names.emplace_back();
        index.realFolders.push_back(view.chase(folderPath, true));
        DirHandle dir(view.openFolder(folderPath));
        if (!dir) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            throw ServiceListingError("Couldn't read the unit folder " + Join(root_, folderPath) +
                                      ": " + std::strerror(errno));
        }
        ListFolder(dir.get(), [&](std::string_view name, unsigned char type) {
            const std::string entry(name);
            if (type == DT_DIR) {
                // a.service.wants splits at its last dot into the unit a.service and the suffix
                // .wants. For service.d the unit part is just service, the key for drop-ins shared
                // by a whole type.
                const size_t dot = entry.rfind('.');
                if (dot == std::string::npos)
                    return;
                const std::string unit = entry.substr(0, dot);
                const std::string suffix = entry.substr(dot);
                const bool dependencies =
                    suffix == ".wants" || suffix == ".requires" || suffix == ".upholds";
                if (!dependencies && suffix != ".d")
                    return;
                DirHandle sub(view.openFolder(Join(folderPath, entry)));
                if (!sub)
                    return;
                std::vector<std::string> confs;
                ListFolder(sub.get(), [&](std::string_view inner, unsigned char innerType) {
                    const std::string innerName(inner);
                    if (!dependencies) {
                        if (EndsWith(innerName, ".conf") &&
                            (innerType == DT_REG || innerType == DT_LNK))
                            confs.push_back(innerName);
                        return;
                    }
                    if (KindOfName(innerName) == NameKind::Invalid)
                        return;
                    auto& list = suffix == ".wants"      ? index.wantsLinks[unit]
                                 : suffix == ".requires" ? index.requiresLinks[unit]
                                                         : index.upholdsLinks[unit];
                    list.push_back(innerName);
                    // The install logic of the manager's tool enables through .wants/ and
                    // .requires/ links only; an .upholds/ link is a dependency and no more.
                    if (innerType != DT_LNK || suffix == ".upholds")
                        return;
                    const auto target = ReadLinkIn(sub.get(), innerName.c_str());
                    if (!target)
                        return;
                    index.links.push_back(
                        {folder, false, innerName, std::string(BaseName(*target))});
                });
                if (!dependencies && !confs.empty())
                    index.dropIns[unit].emplace_back(folder, std::move(confs));
                return;
            }
            if (type != DT_REG && type != DT_LNK)
                return;
            if (type == DT_LNK)
                if (const auto target = ReadLinkIn(dir.get(), entry.c_str()))
                    index.links.push_back({folder, true, entry, std::string(BaseName(*target))});
            // try_emplace keeps an earlier entry, and folders come in precedence order, so the
            // first holder stays.
            if (KindOfName(entry) != NameKind::Invalid)
                index.first.try_emplace(entry, Index::Entry{folder});
            index.names[folder].insert(entry);
        });
    }
    for (size_t i = 0; i < index.links.size(); ++i) {
        index.linksByName[index.links[i].name].push_back(i);
        index.linksByDest[index.links[i].destBase].push_back(i);
    }
}

UnitFileReader::~UnitFileReader() = default;

// Gives nothing for a file that isn't there and throws UnitFileUnreadable for one that can't be
// read. Only a successful read is cached, under the path as asked, so the other two are tried
// again at each call.
std::optional<std::string> UnitFileReader::readFile(const std::string& path) {
    if (const auto cached = texts_.find(path); cached != texts_.end())
        return cached->second;
    const RootView view(rootFd_.get());
    const auto real = view.chase(path, true);
    if (!real)
        throw UnitFileUnreadable(Join(root_, path) + ": " + std::strerror(ELOOP));
    UniqueFd fd(view.openResolved(*real));
    if (!fd) {
        if (errno == ENOENT)
            return std::nullopt;
        throw UnitFileUnreadable(Join(root_, path) + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        throw UnitFileUnreadable(Join(root_, path) + ": " + std::strerror(errno));
    std::string text;
    // A device used as a mask gives empty text without being read; other types, such as folders
    // and FIFOs, are refused.
    if (S_ISREG(st.st_mode)) {
        try {
            text = ReadToEnd(fd.get(), static_cast<uint64_t>(st.st_size), Join(root_, path));
        } catch (const FileError& error) {
            throw UnitFileUnreadable(Join(root_, path) + ": " + std::strerror(error.osError()));
        }
    } else if (!NullOrEmpty(st)) {
        throw UnitFileUnreadable(Join(root_, path) + ": " + FileCauseName(kCauseInvalidFile));
    }
    texts_.emplace(path, text);
    return text;
}

// Follows a name to the file that defines it, as the manager's install logic does: the first
// folder that holds the name, then its links, an alias by the name it points to and a linked file
// by its path, a template for an instance with no file of its own.
UnitFileReader::Resolved UnitFileReader::resolve(const std::string& listedName) {
    const RootView view(rootFd_.get());
    const Index& index = *index_;
    enum class Step { Found, Missing, Bad };
    Resolved info;
    info.name = listedName;
    std::string linkTarget;
    // Set by load when the path was a link still to follow: alias for a target inside the unit
    // folders, linked for one outside. Both clear means that a file or a mask was reached, and the
    // loop below ends.
    bool linked = false, alias = false;

    // Looks at one path: a file, a mask or a link to follow.
    const auto load = [&](const std::string& path) -> Step {
        linked = alias = false;
        const std::string holder = ParentFolder(path);
        const auto known = std::find(index.folders.begin(), index.folders.end(), holder);
        const auto folder =
            known != index.folders.end()
                ? index.realFolders[static_cast<size_t>(known - index.folders.begin())]
                : view.chase(holder, true);
        if (!folder)
            return Step::Bad;
        const std::string real = Join(*folder, BaseName(path));
        struct stat st {};
        if (const int err = view.lstat(real, st); err != 0)
            return err == ENOENT ? Step::Missing : Step::Bad;
        // Overwritten at each hop, so in the end it names the defining file or, for a mask made by
        // a link, that link.
        info.path = path;
        if (S_ISLNK(st.st_mode)) {
            const auto target = view.readLink(real);
            if (!target)
                return Step::Bad;
            const std::string absolute =
                !target->empty() && target->front() == '/' ? *target : Join(*folder, *target);
            // The folder is resolved but the last name is kept, because that name decides whether
            // this is a proper alias, even when it is itself a link.
            const auto simplified = view.chase(ParentFolder(absolute), true);
            if (!simplified)
                return Step::Bad;
            const std::string destination = Join(*simplified, BaseName(absolute));
            const std::string destFolder = ParentFolder(destination);
            const bool inSearchPath = std::find(index.folders.begin(), index.folders.end(),
                                                destFolder) != index.folders.end();
            if (inSearchPath) {
                const std::string from(BaseName(path)), to(BaseName(destination));
                const NameKind fromKind = KindOfName(from), toKind = KindOfName(to);
                if (toKind == NameKind::Invalid || TypeOf(from) != TypeOf(to) ||
                    (fromKind == NameKind::Template && toKind != NameKind::Template) ||
                    (fromKind == NameKind::Instance && toKind == NameKind::Instance &&
                     InstanceOf(from) != InstanceOf(to)))
                    return Step::Bad;
            }
            const auto final = view.chase(destination, true);
            if (!final)
                return Step::Bad;
            struct stat dst {};
            // /dev/null masks by its name alone: a root being prepared may hold no /dev.
            if (destination == "/dev/null" || *final == "/dev/null" ||
                (view.lstat(*final, dst) == 0 && NullOrEmpty(dst))) {
                info.mode = Resolved::Masked;
                return Step::Found;
            }
            linkTarget = *final;
            (inSearchPath ? alias : linked) = true;
            return Step::Found;
        }
        if (NullOrEmpty(st)) {
            info.mode = Resolved::Masked;
            return Step::Found;
        }
        if (!S_ISREG(st.st_mode))
            return Step::Bad;
        info.mode = Resolved::Regular;
        return Step::Found;
    };
    const auto search = [&]() -> Step {
        for (const std::string& name :
             {info.name, KindOfName(info.name) == NameKind::Instance ? TemplateOf(info.name)
                                                                     : std::string()}) {
            if (name.empty())
                continue;
            for (size_t folder = 0; folder < index.folders.size(); ++folder) {
                if (!index.names[folder].count(name))
                    continue;
                const Step step = load(Join(index.folders[folder], name));
                if (step != Step::Missing)
                    return step;
            }
        }
        return Step::Missing;
    };

    info.mode = Resolved::Bad;
    if (search() != Step::Found)
        return info;
    // Each round follows one link. load clears both flags, so a continue after a file or a mask
    // ends the loop with its mode in place.
    for (int steps = 0; linked || alias; ++steps) {
        if (steps > kMaxAliasSteps) {
            info.mode = Resolved::Bad;
            return info;
        }
        std::string targetName(BaseName(linkTarget));
        // A linked file, or a target with the same name, is loaded by its path. With
        // /etc/systemd/system/a.service pointing to /usr/lib/systemd/system/a.service, a new
        // search for a.service would only find the same link again.
        if (linked || targetName == info.name) {
            if (load(linkTarget) != Step::Found) {
                info.mode = Resolved::Bad;
                return info;
            }
            continue;
        }
        if (KindOfName(info.name) == NameKind::Instance &&
            KindOfName(targetName) == NameKind::Template) {
            const std::string filled = targetName.substr(0, targetName.find('@') + 1) +
                                       InstanceOf(info.name) +
                                       targetName.substr(targetName.rfind('.'));
            if (filled == info.name) {
                if (load(linkTarget) != Step::Found) {
                    info.mode = Resolved::Bad;
                    return info;
                }
                continue;
            }
            targetName = filled;
        }
        // A real alias: the unit takes the new name and the search starts again from the first
        // folder, so a file of that name with higher precedence wins over the one the link pointed
        // to.
        info.name = targetName;
        if (search() != Step::Found) {
            info.mode = Resolved::Bad;
            return info;
        }
    }
    return info;
}

// The start state `list-unit-files` gives a unit.
std::string UnitFileReader::stateOf(const std::string& name, const Resolved& info) {
    // The order matters: a bad or masked unit has no text to judge by, and alias, generated and
    // transient are told from names and paths alone. Only what is left has its [Install] section
    // and links looked at.
    const Index& index = *index_;
    if (info.mode == Resolved::Bad || info.unreadable)
        return "bad";
    if (info.mode == Resolved::Masked)
        return IsRuntime(info.path) ? "masked-runtime" : "masked";
    const bool instance = KindOfName(info.name) == NameKind::Instance;
    if (name != BaseName(info.path) && !instance)
        return "alias";
    const std::string folder = ParentFolder(info.path);
    for (const char* generator : kGenerators)
        if (folder == generator)
            return "generated";
    if (folder == kTransient)
        return "transient";

    std::vector<UnitAssignment> assignments;
    UnitFileTexts texts;
    try {
        ServiceUnit probe;
        probe.name = info.name;
        probe.fragmentPath = info.path;
        probe.dropInPaths = dropInsOf(info.name, info.path);
        texts = readUnitFiles(probe);
    } catch (const UnitFileUnreadable&) {
        return "bad";
    }
    if (texts.fragment)
        ParseUnitFileInto(*texts.fragment, assignments);
    for (const std::string& dropIn : texts.dropIns)
        ParseUnitFileInto(dropIn, assignments);
    const InstallRules rules = ReadInstallRules(assignments);

    // A template is known by its default instance too.
    std::string defaultInstance;
    if (KindOfName(info.name) == NameKind::Template && !rules.defaultInstance.empty())
        defaultInstance = info.name.substr(0, info.name.find('@') + 1) + rules.defaultInstance +
                          info.name.substr(info.name.rfind('.'));
    std::vector<size_t> candidates;
    // Links are looked up by their own name and by their target's; one that matches both turns up
    // twice, so the positions are sorted and made unique.
    for (const auto* byKey : {&index.linksByName, &index.linksByDest})
        if (const auto found = byKey->find(info.name); found != byKey->end())
            candidates.insert(candidates.end(), found->second.begin(), found->second.end());
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    // Whether links in the folders enable the unit, and where.
    const auto findInScope = [&](bool matchName, std::string& state) {
        bool sameNameConfig = false, sameNameRuntime = false;
        bool enabledInRuntime = false, enabledAtAll = false, ignoreSameName = false;
        for (size_t folder = 0; folder < index.folders.size(); ++folder) {
            const std::string& folderPath = index.folders[folder];
            bool found = false, sameName = false;
            for (const size_t i : candidates) {
                const Index::Link& link = index.links[i];
                if (link.folder != folder)
                    continue;
                const bool foundPath = !ignoreSameName && link.name == info.name;
                const bool foundDest = link.destBase == info.name;
                // A link straight in a unit folder under the unit's own name, such as a.service
                // pointing to /opt/a.service, makes the unit known but doesn't enable it. It is
                // kept apart for the linked states.
                if (link.topLevel && foundPath && foundDest) {
                    sameName = true;
                    continue;
                }
                if (!foundPath && !foundDest)
                    continue;
                if (!matchName || link.name == info.name || link.name == defaultInstance ||
                    std::find(rules.aliases.begin(), rules.aliases.end(), link.name) !=
                        rules.aliases.end())
                    found = true;
            }
            // A link in /etc/systemd/system settles it at once. One found elsewhere is only noted,
            // since a later folder can still turn the answer into enabled.
            if (found) {
                if (folderPath == kPersistentConfig) {
                    state = "enabled";
                    return true;
                }
                (IsRuntime(folderPath) ? enabledInRuntime : enabledAtAll) = true;
            } else if (sameName) {
                if (folderPath == kPersistentConfig)
                    sameNameConfig = true;
                else if (IsRuntime(folderPath))
                    sameNameRuntime = true;
            }
            // Set once the folder holding the file is done: in the folders after it, a link is
            // matched by its target's name and no longer by its own.
            if (!ignoreSameName && StartsWithFolder(info.path, folderPath))
                ignoreSameName = true;
        }
        // Runtime links come first. A link in a folder neither under /run nor the persistent one
        // gives an answer only for an instance, and the linked states come last.
        if (enabledInRuntime)
            state = "enabled-runtime";
        else if (enabledAtAll && instance)
            state = "static";
        else if (sameNameConfig)
            state = "linked";
        else if (sameNameRuntime)
            state = "linked-runtime";
        else
            return false;
        return true;
    };
    std::string state;
    if (findInScope(true, state))
        return state;
    // Only links bearing some other name are left for this wider pass, and they make the unit
    // indirect, whatever state was written.
    if (findInScope(false, state))
        return "indirect";
    // No link settles it: rules in [Install] mean that it could be enabled and isn't, Also= alone
    // makes it indirect, and with neither there is nothing to enable.
    return rules.hasRules ? "disabled" : rules.hasAlso ? "indirect" : "static";
}

namespace {

// The names a unit is known by: its own, its template's and that of the file that defines it.
// Most specific first, then the folders shared by a family of units: "a-b-.service" and
// "a-.service" for "a-b-c.service", and last "service" for every service.
std::vector<std::string> NamesOf(const std::string& name, const std::string& fragmentPath) {
    std::vector<std::string> names{name};
    if (KindOfName(name) == NameKind::Instance)
        names.push_back(TemplateOf(name));
    if (!fragmentPath.empty() && BaseName(fragmentPath) != name)
        names.emplace_back(BaseName(fragmentPath));
    const size_t dot = name.rfind('.');
    const std::string prefix = name.substr(0, std::min(name.find('@'), dot));
    // Starting two from the end passes over a closing dash, so a-b-.service leads to a-.service
    // and not to itself. The test for zero leaves out a leading dash.
    for (size_t dash = prefix.rfind('-', prefix.size() - 2); dash != std::string::npos && dash > 0;
         dash = prefix.rfind('-', dash - 1))
        names.push_back(prefix.substr(0, dash + 1) + name.substr(dot));
    // The type is the last entry without exception: dropInsOf relies on that to treat it apart.
    names.push_back(name.substr(dot + 1));
    return names;
}

} // namespace

std::vector<std::string> UnitFileReader::dropInsOf(const std::string& name,
                                                   const std::string& fragmentPath) const {
    const Index& index = *index_;
    const std::vector<std::string> names = NamesOf(name, fragmentPath);
    // By file name: the first copy met wins; they apply in name order. The unit's own names are
    // searched folder by folder, and the folder for every unit of its type only after them all,
    // so a unit's own drop-in overrides one for all, whatever their folders.
    std::map<std::string, std::string> confs;
    // Folders form the outer loop, so /etc/systemd/system/a.service.d/10-x.conf beats
    // /run/systemd/system/a.service.d/10-x.conf, and the order of the names decides only within
    // one folder.
    const auto take = [&](std::span<const std::string> known) {
        for (size_t folder = 0; folder < index.folders.size(); ++folder)
            for (const std::string& each : known)
                if (const auto found = index.dropIns.find(each); found != index.dropIns.end())
                    for (const auto& [holder, files] : found->second)
                        if (holder == folder)
                            for (const std::string& file : files)
                                confs.try_emplace(
                                    file, Join(Join(index.folders[folder], each + ".d"), file));
    };
    const std::span<const std::string> all(names);
    take(all.first(all.size() - 1));
    take(all.last(1));
    std::vector<std::string> paths;
    for (auto& [file, path] : confs)
        paths.push_back(path);
    return paths;
}

// Needs unit.name and unit.fragmentPath set first, since both feed NamesOf. Adds to the lists
// without clearing them, and a name linked in two folders appears twice.
void UnitFileReader::addLinksOf(ServiceUnit& unit) const {
    const Index& index = *index_;
    const std::vector<std::string> names = NamesOf(unit.name, unit.fragmentPath);
    const auto gather = [&names](const auto& map, std::vector<std::string>& into) {
        for (const std::string& name : names)
            if (const auto found = map.find(name); found != map.end())
                into.insert(into.end(), found->second.begin(), found->second.end());
    };
    gather(index.wantsLinks, unit.wantsLinks);
    gather(index.requiresLinks, unit.requiresLinks);
    gather(index.upholdsLinks, unit.upholdsLinks);
}

// A masked unit gives empty texts. A file gone since the folders were listed is left out, while
// one that can't be read throws UnitFileUnreadable.
UnitFileTexts UnitFileReader::readUnitFiles(const ServiceUnit& unit) {
    UnitFileTexts texts;
    if (!unit.fragmentPath.empty() && unit.loadState != "masked")
        texts.fragment = readFile(unit.fragmentPath);
    if (unit.loadState == "masked")
        return texts;
    for (const std::string& path : unit.dropInPaths)
        if (auto text = readFile(path))
            texts.dropIns.push_back(std::move(*text));
    return texts;
}

// Works in two passes: the triggers are gathered first, because each service then looks up what
// starts it. Both passes go through a map ordered by name, so the units come out in name order.
std::vector<ServiceUnit> UnitFileReader::serviceUnits() {
    const Index& index = *index_;
    // Which timers, sockets and paths start which services.
    std::unordered_map<std::string, std::vector<std::string>> triggers;
    for (const auto& [name, entry] : index.first) {
        const std::string_view type = TypeOf(name);
        if (type != "timer" && type != "socket" && type != "path")
            continue;
        const Resolved info = resolve(name);
        // A masked or broken trigger starts nothing, and an alias is skipped because the name it
        // stands for has a turn of its own.
        if (info.mode != Resolved::Regular || info.name != name)
            continue;
        ServiceUnit trigger;
        trigger.name = name;
        trigger.fragmentPath = info.path;
        trigger.dropInPaths = dropInsOf(name, info.path);
        std::vector<UnitAssignment> assignments;
        try {
            const UnitFileTexts texts = readUnitFiles(trigger);
            if (texts.fragment)
                ParseUnitFileInto(*texts.fragment, assignments);
            for (const std::string& dropIn : texts.dropIns)
                ParseUnitFileInto(dropIn, assignments);
        } catch (const UnitFileUnreadable&) {
            continue;
        }
        std::string target = name.substr(0, name.rfind('.')) + ".service";
        bool accepts = false;
        // Runs through the fragment and then the drop-ins without stopping, so the last assignment
        // wins for both the target and Accept=. With none that names a target, a.timer starts
        // a.service.
        for (const UnitAssignment& a : assignments) {
            if ((type == "socket" && a.section == "Socket" && a.key == "Service") ||
                (type != "socket" && a.section != "Install" && a.key == "Unit" &&
                 (a.section == "Timer" || a.section == "Path")))
                target = a.value;
            if (type == "socket" && a.section == "Socket" && a.key == "Accept")
                accepts = a.value == "yes" || a.value == "true" || a.value == "1" ||
                          a.value == "on" || a.value == "y" || a.value == "t";
        }
        // A socket that accepts starts an instance of a template for each connection, not the
        // service named like it, so it isn't recorded as a trigger.
        if (!accepts)
            triggers[target].push_back(name);
    }

    std::vector<ServiceUnit> units;
    for (const auto& [name, entry] : index.first) {
        if (TypeOf(name) != "service")
            continue;
        Resolved info = resolve(name);
        ServiceUnit unit;
        unit.name = name;
        if (info.mode == Resolved::Regular) {
            unit.fragmentPath = info.path;
            unit.loadState = "loaded";
            // The listed name and the name of the defining file both lead to drop-ins and links,
            // so an alias also gets those of the unit it stands for.
            unit.dropInPaths = dropInsOf(name, info.path);
            addLinksOf(unit);
            try {
                // The texts are dropped: the call is there to learn whether the files can be read,
                // and it leaves them cached for stateOf.
                readUnitFiles(unit);
            } catch (const UnitFileUnreadable&) {
                unit.loadState = "error";
                info.unreadable = true;
            }
        } else {
            // A dangling link, a loop of aliases and a link that breaks the alias rules all come
            // out as not-found.
            unit.loadState = info.mode == Resolved::Masked ? "masked" : "not-found";
        }
        unit.unitFileState = stateOf(name, info);
        // Each trigger once, whether it names the unit or the file that defines it.
        std::unordered_set<std::string_view> taken;
        // For a unit that is no alias the two keys are equal, and the second round adds nothing.
        // The views in taken point into triggers, which doesn't change any more.
        for (const std::string& key : {name, info.name})
            if (const auto found = triggers.find(key); found != triggers.end())
                for (const std::string& trigger : found->second)
                    if (taken.insert(trigger).second)
                        unit.triggeredBy.push_back(trigger);
        units.push_back(std::move(unit));
    }
    return units;
}

} // namespace platform
