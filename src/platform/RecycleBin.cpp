/*
 * Lists what lies in one user's trash folders: the home trash and one at the top of each mount
 * point. The constructor fixes the folder list and the uid, and items() walks that list. For each
 * folder it opens info and files once, then works from those two descriptors, so names, texts and
 * entries come from the same folders even if a path is renamed meanwhile. Each .trashinfo text is
 * read, its Path= value is decoded and checked, and the matching entry in files is looked up. A
 * step that fails drops that item or folder and the walk goes on, so callers get a shorter list
 * and no error.
 */
#include "platform/RecycleBin.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "platform/Walker.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

// A .trashinfo holds a few short lines; a larger one is no item.
constexpr size_t kLargestTrashInfo = 64 * 1024;

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The names of the .trashinfo files in the open folder, sorted bytewise.
std::vector<std::string> TrashInfoNames(int folder) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given and closedir closes it, so the stream gets a
    // duplicate and the caller can still open files through folder. Both share one read position:
    // a second listing of the same descriptor would start where this one ended.
    const int listed = ::dup(folder);
    if (listed < 0)
        return names;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listed));
    // When fdopendir fails it has not taken the descriptor over, so it is closed here by hand.
    if (!dir) {
        ::close(listed);
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The strict comparison leaves out a file called just ".trashinfo", whose item name would
        // be empty.
        if (name.size() > kTrashInfoSuffix.size() && name.ends_with(kTrashInfoSuffix))
            names.emplace_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The info folder (open to list) and files folder of the trash folder at path, each reached without
// a symlink; nothing when one cannot be reached or the bin does not own one of the three.
struct OpenedTrash {
    // Opened for reading because it is listed; files is opened with O_PATH, which is enough to
    // look entries up in it.
    UniqueFd info;
    UniqueFd files;
};
std::optional<OpenedTrash> OpenTrash(const RecycleBin& bin, const std::string& path) {
    try {
        const UniqueFd trash = OpenFolderNoSymlinks(path);
        constexpr int kFolder = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        OpenedTrash opened{UniqueFd(::openat(trash.get(), "info", O_RDONLY | kFolder)),
                           UniqueFd(::openat(trash.get(), "files", O_PATH | kFolder))};
        if (!opened.info || !opened.files)
            return std::nullopt;
        // The facts are taken from the open descriptors, not from the paths again, so what is
        // checked is exactly what items() goes on to use.
        for (const int folder : {trash.get(), opened.info.get(), opened.files.get()})
            if (!bin.owns(StatFd(folder, "", path)))
                return std::nullopt;
        return opened;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

std::optional<std::string> ReadTrashInfo(int folder, const std::string& name,
                                         const std::string& path, uint32_t uid) {
    try {
        const OpenedFile file = OpenRegularForReadIn(folder, name, path);
        // The size limit comes before the allocation below, so a huge file costs no memory.
        if (file.facts.uid != uid || file.facts.size > kLargestTrashInfo)
            return std::nullopt;
        std::string text(static_cast<size_t>(file.facts.size), '\0');
        // Cut to the count really read, in case the file became shorter after its size was taken.
        text.resize(ReadFull(file.fd.get(), text.data(), text.size(), path));
        return text;
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// No empty, "." or ".." component: the form every walked path has.
bool IsPlainRelative(std::string_view path) {
    for (;;) {
        const size_t slash = path.find('/');
        // Without a further slash this takes the whole rest. "a/b" yields "a" then "b" and passes;
        // "a//b" and "a/" each yield an empty part and fail.
        const std::string_view part = path.substr(0, slash);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

// The value of Path= in the [Trash Info] group; nothing when it is missing or given twice.
std::optional<std::string_view> PathValue(std::string_view text) {
    std::optional<std::string_view> value;
    bool inGroup = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline uses up all the text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            // Any other header closes the group, so a Path= under it is ignored.
            inGroup = line == "[Trash Info]";
        } else if (inGroup && line.starts_with("Path=")) {
            // The value outlives its group, so a second Path= under a repeated [Trash Info] header
            // counts as a duplicate too.
            if (value)
                return std::nullopt;
            value = line.substr(5);
        }
    }
    return value;
}

} // namespace

std::optional<std::string> RecycleBinItemPath(std::string_view trashInfo, std::string_view topdir) {
    const std::optional<std::string_view> value = PathValue(trashInfo);
    if (!value || !IsEscapedRecordText(*value))
        return std::nullopt;
    const std::string path = UnescapeRecordText(*value);
    // Checked after decoding, since an escaped NUL or ".." shows only then; the component checks
    // below rely on the same order.
    if (path.find('\0') != std::string::npos)
        return std::nullopt;
    if (topdir.empty()) {
        // The leading slash is taken off before the component check, so "/home/a" is tested as
        // "home/a". "/" alone would leave an empty part, hence its own case.
        if (!path.starts_with('/') || (path != "/" && !IsPlainRelative(path.substr(1))))
            return std::nullopt;
        return path;
    }
    if (!IsPlainRelative(path))
        return std::nullopt;
    return JoinPath(topdir, path);
}

RecycleBin::RecycleBin(const UserAccount& user, const std::vector<std::string>& mountPoints)
    : uid_(user.uid) {
    folders_.push_back({InFolder(user.home, ".local/share/Trash"), ""});
    const std::string volumeTrash = ".Trash-" + std::to_string(user.uid);
    for (const std::string& mountPoint : mountPoints)
        folders_.push_back({InFolder(mountPoint, volumeTrash), mountPoint});
    // std::unique drops only neighbours, so equal paths must be brought together first; folders()
    // also promises this order.
    std::sort(folders_.begin(), folders_.end(),
              [](const TrashFolder& a, const TrashFolder& b) { return a.path < b.path; });
    folders_.erase(
        std::unique(folders_.begin(), folders_.end(),
                    [](const TrashFolder& a, const TrashFolder& b) { return a.path == b.path; }),
        folders_.end());
}

RecycleBin RecycleBin::OfInvokingUser(const MountTable& mounts, const AccountLookup& lookUp) {
    const std::optional<UserAccount> user = InvokingUser(lookUp);
    if (!user)
        return {};
    return RecycleBin(*user, mounts.realMountPoints());
}

std::vector<RecycleBinItem> RecycleBin::items() const {
    std::vector<RecycleBinItem> items;
    for (const TrashFolder& trash : folders_) {
        const std::optional<OpenedTrash> opened = OpenTrash(*this, trash.path);
        if (!opened)
            continue; // no trash here, or one that cannot be trusted or reached safely
        const int info = opened->info.get();
        const std::string infoPath = InFolder(trash.path, "info");
        for (const std::string& name : TrashInfoNames(info)) {
            const std::optional<std::string> text =
                ReadTrashInfo(info, name, InFolder(infoPath, name), uid_);
            if (!text)
                continue;
            std::optional<std::string> path = RecycleBinItemPath(*text, trash.topdir);
            if (!path)
                continue;
            // "a.txt.trashinfo" gives "a.txt". TrashInfoNames lets through only names longer than
            // the suffix, so the subtraction cannot wrap.
            const std::string stem = name.substr(0, name.size() - kTrashInfoSuffix.size());
            const std::optional<FileFacts> item = TryStatAt(opened->files.get(), stem);
            // An info file whose entry in files is gone describes nothing that could be restored,
            // so it is skipped.
            if (!item || item->uid != uid_)
                continue;
            items.push_back({std::move(*path), item->isDirectory(), trash.path, stem});
        }
    }
    return items;
}

} // namespace platform
