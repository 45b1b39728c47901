#pragma once

#include "platform/UniqueFd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// The settings store and the tree the Registry database records: five root keys, each a tree of
// keys holding named values (type and raw bytes). It lives in files under one folder: a key is a
// directory, its values one file inside it, every change written to a new file and renamed over
// the old one. The files are the only truth; nothing is cached across calls except what a handle
// remembers of one enumeration, and that is checked against the file before it is used.
namespace platform {

// Result codes, numbered as the callers and the stored reports expect.
using RegResult = int32_t;
namespace reg {
inline constexpr RegResult kSuccess = 0;
inline constexpr RegResult kFileNotFound = 2;
inline constexpr RegResult kAccessDenied = 5;
inline constexpr RegResult kInvalidParameter = 87;
inline constexpr RegResult kDiskFull = 112;
inline constexpr RegResult kInsufficientBuffer = 122;
inline constexpr RegResult kNameTooLong = 206;
inline constexpr RegResult kMoreData = 234;
inline constexpr RegResult kNoMoreItems = 259;
inline constexpr RegResult kBadDatabase = 1009; // a values file that cannot be understood
inline constexpr RegResult kCantRead = 1012;
inline constexpr RegResult kCantWrite = 1013;

// Value types 0-11; any other number is stored and returned as it is.
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kSz = 1;
inline constexpr uint32_t kExpandSz = 2;
inline constexpr uint32_t kBinary = 3;
inline constexpr uint32_t kDword = 4;
inline constexpr uint32_t kDwordBigEndian = 5;
inline constexpr uint32_t kLink = 6;
inline constexpr uint32_t kMultiSz = 7;
inline constexpr uint32_t kResourceList = 8;
inline constexpr uint32_t kFullResourceDescriptor = 9;
inline constexpr uint32_t kResourceRequirementsList = 10;
inline constexpr uint32_t kQword = 11;

// A capacity that never runs out.
inline constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();
} // namespace reg

// The five root keys, in the order the Registry database walks them.
enum class RegRoot {
    ClassesRoot = 0,
    CurrentUser = 1,
    LocalMachine = 2,
    Users = 3,
    CurrentConfig = 4
};
inline constexpr int kRegRootCount = 5;

// "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG".
std::string_view RegRootName(RegRoot root);
// Whether name is one of the five root keys' names.
bool IsRegRootName(std::string_view name);
RegRoot RegRootAt(int index); // 0..4

enum class RegAccess { Read, ReadWrite };

// One value as read: its name as stored, its type, its bytes, and the length of its data (which
// is the size needed when the data did not fit and `data` is left empty).
struct RegValueData {
    std::string name;
    uint32_t type = reg::kNone;
    std::string data;
    uint32_t dataLength = 0;
};

// One value as a walk reads it: views into the reading, valid during the call that hands it over.
struct RegValueView {
    std::string_view name;
    uint32_t type = reg::kNone;
    std::string_view data;
    size_t count = 0; // how many values the key holds, to make room for them at once
};

// What one reading of a key for a walk gave, for each part.
struct RegWalkReading {
    RegResult values = reg::kSuccess;
    RegResult subkeys = reg::kSuccess;
};

// What a key holds. Lengths are in bytes, names without a terminating NUL.
struct RegKeyInfo {
    uint32_t subkeyCount = 0;
    uint32_t maxSubkeyNameLength = 0;
    uint32_t valueCount = 0;
    uint32_t maxValueNameLength = 0;
    uint32_t maxValueDataLength = 0;
};

// An open key. Handles are cheap: once a handle has read its key, it holds the key's folder as
// reached then (a descriptor shared by its copies) to test that folder and its values file
// against what it read without walking the whole path again. A key opened from its parent's handle
// is bound to the folder reached then: it reads that folder, whatever is renamed above it, for as
// long as it lives (a walk's way: no path is walked again and no symlink followed). A handle is
// used by one thread at a time, while any number of handles in any threads and processes may work
// on the same store.
class RegKey {
public:
    RegKey() = default;

