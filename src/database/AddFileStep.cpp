#include "database/AddFileStep.h"

#include "database/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

namespace database {

DigestedFile DigestFileToAdd(int folder, const std::string& name, const std::string& path,
                             crypto::DigestAlgorithm algorithm,
                             const crypto::DigestProgress& progress) {
    DigestedFile digested{platform::OpenRegularForReadIn(folder, name, path), {}};
    digested.digest = crypto::DigestOpenedFile(digested.file, path, algorithm, progress);
    return digested;
}

AddedFile ListDigestedFile(const DigestedFile& digested, const std::string& name,
                           const std::string& path, crypto::BackupAppender* backup) {
    const crypto::FileDigest& digest = digested.digest;
    const int fd = digested.file.fd.get();
    const auto sameVersion = [&] {
        return crypto::IsDigestedVersion(digest, platform::StatFd(fd, name, path));
    };
    if (!sameVersion())
        platform::ThrowFileCause(platform::kCauseSharingViolation, path);

    AddedFile added;
    added.line = FormatEntryLine(MakeFileContentsEntry(path, digest.hex, digest.facts));
    if (backup) {
        added.mark = backup->mark();
        backup->append(fd, path, digest.bytesDigested);
        if (!sameVersion()) { // written to while it was copied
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
    const DigestedFile digested = DigestFileToAdd(folder, name, path, algorithm, progress);
    if (digested.digest.cancelled)
        return std::nullopt;
    return ListDigestedFile(digested, name, path, backup);
}

std::optional<AddedFile> AddFileStep(const std::string& path, crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup) {
    const platform::ResolvedPath at = platform::ResolveNoSymlinks(path);
    return AddFileStep(at.folder.get(), at.name, path, algorithm, progress, backup);
}

} // namespace database
