#pragma once

#include "platform/FileTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct statx;

namespace platform {

class KeptFolder;

// The attribute word of a file, in the bit values the stored formats use.
namespace attr {
inline constexpr uint32_t kReadOnly = 0x1;
inline constexpr uint32_t kHidden = 0x2;
inline constexpr uint32_t kSystem = 0x4;
inline constexpr uint32_t kDirectory = 0x10;
inline constexpr uint32_t kArchive = 0x20;
inline constexpr uint32_t kNormal = 0x80;
inline constexpr uint32_t kTemporary = 0x100;
inline constexpr uint32_t kReparsePoint = 0x400;
inline constexpr uint32_t kCompressed = 0x800;
inline constexpr uint32_t kNotIndexed = 0x2000;
inline constexpr uint32_t kEncrypted = 0x4000;
} // namespace attr

enum class FileKind { Regular, Directory, Symlink, Fifo, Socket, CharDevice, BlockDevice, Other };

// What the directory entry (or an open descriptor) says about a file.
struct FileFacts {
    FileKind kind = FileKind::Other;
    uint64_t size = 0;
    uint32_t attributes = attr::kNormal;
    FileTime lastWrite;
    FileTime creation; // 0 when the file system does not report a birth time
    uint32_t mode = 0; // st_mode
    uint32_t uid = 0;
    uint32_t gid = 0;
    uint64_t device = 0; // DeviceNumber
    uint64_t inode = 0;
    // The time of the last change to the inode, as the kernel gives it: any write, rename or
    // change of attributes sets it.
    int64_t changeSeconds = 0;
    uint32_t changeNanoseconds = 0;

    bool isRegular() const { return kind == FileKind::Regular; }
    bool isDirectory() const { return kind == FileKind::Directory; }
    bool isSymlink() const { return kind == FileKind::Symlink; }
};

// The kind of a file from its st_mode.
FileKind KindOfMode(uint32_t mode);

// The device number FileFacts::device holds, from its major and minor numbers.
inline uint64_t DeviceNumber(uint32_t major, uint32_t minor) {
    return (static_cast<uint64_t>(major) << 32) | minor;
}

// The final component of a path ("" for a path ending in "/").
std::string_view BaseName(std::string_view path);
// Everything before the last "/" ("/" for a file in the root, "" for a bare name).
std::string_view DirName(std::string_view path);
// A name in a folder: folder + "/" + name, the "/" added only when the folder does not end in one,
// so a folder setting works with or without its final "/". An empty name gives the folder ending
// in "/".
std::string InFolder(std::string_view folder, std::string_view name);

// Facts of the path itself, reached without following a symlink in any component (see
// PathResolver.h). Empty on failure, with errno in *err (ELOOP for a symlinked folder). With kept,
// the folder is reached through it, for a run over many paths in walk order.
std::optional<FileFacts> TryStat(const std::string& path, int* err = nullptr,
                                 KeptFolder* kept = nullptr);
// Whether both paths name one existing file: the same device and inode, as TryStat reaches them.
bool SameFile(const std::string& a, const std::string& b);
// As TryStat, throwing FileError (kCauseInvalidFile for a symlinked folder).
FileFacts Stat(const std::string& path);
// Facts of a name in a folder already reached, never following it.
std::optional<FileFacts> TryStatAt(int folder, const std::string& name, int* err = nullptr);
// Facts from a statx record of name in the open folder; name gives the hidden bit, and on a FAT
// mount the file is opened from the folder for its system and archive bits.
FileFacts FactsFromStatx(const struct statx& sx, int folder, std::string_view name);
// Facts of an open descriptor; name gives the hidden bit.
FileFacts StatFd(int fd, std::string_view name, const std::string& pathForErrors);

} // namespace platform