    bool isOpen() const { return !directory_.empty(); }
    RegRoot root() const { return root_; }
    // The path below the root, names as stored, joined with "\"; empty for the root key itself.
    const std::string& path() const { return path_; }
    void close();

    RegResult queryInfo(RegKeyInfo& info) const;

    // Subkeys come sorted by name, ignoring ASCII case. 234 when the name and its terminating NUL
    // do not fit nameCapacity (name left empty); 259 past the last subkey.
    RegResult enumSubkey(uint32_t index, std::string& name,
                         size_t nameCapacity = reg::kUnlimited) const;
    // Every subkey name at once, sorted as enumSubkey gives them, from one listing of the folder;
    // right after queryInfo, the listing queryInfo made.
    RegResult readSubkeys(std::vector<std::string>& names) const;

    // Values come in the order they were first stored. 259 past the last value; 122 when the name
    // and its terminating NUL do not fit nameCapacity; 234 when the data does not fit
    // dataCapacity (the name and type are given, dataLength is the size needed, data is empty).
    RegResult enumValue(uint32_t index, RegValueData& value, size_t nameCapacity = reg::kUnlimited,
                        size_t dataCapacity = reg::kUnlimited) const;

    // Every value at once, in stored order, from one reading of the values file: a walk's way,
    // which spares the test of the file before each value that enumValue makes. Right after
    // queryInfo it hands over what queryInfo read.
    RegResult readValues(std::vector<RegValueData>& values) const;

    // A walk's one reading of the key: every value, in stored order, handed to onValue as views
    // into the thread's read buffer (copy what is kept), and the subkey names, as readSubkeys
    // gives them. The values' result is what queryInfo and readValues give for them, the subkeys'
    // what readSubkeys gives; values are handed over only when the whole values file parses.
    // Both come from one folder: the one the key holds (bound, or listed already), else the one
    // reached now. Nothing is kept for a later enumeration, so no stamp is taken to test it by.
    template <class OnValue>
    RegWalkReading readForWalk(OnValue&& onValue, std::vector<std::string>& subkeys) const {
        return readForWalk(
            [](void* visit, const RegValueView& value) {
                (*static_cast<std::remove_reference_t<OnValue>*>(visit))(value);
            },
            &onValue, subkeys);
    }

    // The size of the key's values file in the folder held since the key was last listed or read;
    // 0 when it has none, or the key was not read yet. Only a hint, for ordering work: the file
    // may change before it is read.
    uint64_t storedValuesSize() const;

    // The value of that name (empty: the key's default value), found ignoring ASCII case. 2 when
    // the key has no such value; 234 as for enumValue.
    RegResult queryValue(std::string_view name, RegValueData& value,
                         size_t dataCapacity = reg::kUnlimited) const;

    // Creates or replaces a value; a replaced value keeps its place and its stored name.
    RegResult setValue(std::string_view name, uint32_t type, std::string_view data) const;
    RegResult deleteValue(std::string_view name) const;

private:
    friend class Registry;

    struct Snapshot {
        bool valid = false;
        uint64_t inode = 0, size = 0, mtime = 0, ctime = 0, device = 0;
    };
    // A key's folder held open.
    struct HeldFolder {
        explicit HeldFolder(UniqueFd folder, bool readable = false)
            : fd(std::move(folder)), unlisted(readable) {}
        UniqueFd fd;
        // Whether fd is open for reading and still at the start of its entries: the first listing
        // reads them from it, any later one from a descriptor of its own.
        mutable std::atomic<bool> unlisted;
        // A descriptor to list the folder from: fd the first time, after that one of its own,
        // opened into own; -1 with errno set when that can't be opened.
        int listing(UniqueFd& own) const;
    };

