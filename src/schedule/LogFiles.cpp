/*
 * Reads stored logs whole and carries a session's log over into the kept one. Appending is the one
 * path that needs the key: it decrypts both logs, checks the layout of the kept text and encrypts
 * the joined text back, while overwriting and exporting copy the stored bytes as they are.
 * Appending leaves the session log filled, so a second call adds the same entries again.
 */
#include "schedule/LogFiles.h"

#include "crypto/EncryptedFile.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "schedule/LogLayout.h"
#include "session/MaskedPassword.h"
#include "ui/DamagedFile.h"

#include <string.h>

namespace schedule {

std::optional<platform::OpenedFile> OpenStoredLog(const std::string& path) {
    try {
        return platform::OpenRegularForRead(path);
    } catch (const platform::FileError& error) {
        // A missing file alone becomes nullopt; any other failure goes on to the caller, so an
        // unreadable log is not taken for an empty one.
        if (error.cause() != platform::kCauseFileNotFound)
            throw;
        return std::nullopt;
    }
}

StoredLog ReadStoredLog(const std::string& path) {
    const std::optional<platform::OpenedFile> file = OpenStoredLog(path);
    if (!file)
        return {};
    return {platform::ReadToEnd(file->fd.get(), file->facts.size, path), true};
}

std::string KeptLineEnds(std::string_view text) {
    std::string kept;
    kept.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            kept.push_back('\r');
        kept.push_back(c);
    }
    return kept;
}

void AppendSessionLog(const std::string& sessionPath, const std::string& keptPath,
                      const crypto::FileKey& key, const crypto::Iv& logIv) {
    // A missing log is an empty one. Both are decrypted before anything is written: a damaged kept
    // log stops the merge with the session log still whole.
    crypto::StoreCall missingIsEmpty;
    missingIsEmpty.missing = crypto::MissingInput::Silent;
    const crypto::DecryptedText session =
        crypto::DecryptToMemory(sessionPath, key, logIv, missingIsEmpty);
    crypto::DecryptedText kept = crypto::DecryptToMemory(keptPath, key, logIv, missingIsEmpty);
    // With no kept log yet, even an empty session log goes on to the write, which is what creates
    // the kept file.
    if (session.text.empty() && !kept.missing)
        return;
    if (!LogReadsAsWritten(kept.text))
        throw ui::DamagedFile(keptPath);
    kept.text += KeptLineEnds(session.text);
    crypto::EncryptFromMemory(keptPath, kept.text, key, logIv);
}

void OverwriteKeptLog(const std::string& sessionPath, const std::string& keptPath) {
    if (!platform::TryStat(sessionPath))
        return;
    platform::CopyFileAtomically(sessionPath, keptPath);
}

void EmptyLog(const std::string& path) {
    platform::AtomicReplaceContents(path, {});
}

void ExportLog(const std::string& storedPath, const std::string& targetPath) {
    platform::CopyFileAtomically(storedPath, targetPath);
}

crypto::FileKey AlternativeLogKey(std::string& typedPassword) {
    const crypto::FileKey key = crypto::DeriveFileKey(typedPassword);
    // clear() may leave the characters in the string's buffer, so they are overwritten while the
    // string still has its length.
    session::OverwriteWithBlanks(typedPassword);
    typedPassword.clear();
    return key;
}

} // namespace schedule
