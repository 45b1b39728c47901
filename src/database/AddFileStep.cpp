/*
 * Adds one file in stages: DigestFileToAdd reads it through one descriptor, PrepareListing can
 * form its entry line and close it early, and ListDigestedFile appends the copy to the backup and
 * hands out the line. AddFileStep runs the first and last stage back to back, without a copy made
 * ahead. The DigestedFile carries the descriptor, digest, copy and line from stage to stage. The
 * file's facts are compared with the digested ones before the line is handed out, so that a
 * changed file fails instead of being listed.
 */
#include "database/AddFileStep.h"

#include "database/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

#include <utility>

namespace database {

namespace {

// Makes the copy of a file into room for exactly the length its copy takes at the size the file
// was opened with. A file that grows while it is read overflows it and is left without a copy:
// it is not the version its facts give, and listing it fails.
class CopyMaker {
public:
    // The encoder's sink holds this object's address, so a CopyMaker has to stay where it was
    // built.
    CopyMaker(const CopyAhead& ahead, crypto::MadeCopy& copy)
        : copy_(copy), encoder_(ahead.format, [this](const uint8_t* data, size_t size) {
              // After one failed append nothing more is stored, even if a later, smaller piece
              // would fit, so the copy never has a gap in its middle.
              overflowed_ = overflowed_ || !copy_.stored.append(data, size);
          }) {}

    void push(const uint8_t* data, size_t size) {
        if (!overflowed_)
            encoder_.push(data, size);
    }

    // Whether the copy holds the whole of what the digest read.
    bool finish(const crypto::FileDigest& digest, uint64_t openedSize) {
        // A file that shrank gives fewer bytes than it was opened with, and its copy is refused
        // just like an overflowed or cancelled one.
        if (overflowed_ || digest.cancelled || digest.bytesDigested != openedSize)
            return false;
        // Finishing can still send output through the sink, which is why the overflow is tested
        // once more below.
        encoder_.finish();
        copy_.size = digest.bytesDigested;
        return !overflowed_;
    }

private:
    crypto::MadeCopy& copy_;
    crypto::BackupCopyEncoder encoder_;
    bool overflowed_ = false;
};

} // namespace

DigestedFile DigestFileToAdd(int folder, const std::string& name, const std::string& path,
                             crypto::DigestAlgorithm algorithm,
                             const crypto::DigestProgress& progress, const CopyAhead* copyAhead) {
    return DigestFileToAdd(platform::OpenRegularForReadIn(folder, name, path), path, algorithm,
                           progress, copyAhead);
}

DigestedFile DigestFileToAdd(platform::OpenedFile file, const std::string& path,
                             crypto::DigestAlgorithm algorithm,
                             const crypto::DigestProgress& progress, const CopyAhead* copyAhead) {
    DigestedFile digested{std::move(file), {}, {}};
    const uint64_t size = digested.file.facts.size;
    std::optional<CopyMaker> maker;
    if (copyAhead) {
        // When the pool has no room to give, the file is digested all the same, and its copy is
        // left to be read from the descriptor in ListDigestedFile.
        if (platform::PooledBuffer room = copyAhead->pool.tryTake(
                crypto::BackupCopyEncoder::StoredLength(copyAhead->format.letter, size))) {
            digested.copy.emplace(crypto::MadeCopy{std::move(room), 0});
            maker.emplace(*copyAhead, *digested.copy);
        }
    }
    crypto::ByteSink alsoRead;
    // The digest passes on the bytes it reads, so digest and copy come from a single read of the
    // file. Without a maker the sink stays empty.
    if (maker)
        alsoRead = [&maker](const uint8_t* data, size_t n) { maker->push(data, n); };
    digested.digest = crypto::DigestOpenedFile(digested.file, path, algorithm, progress, alsoRead);
    // An incomplete copy is dropped here, so a copy that is present can be appended as it is.
    if (maker && !maker->finish(digested.digest, size))
        digested.copy.reset();
    return digested;
}

namespace {

bool StillDigestedVersion(const DigestedFile& digested, const std::string& name,
                          const std::string& path) {
    return crypto::IsDigestedVersion(digested.digest,
                                     platform::StatFd(digested.file.fd.get(), name, path));
}

std::string EntryLineOf(const DigestedFile& digested, const std::string& path) {
    return FormatEntryLine(MakeFileContentsEntry(path, digested.digest.hex, digested.digest.facts));
}

} // namespace

// Pass true for copyFromDescriptor when a backup is wanted and no copy was made: otherwise the
// descriptor is closed here, and ListDigestedFile would have nothing to read the copy from.
void PrepareListing(DigestedFile& digested, const std::string& name, const std::string& path,
                    bool copyFromDescriptor) {
    digested.line = EntryLineOf(digested, path);
    if (copyFromDescriptor)
        return;
    // The check needs the open descriptor, so it comes before the close. The flag set afterwards
    // spares ListDigestedFile both of its own checks.
    if (!StillDigestedVersion(digested, name, path))
        platform::ThrowFileCause(platform::kCauseSharingViolation, path);
    digested.versionConfirmed = true;
    digested.file.fd.reset();
}

AddedFile ListDigestedFile(DigestedFile& digested, const std::string& name, const std::string& path,
                           crypto::BackupAppender* backup) {
    const bool confirmed = digested.versionConfirmed;
    if (!confirmed && !StillDigestedVersion(digested, name, path))
        platform::ThrowFileCause(platform::kCauseSharingViolation, path);

    AddedFile added;
    // A line prepared earlier is moved out of the digested file; otherwise it is formed now.
    added.line = digested.line.empty() ? EntryLineOf(digested, path) : std::move(digested.line);
    if (backup) {
        // The mark is taken before anything is appended, so that rolling back to it removes this
        // file's copy. It also goes back to the caller for the same use.
        added.mark = backup->mark();
        if (digested.copy)
            backup->appendMade(*digested.copy, path);
        else
            backup->append(digested.file.fd.get(), path, digested.digest.bytesDigested);
        // A copy taken from the descriptor is a second read, after the digest. A write between the
        // two would leave an entry and a copy of different versions, so the facts are compared
        // again once the copy is done.
        if (!confirmed && !StillDigestedVersion(digested, name, path)) { // written to while copied
            backup->rollbackTo(*added.mark);
            platform::ThrowFileCause(platform::kCauseSharingViolation, path);
        }
    }
    return added;
}

std::optional<AddedFile> AddFileStep(int folder, const std::string& name, const std::string& path,
                                     crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup) {
    DigestedFile digested = DigestFileToAdd(folder, name, path, algorithm, progress);
    // A cancelled digest returns before the backup is touched, so there is nothing to roll back.
    if (digested.digest.cancelled)
        return std::nullopt;
    return ListDigestedFile(digested, name, path, backup);
}

std::optional<AddedFile> AddFileStep(const std::string& path, crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup) {
    // The resolved folder is held in a local until the step is done, because the step opens the
    // file relative to its descriptor.
    const platform::ResolvedPath at = platform::ResolveNoSymlinks(path);
    return AddFileStep(at.folder.get(), at.name, path, algorithm, progress, backup);
}

} // namespace database
