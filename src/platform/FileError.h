#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// Causes of a file failure, numbered as the stored reports and messages expect.
enum FileCause : int {
    kCauseNone = 0,
    kCauseGeneric = 1,
    kCauseFileNotFound = 2,
    kCauseBadPath = 3,
    kCauseTooManyOpenFiles = 4,
    kCauseAccessDenied = 5,
    kCauseInvalidFile = 6,
    kCauseRemoveCurrentDir = 7,
    kCauseDirectoryFull = 8,
    kCauseBadSeek = 9,
    kCauseNoMedia = 10,
    kCauseSharingViolation = 11,
    kCauseLockViolation = 12,
    kCauseDiskFull = 13,
    kCauseEndOfFile = 14,
};

// The text shown after "Reason: " for a cause 0..14; out-of-range causes read as "Generic.".
const char* FileCauseName(int cause);

// What FileError::causeName() says of a write that hit the file system's file-size limit.
inline constexpr const char* kFileSizeLimitText =
    "The file has reached the largest size its file system allows (4GB on a FAT file system).";

// Maps an errno value to a cause.
int FileCauseFromErrno(int err);

// A failed file operation: its cause, the operating-system error and the path.
class FileError : public std::runtime_error {
public:
    FileError(int cause, int osError, std::string path);

    // Builds the error from errno (or an explicit errno value).
    static FileError FromErrno(int err, const std::string& path);

    int cause() const { return cause_; }
    int osError() const { return osError_; }
    const std::string& path() const { return path_; }
    // The text shown after "Reason: ": the cause's, but for a write past the largest file the
    // file system holds (EFBIG), which names that limit: "Generic." would leave the user guessing.
    const char* causeName() const;

private:
    int cause_;
    int osError_;
    std::string path_;
};

[[noreturn]] void ThrowFileError(int err, const std::string& path);
[[noreturn]] void ThrowFileCause(int cause, const std::string& path);

} // namespace platform
