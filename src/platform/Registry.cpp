#include "platform/Registry.h"

#include "platform/AsciiCase.h"
#include "platform/FileError.h"
#include "platform/FolderEntries.h"
#include "platform/PathResolver.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::array<std::string_view, kRegRootCount> kRootNames = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_CURRENT_CONFIG"};

// Every key keeps its values in this file; key directories never start with ".", so it cannot
// clash with a subkey.
constexpr char kValuesFileName[] = ".values";
constexpr std::string_view kValuesMagic = "DRZREG1\n";
constexpr size_t kRecordHeaderSize = 12; // name length, type, data length

RegResult ResultFromErrno(int err, RegResult otherwise) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return reg::kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return reg::kAccessDenied;
    case ENOSPC:
    case EDQUOT:
        return reg::kDiskFull;
    case ENAMETOOLONG:
        return reg::kNameTooLong;
    default:
        return otherwise;
    }
}

// Compared as upper case, so "_" sorts after the letters whatever their case.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// Splits a key path into names; false when a name is empty or holds a NUL.
bool SplitKeyPath(std::string_view path, std::vector<std::string_view>& names) {
    names.clear();
    if (path.empty())
        return true;
    size_t start = 0;
    while (true) {
        const size_t end = path.find('\\', start);
        const std::string_view name = path.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (name.empty() || name.find('\0') != std::string_view::npos)
            return false;
        names.push_back(name);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// Opens a file of the store with flags (O_NOFOLLOW and O_CLOEXEC added); empty with err set
// when it fails. folder, if given, gets the folder reached and folderStat its status, taken
// before the file is opened in it (st_ino 0 when that fails).
UniqueFd OpenNoSymlinks(const std::string& path, int flags, int& err, UniqueFd* folder = nullptr,
                        struct stat* folderStat = nullptr) {
    try {
        ResolvedPath at = ResolveNoSymlinks(path);
        const int in = at.folder.get();
        if (folderStat && ::fstat(in, folderStat) != 0)
            folderStat->st_ino = 0;
        if (folder)
            *folder = std::move(at.folder);
        UniqueFd fd(::openat(in, at.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (!fd)
            err = errno;
        return fd;
    } catch (const FileError& error) {
        err = error.osError();
        return UniqueFd();
    }
}

bool IsDirectoryEntry(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the entry name of the folder open at folder is a folder itself (not followed).
bool IsFolderAt(int folder, std::string_view name) {
    struct stat st {};
    return ::fstatat(folder, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode);
}

// The names of the subkeys in the folder open for reading at folder, sorted; 0, or the errno
// that cut the listing short. hasValues, if given, tells whether the folder holds a values file
// (of any kind).
int ListSubkeyNames(int folder, std::vector<std::string>& names, bool* hasValues = nullptr) {
    names.clear();
    if (hasValues)
        *hasValues = false;
    const int err =
        ForEachFolderEntry(folder, [&](std::string_view name, unsigned char type, uint64_t) {
            if (name[0] == '.') {
                if (hasValues && name == kValuesFileName)
                    *hasValues = true;
            } else if (type == DT_DIR || (type == DT_UNKNOWN && IsFolderAt(folder, name))) {
                names.push_back(RegKeyNameFromDirectory(name));
            }
            return true;
        });
    if (err == 0)
        std::sort(names.begin(), names.end(), LessIgnoringCase);
    return err;
}

// Makes each missing folder of path, mode 0700.
RegResult EnsureFolder(const std::string& path) {
    try {
        MakeFoldersNoSymlinks(path, 0700);
        return reg::kSuccess;
    } catch (const FileError& error) {
        return ResultFromErrno(error.osError(), reg::kCantWrite);
    }
}

// An open directory holding an exclusive lock, so the read-change-write of its values file, or
// the look-up-then-create of a subkey, is one step for every thread and process.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory) {
        try {
            fd_ = OpenFolderToList(directory);
        } catch (const FileError& error) {
            error_ = error.osError();
            return;
        }
        while (::flock(fd_.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                error_ = errno;
                fd_.reset();
                return;
            }
        }
    }
    int error() const { return error_; }

private:
    UniqueFd fd_; // closing it releases the lock
    int error_ = 0;
};

// Finds the entry of a subkey in the folder open at folder: the exact directory name first, then
// any that differs only in ASCII case. Empty when there is none; err set when the folder cannot be
// read.
std::string FindSubkeyEntryAt(int folder, const std::string& wanted, int& err) {
    err = 0;
    struct stat st {};
    if (::fstatat(folder, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return S_ISDIR(st.st_mode) ? wanted : std::string();
    if (errno != ENOENT) {
        err = errno;
        return {};
    }
    const UniqueFd listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed) {
        err = errno;
        return {};
    }
    std::string found;
    err = ForEachFolderEntry(listed.get(), [&](std::string_view name, unsigned char, uint64_t) {
        if (name[0] == '.' || !EqualIgnoringAsciiCase(name, wanted) ||
            !IsFolderAt(listed.get(), name))
            return true;
        found = name;
        return false;
    });
    return found;
}

// The same in the folder at directory, reached without a symlink; a missing folder holds none.
std::string FindSubkeyEntry(const std::string& directory, const std::string& wanted, int& err) {
    err = 0;
    UniqueFd folder;
    try {
        folder = OpenFolderNoSymlinks(directory);
    } catch (const FileError& error) {
        if (error.osError() != ENOENT)
            err = error.osError();
        return {};
    }
    return FindSubkeyEntryAt(folder.get(), wanted, err);
}

// Opens the folder of a subkey in the folder open at folder, for reading; entry gets its directory
// name. Empty with err set when it fails: ENOENT when there is no such key (a file or a symlink
// by that name is none).
UniqueFd OpenSubkeyFolder(int folder, const std::string& wanted, std::string& entry, int& err) {
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::openat(folder, wanted.c_str(), kFlags));
    if (fd) {
        entry = wanted;
        return fd;
    }
    err = errno;
    if (err == ENOENT) {
        // Only a name that differs in ASCII case is left.
        entry = FindSubkeyEntryAt(folder, wanted, err);
        if (entry.empty())
            err = err != 0 ? err : ENOENT;
        else if (fd.reset(::openat(folder, entry.c_str(), kFlags)); !fd)
            err = errno;
    }
    if (err == ELOOP || err == ENOTDIR)
        err = ENOENT;
    return fd;
}

uint32_t ReadU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void AppendU32(std::string& out, uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

// The values file: the magic line, then per value its name length, type and data length as
// little-endian 32-bit numbers followed by the name and the data bytes. each(value) gets every
// value in order, but only once the whole file is known to parse: false, with nothing handed
// over, when it does not.
template <class Each> bool ForEachStoredValue(std::string_view file, Each&& each) {
    if (file.empty())
        return true;
    if (file.substr(0, kValuesMagic.size()) != kValuesMagic)
        return false;
    // The first pass only checks the records' bounds and counts them; the second hands them over.
    size_t count = 0;
    for (const bool handing : {false, true}) {
        size_t pos = kValuesMagic.size();
        while (pos < file.size()) {
            if (file.size() - pos < kRecordHeaderSize)
                return false;
            const uint32_t nameLength = ReadU32(file.data() + pos);
            const uint32_t dataLength = ReadU32(file.data() + pos + 8);
            const size_t at = pos + kRecordHeaderSize;
            if (file.size() - at < static_cast<uint64_t>(nameLength) + dataLength)
                return false;
            if (handing)
                each(RegValueView{file.substr(at, nameLength), ReadU32(file.data() + pos + 4),
                                  file.substr(at + nameLength, dataLength), count});
            else
                ++count;
            pos = at + nameLength + dataLength;
        }
    }
    return true;
}

bool ParseValues(std::string_view file, std::vector<RegValueData>& values) {
    values.clear();
    return ForEachStoredValue(file, [&](const RegValueView& value) {
        values.reserve(value.count);
        values.push_back({std::string(value.name), value.type, std::string(value.data),
                          static_cast<uint32_t>(value.data.size())});
    });
}

std::string SerializeValues(const std::vector<RegValueData>& values) {
    std::string out(kValuesMagic);
    for (const RegValueData& value : values) {
        AppendU32(out, static_cast<uint32_t>(value.name.size()));
        AppendU32(out, value.type);
        AppendU32(out, static_cast<uint32_t>(value.data.size()));
        out += value.name;
        out += value.data;
    }
    return out;
}

// Never blocks on something that is not a regular file; that is refused after the fstat.
constexpr int kValuesOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;

// The bytes of the values file open at fd, of status st, read into the thread's read buffer: 1009
// when it is not a regular file, 1012 when there is no room for what it claims to hold (a sparse
// file claims terabytes for nothing).
RegResult ReadValuesFile(int fd, const struct stat& st, std::string_view& bytes) {
    if (!S_ISREG(st.st_mode))
        return reg::kBadDatabase;
    const auto size = static_cast<size_t>(st.st_size);
    char* buffer = nullptr;
    try {
        buffer = reinterpret_cast<char*>(ThreadReadBuffer(size));
    } catch (const std::bad_alloc&) {
        return reg::kCantRead;
    }
    try {
        bytes = std::string_view(buffer, ReadFull(fd, buffer, size, std::string()));
    } catch (const FileError& e) {
        return ResultFromErrno(e.osError(), reg::kCantRead);
    }
    return reg::kSuccess;
}

// The values file in the folder open at folder, never through a symlink; -1 with errno set when it
// can't be opened.
UniqueFd OpenValuesFileAt(int folder) {
    return UniqueFd(::openat(folder, kValuesFileName, kValuesOpenFlags | O_NOFOLLOW | O_CLOEXEC));
}

// Hands each value of the values file in the folder open at folder to each, as ForEachStoredValue
// does; a missing file holds none.
template <class Each> RegResult VisitValuesFileAt(int folder, Each&& each) {
    const UniqueFd fd = OpenValuesFileAt(folder);
    if (!fd)
        return errno == ENOENT ? reg::kSuccess : ResultFromErrno(errno, reg::kCantRead);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return ResultFromErrno(errno, reg::kCantRead);
    std::string_view bytes;
    if (const RegResult r = ReadValuesFile(fd.get(), st, bytes); r != reg::kSuccess)
        return r;
    return ForEachStoredValue(bytes, each) ? reg::kSuccess : reg::kBadDatabase;
}

uint64_t Nanoseconds(const timespec& t) {
    return static_cast<uint64_t>(t.tv_sec) * 1000000000ULL + static_cast<uint64_t>(t.tv_nsec);
}

// A key's snapshot remembers which file it came from; any replacement or change of that file
// alters its inode, size or times.
template <class Stamp> void Remember(Stamp& stamp, const struct stat& st) {
    stamp.valid = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.mtime = Nanoseconds(st.st_mtim);
    stamp.ctime = Nanoseconds(st.st_ctim);
}

template <class Stamp> bool StillCurrent(const Stamp& stamp, const struct stat& st) {
    return stamp.valid && stamp.device == static_cast<uint64_t>(st.st_dev) &&
           stamp.inode == static_cast<uint64_t>(st.st_ino) &&
           stamp.size == static_cast<uint64_t>(st.st_size) &&
           stamp.mtime == Nanoseconds(st.st_mtim) && stamp.ctime == Nanoseconds(st.st_ctim);
}

// What queryInfo just read, else a fresh reading, handed over rather than copied: the handle reads
// afresh the next time.
template <class Item, class Stamp, class Load>
RegResult HandOver(bool& justRead, const Load& load, std::vector<Item>& held, Stamp& stamp,
                   std::vector<Item>& out) {
    out.clear();
    if (!std::exchange(justRead, false))
        if (const RegResult r = load(); r != reg::kSuccess)
            return r;
    out = std::move(held);
    held.clear();
    stamp.valid = false;
    return reg::kSuccess;
}

auto FindValue(std::vector<RegValueData>& values, std::string_view name) {
    return std::find_if(values.begin(), values.end(), [&](const RegValueData& v) {
        return EqualIgnoringAsciiCase(v.name, name);
    });
}

} // namespace

std::string_view RegRootName(RegRoot root) {
    return kRootNames[static_cast<size_t>(root)];
}

bool IsRegRootName(std::string_view name) {
    return std::find(kRootNames.begin(), kRootNames.end(), name) != kRootNames.end();
}

RegRoot RegRootAt(int index) {
    return static_cast<RegRoot>(std::clamp(index, 0, kRegRootCount - 1));
}

std::string RegKeyDirectoryName(std::string_view keyName) {
    std::string escaped = EscapeRecordText(keyName);
    std::string out;
    out.reserve(escaped.size() + 4);
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '/')
            out += "%2F";
        else if (c == '.' && i == 0)
            out += "%2E";
        else
            out += c;
    }
    return out;
}

std::string RegKeyNameFromDirectory(std::string_view directoryName) {
    return UnescapeRecordText(directoryName);
}

// ---- RegKey ----

int RegKey::HeldFolder::listing(UniqueFd& own) const {
    if (unlisted.exchange(false))
        return fd.get();
    own.reset(::openat(fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return own ? own.get() : -1;
}

void RegKey::close() {
    *this = RegKey();
}

bool RegKey::valuesStillCurrent() const {
    if (!valuesStamp_.valid || !folder_)
        return false;
    // The folder first: renamed, removed, or an entry of it added, renamed or removed changes its
    // times, so a folder moved aside and swapped for a symlink never passes.
    struct stat st {};
    if (::fstat(folder_->fd.get(), &st) != 0 || !StillCurrent(folderStamp_, st))
        return false;
    return ::fstatat(folder_->fd.get(), kValuesFileName, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && StillCurrent(valuesStamp_, st);
}

uint64_t RegKey::storedValuesSize() const {
    struct stat st {};
    if (!folder_ || ::fstatat(folder_->fd.get(), kValuesFileName, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint64_t>(st.st_size);
}

RegResult RegKey::loadValues(bool reuseSnapshot) const {
    if (!isOpen())
        return reg::kInvalidParameter;
    const std::string file = directory_ + "/" + std::string(kValuesFileName);
    // Still the very file read last time in the very folder, both unchanged: what was read of it
    // stands, without the walk of every folder on the way that a fresh open makes.
    if (reuseSnapshot && valuesStillCurrent())
        return reg::kSuccess;
    int err = 0;
    std::shared_ptr<const HeldFolder> folder;
    struct stat folderStat {};
    UniqueFd fd;
    if (bound_) {
        folder = folder_;
        if (::fstat(folder->fd.get(), &folderStat) != 0) {
            folderStat.st_ino = 0;
            folderStamp_.valid = false;
        }
        fd = OpenValuesFileAt(folder->fd.get());
        if (!fd)
            err = errno;
    } else {
        folder_.reset();
        UniqueFd reached;
        fd = OpenNoSymlinks(file, kValuesOpenFlags, err, &reached, &folderStat);
        if (reached)
            folder = std::make_shared<const HeldFolder>(std::move(reached));
    }
    // The folder read, with its stamp, for the next reading to test.
    const auto hold = [&] {
        if (folder && folderStat.st_ino != 0) {
            Remember(folderStamp_, folderStat);
            folder_ = std::move(folder);
        }
    };
    if (!fd) {
        if (err != ENOENT)
            return ResultFromErrno(err, reg::kCantRead);
        // No values file: a key without values, unless the key itself is gone.
        if (!bound_ && !path_.empty() && !IsDirectoryEntry(directory_))
            return reg::kFileNotFound;
        values_.clear();
        valuesStamp_ = Snapshot{true, 0, 0, 0, 0};
        hold();
        return reg::kSuccess;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return ResultFromErrno(errno, reg::kCantRead);
    if (reuseSnapshot && S_ISREG(st.st_mode) && StillCurrent(valuesStamp_, st))
        return reg::kSuccess;
    // Parsed straight from the bytes read, into the buffer each thread keeps for the next file (a
    // walk reads thousands of small ones).
    std::string_view bytes;
    if (const RegResult r = ReadValuesFile(fd.get(), st, bytes); r != reg::kSuccess)
        return r;
    valuesStamp_.valid = false;
    if (!ParseValues(bytes, values_))
        return reg::kBadDatabase;
    Remember(valuesStamp_, st);
    hold();
    return reg::kSuccess;
}

RegResult RegKey::loadSubkeys(bool reuseSnapshot, bool folderJustStamped) const {
    if (!isOpen())
        return reg::kInvalidParameter;
    struct stat st {};
    // The folder its values were read from, the one listed and unchanged since (a rename of it or
    // in it changes its times): the listing stands without a walk of the whole path.
    if (reuseSnapshot && folder_ && ::fstat(folder_->fd.get(), &st) == 0 &&
        StillCurrent(subkeysStamp_, st))
        return reg::kSuccess;
    UniqueFd listed;
    int listFd = -1;
    if (bound_) {
        if (folderJustStamped) {
            subkeysStamp_ = folderStamp_;
        } else if (::fstat(folder_->fd.get(), &st) != 0) {
            return ResultFromErrno(errno, reg::kCantRead);
        } else {
            Remember(subkeysStamp_, st);
        }
        listFd = folder_->listing(listed);
        if (listFd < 0)
            return ResultFromErrno(errno, reg::kCantRead);
    } else {
        if (::stat(directory_.c_str(), &st) != 0) {
            const int err = errno;
            if (err == ENOENT && path_.empty()) { // a root key that nothing was written under yet
                subkeys_.clear();
                subkeysStamp_ = Snapshot{};
                return reg::kSuccess;
            }
            return ResultFromErrno(err, reg::kCantRead);
        }
        if (reuseSnapshot && StillCurrent(subkeysStamp_, st))
            return reg::kSuccess;
        try {
            listed = OpenFolderToList(directory_);
        } catch (const FileError& error) {
            return ResultFromErrno(error.osError(), reg::kCantRead);
        }
        listFd = listed.get();
    }
    std::vector<std::string> names;
    if (const int err = ListSubkeyNames(listFd, names); err != 0) {
        subkeysStamp_.valid = false;
        return ResultFromErrno(err, reg::kCantRead);
    }
    subkeys_ = std::move(names);
    if (!bound_) {
        Remember(subkeysStamp_, st);
        // The folder listed is held, for keys opened from this one, unless its values were read
        // from one already.
        if (!folder_)
            folder_ = std::make_shared<const HeldFolder>(std::move(listed));
    }
    return reg::kSuccess;
}

RegResult RegKey::queryInfo(RegKeyInfo& info) const {
    info = RegKeyInfo{};
    if (const RegResult r = loadValues(false); r != reg::kSuccess)
        return r;
    // A bound key's folder was just stamped by the reading of its values.
    if (const RegResult r = loadSubkeys(false, bound_ && folderStamp_.valid); r != reg::kSuccess)
        return r;
    // A walk asks for a key's sizes and then enumerates it: that first enumeration may use what
    // was read here a moment ago.
    valuesJustRead_ = subkeysJustRead_ = true;
    info.subkeyCount = static_cast<uint32_t>(subkeys_.size());
    for (const std::string& name : subkeys_)
        info.maxSubkeyNameLength =
            std::max(info.maxSubkeyNameLength, static_cast<uint32_t>(name.size()));
    info.valueCount = static_cast<uint32_t>(values_.size());
    for (const RegValueData& value : values_) {
        info.maxValueNameLength =
            std::max(info.maxValueNameLength, static_cast<uint32_t>(value.name.size()));
        info.maxValueDataLength =
            std::max(info.maxValueDataLength, static_cast<uint32_t>(value.data.size()));
    }
    return reg::kSuccess;
}

RegResult RegKey::enumSubkey(uint32_t index, std::string& name, size_t nameCapacity) const {
    name.clear();
    // An enumeration starts at index 0, which reads the folder afresh unless queryInfo just did.
    const bool justRead = std::exchange(subkeysJustRead_, false);
    if (index != 0 || !justRead)
        if (const RegResult r = loadSubkeys(index != 0); r != reg::kSuccess)
            return r;
    if (index >= subkeys_.size())
        return reg::kNoMoreItems;
    if (subkeys_[index].size() >= nameCapacity)
        return reg::kMoreData;
    name = subkeys_[index];
    return reg::kSuccess;
}

RegResult RegKey::readSubkeys(std::vector<std::string>& names) const {
    return HandOver(subkeysJustRead_, [this] { return loadSubkeys(false); }, subkeys_,
                    subkeysStamp_, names);
}

RegResult RegKey::enumValue(uint32_t index, RegValueData& value, size_t nameCapacity,
                            size_t dataCapacity) const {
    value = RegValueData{};
    const bool justRead = std::exchange(valuesJustRead_, false);
    if (index != 0 || !justRead)
        if (const RegResult r = loadValues(index != 0); r != reg::kSuccess)
            return r;
    if (index >= values_.size())
        return reg::kNoMoreItems;
    const RegValueData& stored = values_[index];
    if (stored.name.size() >= nameCapacity)
        return reg::kInsufficientBuffer;
    value.name = stored.name;
    value.type = stored.type;
    value.dataLength = stored.dataLength;
    if (stored.data.size() > dataCapacity)
        return reg::kMoreData;
    value.data = stored.data;
    return reg::kSuccess;
}

RegResult RegKey::readValues(std::vector<RegValueData>& values) const {
    return HandOver(valuesJustRead_, [this] { return loadValues(false); }, values_, valuesStamp_,
                    values);
}

RegWalkReading RegKey::readForWalk(void (*visit)(void*, const RegValueView&), void* onValue,
                                   std::vector<std::string>& subkeys) const {
    subkeys.clear();
    if (!isOpen())
        return {reg::kInvalidParameter, reg::kInvalidParameter};
    // Nothing of this reading is kept for a later enumeration, so nothing is stamped either.
    values_.clear();
    subkeys_.clear();
    folderStamp_.valid = valuesStamp_.valid = subkeysStamp_.valid = false;
    valuesJustRead_ = subkeysJustRead_ = false;

    // The folder to list: the one the key holds (a bound key's, or the one listed already), its
    // own descriptor while it is still at its first entry, else one of its own; an unbound key's
    // that holds none reached afresh without a symlink. Values and subkeys come from that one
    // folder, whatever is renamed meanwhile.
    RegWalkReading reading;
    UniqueFd listed;
    int listFd = -1;
    const bool held = folder_ != nullptr;
    if (held) {
        listFd = folder_->listing(listed);
        if (listFd < 0)
            reading.subkeys = ResultFromErrno(errno, reg::kCantRead);
    } else {
        try {
            listed = OpenFolderToList(directory_);
            listFd = listed.get();
        } catch (const FileError& error) {
            if (error.osError() == ENOENT && path_.empty())
                return reading; // a root key that nothing was written under yet
            reading.subkeys = reading.values = ResultFromErrno(error.osError(), reg::kCantRead);
            return reading;
        }
    }
    // The listing tells whether there is a values file to open at all.
    bool hasValues = true;
    if (listFd >= 0) {
        if (const int err = ListSubkeyNames(listFd, subkeys, &hasValues); err != 0) {
            subkeys.clear();
            hasValues = true;
            reading.subkeys = ResultFromErrno(err, reg::kCantRead);
        }
    }
    // The values file's type check stays: the listing's type may be stale by the time the file is
    // opened, and its size lets one read take it whole.
    if (hasValues)
        reading.values =
            VisitValuesFileAt(held ? folder_->fd.get() : listFd,
                              [&](const RegValueView& value) { visit(onValue, value); });
    // The subkeys are opened from the folder listed.
    if (!held && reading.subkeys == reg::kSuccess)
        folder_ = std::make_shared<const HeldFolder>(std::move(listed));
    return reading;
}

RegResult RegKey::queryValue(std::string_view name, RegValueData& value,
                             size_t dataCapacity) const {
    value = RegValueData{};
    if (const RegResult r = loadValues(false); r != reg::kSuccess)
        return r;
    const auto it = FindValue(values_, name);
    if (it == values_.end())
        return reg::kFileNotFound;
    value.name = it->name;
    value.type = it->type;
    value.dataLength = it->dataLength;
    if (it->data.size() > dataCapacity)
        return reg::kMoreData;
    value.data = it->data;
    return reg::kSuccess;
}

RegResult
RegKey::rewriteValues(const std::function<RegResult(std::vector<RegValueData>&)>& change) const {
    if (!isOpen())
        return reg::kInvalidParameter;
    if (access_ != RegAccess::ReadWrite)
        return reg::kAccessDenied;
    DirectoryLock lock(directory_);
    if (lock.error() != 0)
        return ResultFromErrno(lock.error(), reg::kCantWrite);
    if (const RegResult r = loadValues(false); r != reg::kSuccess)
        return r; // a values file we cannot understand is never overwritten
    std::vector<RegValueData> values = values_;
    if (const RegResult r = change(values); r != reg::kSuccess)
        return r;
    valuesStamp_.valid = false;
    try {
        AtomicReplaceContents(directory_ + "/" + std::string(kValuesFileName),
                              SerializeValues(values));
    } catch (const FileError& e) {
        return ResultFromErrno(e.osError(), reg::kCantWrite);
    }
    return reg::kSuccess;
}

RegResult RegKey::setValue(std::string_view name, uint32_t type, std::string_view data) const {
    if (data.size() > UINT32_MAX || name.size() > UINT32_MAX)
        return reg::kInvalidParameter;
    return rewriteValues([&](std::vector<RegValueData>& values) {
        auto it = FindValue(values, name);
        if (it == values.end()) {
            values.push_back(RegValueData{std::string(name), type, {}, 0});
            it = values.end() - 1;
        }
        it->type = type;
        it->data.assign(data);
        it->dataLength = static_cast<uint32_t>(data.size());
        return reg::kSuccess;
    });
}

RegResult RegKey::deleteValue(std::string_view name) const {
    return rewriteValues([&](std::vector<RegValueData>& values) {
        const auto it = FindValue(values, name);
        if (it == values.end())
            return reg::kFileNotFound;
        values.erase(it);
        return reg::kSuccess;
    });
}

// ---- Registry ----

Registry::Registry() {
    const char* chosen = std::getenv("DARIRUDIZI_REGISTRY");
    folder_ = (chosen && *chosen) ? std::string(chosen) : DefaultFolder();
}

Registry::Registry(std::string folder) : folder_(std::move(folder)) {}

std::string Registry::DefaultFolder() {
    return ConfigHomeFolder() + "/darirudizi/registry";
}

RegResult Registry::resolve(RegRoot root, std::string_view path, bool create, RegAccess access,
                            RegKey& key) const {
    key.close();
    std::vector<std::string_view> names;
    if (!SplitKeyPath(path, names))
        return reg::kInvalidParameter;
    std::string directory = folder_ + "/" + std::string(RegRootName(root));
    if (create) {
        if (const RegResult r = EnsureFolder(directory); r != reg::kSuccess)
            return r;
    } else if (names.empty()) {
        // A root key always exists, even before anything was written under it.
        struct stat st {};
        if (::stat(directory.c_str(), &st) != 0 && errno != ENOENT)
            return ResultFromErrno(errno, reg::kCantRead);
    }

    std::string storedPath;
    for (const std::string_view name : names) {
        const std::string wanted = RegKeyDirectoryName(name);
        if (wanted.size() > NAME_MAX)
            return create ? reg::kNameTooLong : reg::kFileNotFound;
        int err = 0;
        std::string entry = FindSubkeyEntry(directory, wanted, err);
        if (entry.empty() && err == 0 && create) {
            DirectoryLock lock(directory);
            if (lock.error() != 0)
                return ResultFromErrno(lock.error(), reg::kCantWrite);
            entry = FindSubkeyEntry(directory, wanted, err); // another writer may have made it
            if (entry.empty() && err == 0) {
                if (const RegResult r = EnsureFolder(directory + "/" + wanted); r != reg::kSuccess)
                    return r;
                entry = wanted;
            }
        }
        if (err != 0)
            return ResultFromErrno(err, reg::kCantRead);
        if (entry.empty())
            return reg::kFileNotFound;
        directory += "/" + entry;
        if (!storedPath.empty())
            storedPath += '\\';
        storedPath += RegKeyNameFromDirectory(entry);
    }

    // The key must be readable to be opened at all.
    try {
        OpenFolderToList(directory);
    } catch (const FileError& error) {
        if (!(error.osError() == ENOENT && names.empty()))
            return ResultFromErrno(error.osError(), reg::kCantRead);
    }

    key.root_ = root;
    key.path_ = std::move(storedPath);
    key.directory_ = std::move(directory);
    key.access_ = access;
    return reg::kSuccess;
}

RegResult Registry::openKey(RegRoot root, std::string_view path, RegAccess access,
                            RegKey& key) const {
    return resolve(root, path, false, access, key);
}

RegResult Registry::openKey(const RegKey& parent, std::string_view path, RegAccess access,
                            RegKey& key) const {
    if (!parent.isOpen()) {
        key.close();
        return reg::kInvalidParameter;
    }
    std::vector<std::string_view> names;
    if (parent.folder_ && SplitKeyPath(path, names) && !names.empty()) {
        // Down from the folder the parent read, one name at a time.
        std::shared_ptr<const RegKey::HeldFolder> from = parent.folder_;
        std::string directory = parent.directory_;
        std::string storedPath = parent.path_;
        const RegRoot root = parent.root_;
        key.close();
        UniqueFd reached;
        for (const std::string_view name : names) {
            const std::string wanted = RegKeyDirectoryName(name);
            if (wanted.size() > NAME_MAX)
                return reg::kFileNotFound;
            std::string entry;
            int err = 0;
            UniqueFd next =
                OpenSubkeyFolder(reached ? reached.get() : from->fd.get(), wanted, entry, err);
            if (!next)
                return ResultFromErrno(err, reg::kCantRead);
            reached = std::move(next);
            directory += "/" + entry;
            if (!storedPath.empty())
                storedPath += '\\';
            storedPath += RegKeyNameFromDirectory(entry);
        }
        key.root_ = root;
        key.path_ = std::move(storedPath);
        key.directory_ = std::move(directory);
        key.access_ = access;
        key.folder_ = std::make_shared<const RegKey::HeldFolder>(std::move(reached), true);
        key.bound_ = true;
        return reg::kSuccess;
    }
    std::string full = parent.path();
    if (!full.empty() && !path.empty())
        full += '\\';
    full += path;
    return resolve(parent.root(), full, false, access, key);
}

RegResult Registry::openKeyForBackup(RegRoot root, std::string_view path, RegKey& key) const {
    return resolve(root, path, false, RegAccess::Read, key);
}

RegResult Registry::createKey(RegRoot root, std::string_view path, RegKey& key) const {
    return resolve(root, path, true, RegAccess::ReadWrite, key);
}

RegResult Registry::removeKey(RegRoot root, std::string_view path, bool recursive) const {
    std::vector<std::string_view> names;
    if (!SplitKeyPath(path, names))
        return reg::kInvalidParameter;
    if (names.empty())
        return reg::kAccessDenied;
    RegKey key;
    if (const RegResult r = openKey(root, path, RegAccess::ReadWrite, key); r != reg::kSuccess)
        return r;
    const std::string parent = key.directory_.substr(0, key.directory_.rfind('/'));
    DirectoryLock lock(parent);
    if (lock.error() != 0)
        return ResultFromErrno(lock.error(), reg::kCantWrite);
    if (!recursive) {
        RegKeyInfo info;
        if (const RegResult r = key.queryInfo(info); r != reg::kSuccess)
            return r;
        if (info.subkeyCount > 0)
            return reg::kAccessDenied;
    }
    // Renamed aside first, so the key vanishes at once for every reader even if removing its
    // files takes a while.
    const std::string doomed = TemporaryNameBeside(key.directory_);
    try {
        RenameFile(key.directory_, doomed);
    } catch (const FileError& error) {
        return ResultFromErrno(error.osError(), reg::kCantWrite);
    }
    RemoveTree(doomed);
    return reg::kSuccess; // a leftover hidden folder is never read as a key
}

RegResult Registry::deleteKey(RegRoot root, std::string_view path) const {
    return removeKey(root, path, false);
}

RegResult Registry::deleteTree(RegRoot root, std::string_view path) const {
    return removeKey(root, path, true);
}

RegResult Registry::queryDefaultText(RegRoot root, std::string_view path, std::string& text,
                                     size_t capacity) const {
    text.clear();
    RegKey key;
    if (const RegResult r = openKey(root, path, RegAccess::Read, key); r != reg::kSuccess)
        return r;
    RegValueData value;
    const RegResult r = key.queryValue({}, value);
    if (r == reg::kFileNotFound)
        return reg::kSuccess;
    if (r != reg::kSuccess)
        return r;
    // The text is handed over with a terminating NUL, which needs room unless stored with it.
    const bool hasTerminator = !value.data.empty() && value.data.back() == '\0';
    const size_t needed = value.data.size() + (hasTerminator ? 0 : 1);
    if (needed > capacity)
        return reg::kMoreData;
    text = value.data.substr(0, value.data.find('\0'));
    return reg::kSuccess;
}

RegResult Registry::setDefaultText(RegRoot root, std::string_view path,
                                   std::string_view text) const {
    RegKey key;
    if (const RegResult r = createKey(root, path, key); r != reg::kSuccess)
        return r;
    std::string data(text);
    data += '\0';
    return key.setValue({}, reg::kSz, data);
}

} // namespace platform
