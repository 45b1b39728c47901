#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// Runs body in a forked child and returns its exit code (-1 when it did not exit normally). What
// the child writes to files stays; nothing else of it comes back.
int RunInChild(const std::function<int()>& body);

// For a child: no file may grow past limit bytes, and a write beyond fails with EFBIG instead of
// killing the process, as a write onto a full disk fails.
void LimitFileSize(uint64_t limit);

} // namespace testsupport
