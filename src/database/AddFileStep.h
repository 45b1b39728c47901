#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileDigest.h"

#include <optional>
#include <string>

// The one per-file step of every add: the location add's walk and the single-file, dropped and
// pasted adds.
namespace database {

struct AddedFile {
    std::string line; // the entry line, without its line end
    // The store before the copy, to cut it back to when the database does not take the line.
    std::optional<crypto::BackupAppender::Mark> mark;
};

// Opens the file name in folder (a descriptor reached without a symlink; the file must be a
// regular file and is never followed), digests it from that descriptor and, when backup is given,
// appends its copy from the same descriptor, so the entry and the copy are of one version. path is
// what the entry lists and errors name. A file written to while it was read (its size or last
// write time differ afterwards from what was digested) is not added: SharingViolation. Returns
// nothing when progress cancelled the digest. Throws platform::FileError with the file's path when
// the file can't be added (no copy stays), with another path when the backup store failed.
std::optional<AddedFile> AddFileStep(int folder, const std::string& name, const std::string& path,
                                     crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup);

// The same for a file known only by its path, whose folders are reached from "/" without a
// symlink.
std::optional<AddedFile> AddFileStep(const std::string& path, crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup);

} // namespace database
