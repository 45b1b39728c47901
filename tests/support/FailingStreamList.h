#pragma once

#include <cerrno>
#include <string>

namespace testsupport {

// A file whose named streams cannot be listed, as root meets it on a disk whose attribute block
// is unreadable: while armed, listing the extended attributes of the file at path fails with the
// error, whether they are asked for by the kernel's call for a name in a folder or through /proc.
// Every other call goes straight through. The executable must be linked with
// `-Wl,--wrap=syscall,--wrap=llistxattr` (darirudizi_add_test's FAILING_STREAMS option); one file
// is armed at a time.
class FailingStreamList {
public:
    explicit FailingStreamList(std::string path, int error = EIO);
    ~FailingStreamList();
    FailingStreamList(const FailingStreamList&) = delete;
    FailingStreamList& operator=(const FailingStreamList&) = delete;
};

} // namespace testsupport
