#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Runs body in a forked child and returns its exit code (-1 when it did not exit normally). What
// the child writes to files stays; nothing else of it comes back.
int RunInChild(const std::function<int()>& body);

// For a child: no file may grow past limit bytes, and a write beyond fails with EFBIG instead of
// killing the process, as a write onto a full disk fails.
void LimitFileSize(uint64_t limit);

// Runs body in a child that, run as root, has first dropped to nobody, so that what root may read
// anyway can be refused; returns the lines body gave, or nothing when the child could not drop or
// body gave nothing.
std::optional<std::vector<std::string>>
LinesAsNobody(const std::function<std::optional<std::vector<std::string>>()>& body);

} // namespace testsupport
