#pragma once

#include "crypto/FileKey.h"
#include "platform/SafeFile.h"

#include <optional>
#include <string>
#include <string_view>

// The stored logs as files: reading one whole for the viewer, merging the session log into the
// kept log, emptying a log and exporting one. Logs stay encrypted on disk: a merge decrypts both
// into memory and writes the kept log back through the store's replace-by-rename, so no plain
// copy of a log ever reaches the disk, and a failure leaves both files as they were.
namespace schedule {

// The bytes of a stored log as they lie on disk, read whole (a regular file only, never through
// a symlink). A missing file is an empty log; found says whether there was one.
struct StoredLog {
    std::string bytes;
    bool found = false;
};
StoredLog ReadStoredLog(const std::string& path);
// The stored log opened for reading, for a reader that reads it in pieces: nothing when missing.
std::optional<platform::OpenedFile> OpenStoredLog(const std::string& path);

// The session log's text as the kept log takes it: every LF becomes CR LF, so a line that ended
// CR LF ends CR CR LF.
std::string KeptLineEnds(std::string_view text);

// Appends the session log to the kept log (a missing one is created). An empty or missing session
// log leaves the kept log as it was; a kept log that does not read as written throws
// ui::DamagedFile with both logs as they were.
void AppendSessionLog(const std::string& sessionPath, const std::string& keptPath,
                      const crypto::FileKey& key, const crypto::Iv& logIv);
// Makes the kept log a byte copy of the stored session log. A missing session log copies nothing.
void OverwriteKeptLog(const std::string& sessionPath, const std::string& keptPath);
// Replaces a log by an empty file (0 bytes).
void EmptyLog(const std::string& path);
// Copies a log as stored (encrypted) to a place the user chose, replacing a file there.
void ExportLog(const std::string& storedPath, const std::string& targetPath);

// The key of an alternative log password, by the rule that derives the key of every stored file
// from the password at start-up. The typed text is overwritten with blanks and emptied once the
// key is made.
crypto::FileKey AlternativeLogKey(std::string& typedPassword);

} // namespace schedule
