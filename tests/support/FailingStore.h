#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

namespace testsupport {

// A full disk under one folder (or for one file): once the given number of bytes has gone into
// files below it, every further write to them fails with the error (ENOSPC by default), after a
// short write where a write crosses the limit. It stands in front of every write the code under
// test makes to a file, copies inside the kernel included, so the stored database, the backup
// store and the Database Index fail as they would on a full file system, without root and without
// a mount; the free space statvfs tells below it is what is left of the limit. The executable must
// be linked with `-Wl,--wrap=write,--wrap=writev,--wrap=pwritev,--wrap=pwritev64,
// --wrap=copy_file_range,--wrap=statvfs,--wrap=statvfs64` (darirudizi_add_test's FAILING_STORE
// option); one store is armed at a time.
class FailingStore {
public:
    FailingStore(std::string folder, uint64_t bytesBeforeFailure, int error = ENOSPC);
    // The same for the file at path alone, while the rest of its folder takes what it is given. A
    // positional write to it fails past its size when armed plus the bytes given, whichever thread
    // writes first: the full file lies where the offsets put it.
    static FailingStore ForFile(std::string path, uint64_t bytesBeforeFailure, int error = ENOSPC);
    ~FailingStore();
    FailingStore(const FailingStore&) = delete;
    FailingStore& operator=(const FailingStore&) = delete;

    // Bytes written below the folder since the store was armed.
    uint64_t written() const;
    // Whether a write has been refused.
    bool refused() const;

private:
    FailingStore(std::string prefix, bool wholePath, uint64_t bytesBeforeFailure, int error);
};

} // namespace testsupport
