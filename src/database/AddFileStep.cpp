#include "database/AddFileStep.h"

#include "database/FileContentsEntry.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

namespace database {

std::optional<AddedFile> AddFileStep(int folder, const std::string& name, const std::string& path,
                                     crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup) {
    const platform::OpenedFile file = platform::OpenRegularForReadIn(folder, name, path);
    const crypto::FileDigest digest = crypto::DigestOpenedFile(file, path, algorithm, progress);
    if (digest.cancelled)
        return std::nullopt;
    const auto sameVersion = [&] {
        return crypto::IsDigestedVersion(digest, platform::StatFd(file.fd.get(), name, path));
    };
    if (!sameVersion())
        platform::ThrowFileCause(platform::kCauseSharingViolation, path);

    AddedFile added;
    added.line = FormatEntryLine(MakeFileContentsEntry(path, digest.hex, digest.facts));
    if (backup) {
        added.mark = backup->mark();
        backup->append(file.fd.get(), path, digest.bytesDigested);
        if (!sameVersion()) { // written to while it was copied
            backup->rollbackTo(*added.mark);
            platform::ThrowFileCause(platform::kCauseSharingViolation, path);
        }
    }
    return added;
}

std::optional<AddedFile> AddFileStep(const std::string& path, crypto::DigestAlgorithm algorithm,
                                     const crypto::DigestProgress& progress,
                                     crypto::BackupAppender* backup) {
    const platform::ResolvedPath at = platform::ResolveNoSymlinks(path);
    return AddFileStep(at.folder.get(), at.name, path, algorithm, progress, backup);
}

} // namespace database
