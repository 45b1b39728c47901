#include "filecontents/add/AddFileStep.h"

#include "filecontents/list/FileContentsEntry.h"
#include "platform/DiskSpace.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <utility>

namespace filecontents {

namespace {

// Makes the copy of a file as its digest reads it, into the room given and more taken while the
// pool has it, up to CopyAheadRoom: the listing thread ends a copy that stopped short from the
// descriptor. A file that grows while it is read is not the version its facts give (listing it
// fails), so its copy stops at the size it was opened with.
class CopyMaker {
public:
    CopyMaker(const CopyAhead& ahead, uint64_t openedSize, platform::PooledBuffer room)
        : ahead_(ahead), openedSize_(openedSize), room_(std::move(room)),
          // Into the file in blocks as large as those read; a copy in memory is made in its room.
          encoder_(std::make_unique<crypto::BackupCopyEncoder>(
              ahead.format, [this](const uint8_t* data, size_t size) {
                  platform::WriteAll(file_.get(), data, size, ahead_.besidePath);
                  fileLength_ += size;
              })) {
        if (!ahead.besidePath.empty())
            openFile();
    }

    void push(const uint8_t* data, size_t size) {
        if (stopped_)
            return;
        const uint64_t made = encoder_->bytesIn();
        if (made + size > openedSize_) {
            stopped_ = true;
            return;
        }
        if (file_) {
            try {
                encoder_->push(data, size);
            } catch (const platform::FileError&) {
                stopped_ = true; // the listing thread makes it from the descriptor, as it can
                fileFailed_ = true;
            }
            return;
        }
        if (!takeRoomFor(made + size)) {
            // As far as the room goes, ending on a whole block so that nothing is held back.
            const uint64_t fits =
                crypto::BackupCopyEncoder::SizeThatFills(ahead_.format.letter, room_.capacity());
            if (fits > made)
                encoder_->pushInto(data, static_cast<size_t>(fits - made), room_);
            stopped_ = true;
            return;
        }
        // Within the room taken for it, so it always fits.
        encoder_->pushInto(data, size, room_);
    }

    // The copy, whole or as far as it went, when the digest read the file as opened.
    std::optional<crypto::MadeCopy> finish(const crypto::FileDigest& digest) {
        const uint64_t made = encoder_->bytesIn();
        if (digest.cancelled || digest.bytesDigested != openedSize_ ||
            (made == 0 && openedSize_ > 0))
            return std::nullopt;
        if (file_)
            return finishFile(made);
        std::unique_ptr<crypto::BackupCopyEncoder> rest;
        if (made == openedSize_) {
            encoder_->finishInto(room_);
        } else {
            encoder_->redirect({}); // the room goes with the copy; the rest goes elsewhere
            rest = std::move(encoder_);
        }
        return crypto::MadeCopy{std::move(room_), made, std::move(rest), {}, 0};
    }

private:
    // A file without a name, when one can be made there and the disk has room for the copy
    // twice: the store takes its bytes in once it is made, and until the file is closed both are
    // on the disk. Else no copy is made ahead, and the listing thread makes it from the descriptor
    // straight into the store, which needs room for it once.
    void openFile() {
        try {
            std::optional<platform::UnnamedFile> file =
                platform::UnnamedFile::CreateBeside(ahead_.besidePath);
            if (file && roomForTwo())
                file_ = std::move(*file).release();
        } catch (const platform::FileError&) {
        }
        if (!file_)
            stopped_ = true;
    }
    // A file system that does not tell its free space is taken to have room, as a write that
    // fails there is told and nothing is left of the copy.
    bool roomForTwo() const {
        const std::optional<platform::DiskSpace> space =
            platform::QueryDiskSpace(ahead_.besidePath);
        return !space || space->freeToCallerBytes / 2 >=
                             crypto::BackupCopyEncoder::StoredLength(ahead_.format.letter,
                                                                     openedSize_);
    }
    // Whole, or not at all.
    std::optional<crypto::MadeCopy> finishFile(uint64_t made) {
        if (fileFailed_ || made != openedSize_)
            return std::nullopt;
        try {
            encoder_->finish();
        } catch (const platform::FileError&) {
            return std::nullopt;
        }
        return crypto::MadeCopy{{}, made, nullptr, std::move(file_), fileLength_};
    }

