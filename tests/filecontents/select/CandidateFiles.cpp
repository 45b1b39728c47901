/*
 * Builds Candidate values for tests, either from the facts of a path on disk or from made-up facts
 * for a file that need not exist.
 */
#include "CandidateFiles.h"

namespace testsupport {

// Stat reads the member path, since path_ is already moved from; path must stay declared before
// facts.
FileCandidate::FileCandidate(std::string path_)
    : path(std::move(path_)), facts(platform::Stat(path)) {}

filecontents::Candidate FileCandidate::candidate() const {
    return {path,
            platform::BaseName(path),
            facts.kind,
            facts.size,
            facts.attributes,
            facts.lastWrite,
            facts.creation,
            facts.mode,
            -1};
}

filecontents::Candidate MissingCandidate(const std::string& path, uint64_t size) {
    filecontents::Candidate candidate;
    candidate.path = path;
    candidate.name = platform::BaseName(path);
    candidate.kind = platform::FileKind::Regular;
    candidate.size = size;
    // Octal mode of a regular file with permissions rw-r--r--.
    candidate.mode = 0100644;
    return candidate;
}

} // namespace testsupport
