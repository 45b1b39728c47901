#pragma once

#include "filecontents/select/Criterion.h"
#include "platform/FileFacts.h"

#include <string>

namespace testsupport {

// A file as a walk would offer it, from its facts as they are now (the path is not followed).
struct FileCandidate {
    explicit FileCandidate(std::string path);
    std::string path;
    platform::FileFacts facts;
    filecontents::Candidate candidate() const;
};

// A file the walk met that is gone or never was: a regular file of the given size. The candidate
// refers to path, which must outlive it.
filecontents::Candidate MissingCandidate(const std::string& path, uint64_t size);

} // namespace testsupport