    RegWalkReading readForWalk(void (*visit)(void*, const RegValueView&), void* onValue,
                               std::vector<std::string>& subkeys) const;
    RegResult loadValues(bool reuseSnapshot) const;
    // True while the folder read last is still the key's, unchanged, and its values file the one
    // read, unchanged.
    bool valuesStillCurrent() const;
    // Reads the values afresh under the key's lock, lets change edit them, and writes them back.
    RegResult
    rewriteValues(const std::function<RegResult(std::vector<RegValueData>&)>& change) const;
    // folderJustStamped: folderStamp_ was taken a moment ago from the folder to list.
    RegResult loadSubkeys(bool reuseSnapshot, bool folderJustStamped = false) const;

    RegRoot root_ = RegRoot::CurrentUser;
    std::string path_;
    std::string directory_;
    RegAccess access_ = RegAccess::Read;

    // What the last enumeration saw, used again only while the file is unchanged: the folder it
    // was read from (its stamp taken before the values file was opened, so a rename in or of the
    // folder after that shows), and the values file. A bound key's folder is the one it was opened
    // on, for good.
    mutable std::shared_ptr<const HeldFolder> folder_;
    bool bound_ = false;
    mutable Snapshot folderStamp_;
    mutable Snapshot valuesStamp_;
    mutable std::vector<RegValueData> values_;
    mutable Snapshot subkeysStamp_;
    mutable std::vector<std::string> subkeys_;
    mutable bool valuesJustRead_ = false;
    mutable bool subkeysJustRead_ = false;
};

// The store itself: where it lives, and the operations that find, make and remove keys.
class Registry {
public:
    // The store named by DARIRUDIZI_REGISTRY, else $XDG_CONFIG_HOME/darirudizi/registry
    // (XDG_CONFIG_HOME defaulting to $HOME/.config).
    Registry();
    explicit Registry(std::string folder);

    static std::string DefaultFolder();
    const std::string& folder() const { return folder_; }

    // Key paths are names joined by "\"; a name holds any byte but "\" and NUL. Names are found
    // ignoring ASCII case and kept as first written. An empty path is the root key itself.

    // Opens an existing key: 2 when it does not exist, 5 when it cannot be read.
    RegResult openKey(RegRoot root, std::string_view path, RegAccess access, RegKey& key) const;
    // From an open key: a parent that has read its folder hands it on, and the key is reached from
    // there name by name and bound to the folder reached (see RegKey).
    RegResult openKey(const RegKey& parent, std::string_view path, RegAccess access,
                      RegKey& key) const;
    // Opens an existing key for reading the way a backup program does; never creates anything.
    RegResult openKeyForBackup(RegRoot root, std::string_view path, RegKey& key) const;
    // Opens a key for reading and writing, creating it and every missing key above it.
    RegResult createKey(RegRoot root, std::string_view path, RegKey& key) const;

    // Removes a key that has no subkeys (5 when it has some, or for a root key).
    RegResult deleteKey(RegRoot root, std::string_view path) const;
    // Removes a key with everything below it.
    RegResult deleteTree(RegRoot root, std::string_view path) const;

    // The default value of a key as text, the way the settings are read: the bytes up to the
    // first NUL. 2 when the key is missing; 234 when the text and a terminating NUL need more than
    // capacity bytes (text left empty). A key without a default value gives an empty text.
    RegResult queryDefaultText(RegRoot root, std::string_view path, std::string& text,
                               size_t capacity = reg::kUnlimited) const;
    // Sets the default value of a key, creating the key, as text with its terminating NUL.
    RegResult setDefaultText(RegRoot root, std::string_view path, std::string_view text) const;

private:
    RegResult resolve(RegRoot root, std::string_view path, bool create, RegAccess access,
                      RegKey& key) const;
    RegResult removeKey(RegRoot root, std::string_view path, bool recursive) const;

    std::string folder_;
};

// The directory name of a key name: "%XX" for control bytes, DEL, "%" and "/", and for a leading
// ".", so no name can climb out of its parent or pass for the values file. Exposed for tests.
std::string RegKeyDirectoryName(std::string_view keyName);
std::string RegKeyNameFromDirectory(std::string_view directoryName);

} // namespace platform
