/*
 * Translates errno values into numbered causes and carries them, with the path, in a FileError.
 * ThrowFileError() starts from an errno and derives the cause; ThrowFileCause() starts from a
 * cause and stores 0 as the system error.
 */
#include "platform/FileError.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
// Indexed by FileCause, so the order must match the enum, and kCauseEndOfFile must remain the last
// index.
constexpr const char* kCauseNames[] = {
    "None.",
    "Generic.",
    "FileNotFound.",
    "BadPath.",
    "TooManyOpenFiles.",
    "AccessDenied.",
    "InvalidFile.",
    "RemoveCurrentDir.",
    "DirectoryFull.",
    "BadSeek.",
    "No media in the disk drive.",
    "SharingViolation. ",
    "LockViolation.",
    "DiskFull.",
    "EndOfFile.",
};

// ENOENT on "/a" reads "/a: FileNotFound. (No such file or directory)"; with osError 0 the
// bracketed part is left out.
std::string Describe(int cause, int osError, const std::string& path) {
    std::string text = path + ": " + FileCauseName(cause);
    if (osError != 0) {
        text += " (";
        text += std::strerror(osError);
        text += ")";
    }
    return text;
}
} // namespace

const char* FileCauseName(int cause) {
    if (cause < 0 || cause > kCauseEndOfFile)
        return kCauseNames[kCauseGeneric];
    return kCauseNames[cause];
}

int FileCauseFromErrno(int err) {
    switch (err) {
    case 0:
        return kCauseNone;
    case ENOENT:
        return kCauseFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kCauseBadPath;
    case EMFILE:
    case ENFILE:
        return kCauseTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return kCauseAccessDenied;
    case EISDIR:
        return kCauseInvalidFile;
    case ESPIPE:
        return kCauseBadSeek;
    case ENOMEDIUM:
        return kCauseNoMedia;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return kCauseSharingViolation;
    case ENOSPC:
    case EDQUOT:
        return kCauseDiskFull;
    default:
        return kCauseGeneric;
    }
}

// The base class is initialised first, so Describe() reads path before it is moved into path_.
FileError::FileError(int cause, int osError, std::string path)
    : std::runtime_error(Describe(cause, osError, path)), cause_(cause), osError_(osError),
      path_(std::move(path)) {}

const char* FileError::causeName() const {
    // EFBIG has no case in FileCauseFromErrno() and maps to the generic cause, so it is recognised
    // here by osError_; what() keeps the generic wording.
    return osError_ == EFBIG ? kFileSizeLimitText : FileCauseName(cause_);
}

FileError FileError::FromErrno(int err, const std::string& path) {
    return FileError(FileCauseFromErrno(err), err, path);
}

void ThrowFileError(int err, const std::string& path) {
    throw FileError::FromErrno(err, path);
}

void ThrowFileCause(int cause, const std::string& path) {
    throw FileError(cause, 0, path);
}

} // namespace platform
