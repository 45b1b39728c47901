#pragma once

#include "crypto/BackupStore.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileDigest.h"
#include "platform/BlockPool.h"

#include <optional>
#include <string>

// The one per-file step of every add: the location add's walk and the single-file, dropped and
// pasted adds.
namespace filecontents {

struct AddedFile {
    std::string line; // the entry line, without its line end
    // The store before the copy, to cut it back to when the database does not take the line.
    std::optional<crypto::BackupAppender::Mark> mark;
};

// A file opened and digested for an add, its descriptor still open so that its backup copy is
// made from the version that was digested.
struct DigestedFile {
    platform::OpenedFile file;
    crypto::FileDigest digest;
    // Its backup copy, made from the bytes the digest read, when one was asked for: whole, or as
    // far as the pool had room, the rest made from the descriptor when the file is listed; with
    // no room at all, the copy is made from the descriptor then.
    std::optional<crypto::MadeCopy> copy;
    // Its entry line once PrepareListing() has made it; empty until then.
    std::string line{};
    // PrepareListing() found the file still the version digested and closed the descriptor.
    bool versionConfirmed = false;
};

// A backup copy to make in the same read as the digest, in room taken from pool.
struct CopyAhead {
    crypto::BackupCopyFormat format;
    platform::BlockPool& pool;
    // For files too large for the pool: each copy is made whole into a file without a name in
    // the folder of this path (crypto::MadeCopy::storedFile), or not at all; empty: in the pool.
    std::string besidePath{};
};

// The room in which the copy of a file of size bytes is made ahead: the whole copy, or as much of
// it as one copy may take (half the pool), so that the files behind a large one still find room.
uint64_t CopyAheadRoom(const CopyAhead& ahead, uint64_t size);

// The half of the add step that may run on any thread, touching nothing stored: digests a file
// opened from its folder (platform::OpenRegularForReadIn: reached without a symlink, a regular
// file, never followed), so the caller may look at what was opened before anything is read, and
// makes its backup copy in the same read when copyAhead is given: into the room given first, then
// into room from its pool as far as it is free, up to CopyAheadRoom, or into a file beside the
// store. path is what the entry lists and errors name. The digest is marked cancelled when
// progress stopped it. Throws platform::FileError with the file's path when the file can't be
// read.
DigestedFile DigestFileToAdd(platform::OpenedFile file, const std::string& path,
                             crypto::DigestAlgorithm algorithm,
                             const crypto::DigestProgress& progress,
                             const CopyAhead* copyAhead = nullptr,
                             platform::PooledBuffer room = {});

// What of listing needs no order, for the thread that digested the file, so that the one that
// lists it has less to do: the entry line and, unless its backup copy is still to be read from
// the descriptor (copyFromDescriptor), the test that the file is still the version digested, after
// which the descriptor is closed. Throws platform::FileError (SharingViolation) with the file's
// path when the file was written to since it was opened.
void PrepareListing(DigestedFile& digested, const std::string& name, const std::string& path,
                    bool copyFromDescriptor);

// The half that lists it, run by the one thread that writes the stored files, in walk order: the
// entry line and, when backup is given, the copy appended from the digested descriptor (or the
// copy made ahead). A file written to since it was opened (its size or last write time differ from
// what was digested, before or after the copy, unless PrepareListing() confirmed it after the
// read) is not added: SharingViolation, and no copy stays. Throws platform::FileError with the
// file's path when the file can't be added, with another path when the backup store failed:
// crypto::UnwrittenCopy when the copy that failed was one held for a file listed before.
AddedFile ListDigestedFile(DigestedFile& digested, const std::string& name, const std::string& path,
                           crypto::BackupAppender* backup);

// Both halves in turn, for an add of one file at a time. Returns nothing when progress cancelled
// the digest.
std::optional<AddedFile> AddFileStep(int folder, const std::string& name, const std::string& path,
                                     crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup);

// The same for a file known only by its path, whose folders are reached from "/" without a
// symlink.
std::optional<AddedFile> AddFileStep(const std::string& path, crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup);

} // namespace filecontents
