#pragma once

#include <cerrno>
#include <functional>
#include <string>

namespace testsupport {

// An unreadable file without root: while armed, every read() of a descriptor open on the file
// fails with the error, whichever thread reads it. Opening and stat still succeed, as on a disk
// with a bad block. Armed with an action instead, the reads succeed and the action runs once, on
// the reading thread, as soon as the first read of the file has returned: a file that something
// else writes to while it is read. The executable must be linked with `-Wl,--wrap=read`
// (darirudizi_add_test's FAILING_READ option); one file is armed at a time.
class FailingRead {
public:
    explicit FailingRead(std::string path, int error = EIO);
    FailingRead(std::string path, std::function<void()> afterFirstRead);
    ~FailingRead();
    FailingRead(const FailingRead&) = delete;
    FailingRead& operator=(const FailingRead&) = delete;

    // Reads refused since the file was armed.
    int refusals() const;
};

} // namespace testsupport