    // Room for the stored bytes of the file's first `made` bytes, the last block included; as
    // much of it as the pool gives when not all.
    bool takeRoomFor(uint64_t made) {
        const uint64_t wanted = crypto::BackupCopyEncoder::StoredLength(ahead_.format.letter, made);
        const uint64_t most = std::min(wanted, CopyAheadRoom(ahead_, openedSize_));
        if (most > room_.capacity()) {
            if (!room_)
                room_ = ahead_.pool.tryTake(most);
            else
                ahead_.pool.tryExtend(room_, most - room_.capacity());
        }
        return wanted <= room_.capacity();
    }

    const CopyAhead& ahead_;
    const uint64_t openedSize_;
    platform::PooledBuffer room_;
    platform::UniqueFd file_; // in place of the room
    uint64_t fileLength_ = 0;
    bool fileFailed_ = false;
    std::unique_ptr<crypto::BackupCopyEncoder> encoder_;
    bool stopped_ = false;
};

} // namespace

uint64_t CopyAheadRoom(const CopyAhead& ahead, uint64_t size) {
    return std::min(crypto::BackupCopyEncoder::StoredLength(ahead.format.letter, size),
                    ahead.pool.capacity() / 2);
}

DigestedFile DigestFileToAdd(platform::OpenedFile file, const std::string& path,
                             crypto::DigestAlgorithm algorithm,
                             const crypto::DigestProgress& progress, const CopyAhead* copyAhead,
                             platform::PooledBuffer room) {
    DigestedFile digested{std::move(file), {}, {}};
    std::optional<CopyMaker> maker;
    crypto::ByteSink alsoRead;
    if (copyAhead) {
        maker.emplace(*copyAhead, digested.file.facts.size, std::move(room));
        alsoRead = [&maker](const uint8_t* data, size_t n) { maker->push(data, n); };
    }
    digested.digest = crypto::DigestOpenedFile(digested.file, path, algorithm, progress, alsoRead);
    if (maker)
        digested.copy = maker->finish(digested.digest);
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

void PrepareListing(DigestedFile& digested, const std::string& name, const std::string& path,
                    bool copyFromDescriptor) {
    digested.line = EntryLineOf(digested, path);
    if (copyFromDescriptor)
        return;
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
    added.line = digested.line.empty() ? EntryLineOf(digested, path) : std::move(digested.line);
    if (backup) {
        added.mark = backup->mark();
        if (digested.copy)
            backup->appendMade(std::move(*digested.copy), digested.file.fd.get(), path,
                               digested.digest.bytesDigested);
        else
            backup->append(digested.file.fd.get(), path, digested.digest.bytesDigested);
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
    platform::OpenedFile file = platform::OpenRegularForReadIn(folder, name, path);
    // A file large enough for its copy to be made beside its digest (crypto::kHandedOnBesideFrom)
    // has it made in the same read, into a file without a name beside the store, rather than read
    // again and encrypted once the digest is done: it is ready about when the digest is. No room
    // in memory is given for it.
    std::optional<platform::BlockPool> noRoom;
    std::optional<CopyAhead> ahead;
    if (backup && file.facts.size >= crypto::kHandedOnBesideFrom)
        if (const std::optional<crypto::BackupCopyFormat> format = backup->madeAheadFormat())
            if (std::string beside = backup->madeAheadBeside(); !beside.empty()) {
                noRoom.emplace(1, 0);
                ahead.emplace(CopyAhead{*format, *noRoom, std::move(beside)});
            }
    DigestedFile digested =
        DigestFileToAdd(std::move(file), path, algorithm, progress, ahead ? &*ahead : nullptr);
    if (digested.digest.cancelled)
        return std::nullopt;
    const bool madeAhead = digested.copy.has_value();
    AddedFile added = ListDigestedFile(digested, name, path, backup);
    // One file at a time: a copy made ahead is in the store, or cut back with its failure,
    // before its entry can be listed.
    if (madeAhead)
        backup->waitWritten();
    return added;
}

std::optional<AddedFile> AddFileStep(const std::string& path, crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup) {
    const platform::ResolvedPath at = platform::ResolveNoSymlinks(path);
    return AddFileStep(at.folder.get(), at.name, path, algorithm, progress, backup);
}

} // namespace filecontents
