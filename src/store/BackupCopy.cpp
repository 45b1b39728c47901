/*
 * Names, writes, proves and removes the backup copies of database files and their companion lists.
 * BackupCopyName works on text and settings alone; the functions above it add checks against the
 * disk and the database index, so that a copy does not land on its own source or on a registered
 * database. An empty result means there is no copy to use, and callers stop there without an
 * error.
 */
#include "store/BackupCopy.h"

#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/SafeFile.h"
#include "session/DatabaseKind.h"
#include "store/DatabaseAccess.h"

#include <algorithm>
#include <vector>

namespace store {

bool IsUsableBackupCharacter(std::string_view character) {
    if (character.empty() || character == "." || character == "..")
        return false;
    if (character.find('/') != std::string_view::npos ||
        character.find('\0') != std::string_view::npos)
        return false;
    // The files that belong to a database are its path with one of these appended; a copy named
    // the same way would overwrite one of them.
    const std::vector<std::string> attached = session::AttachedSuffixes();
    // Compares the whole text, so one that merely contains an attached suffix still passes.
    return std::find(attached.begin(), attached.end(), character) == attached.end();
}

// With the text "_b", "/data/my.db/list.dat" becomes "/data/my.db/list_b.dat", and
// "/data/my.db/list" becomes "/data/my.db/list_b".
std::optional<std::string> BackupCopyName(std::string_view path,
                                          const BackupCopySettings& settings) {
    if (!IsUsableBackupCharacter(settings.character))
        return std::nullopt;
    std::string composed;
    if (settings.besideDatabase) {
        composed = std::string(path);
    } else {
        // A folder that is not a full path ("*" passes the location check) would name a copy in
        // whatever folder the program runs from: such a setting makes and removes no copies.
        if (settings.folder.empty() || settings.folder.front() != '/')
            return std::nullopt;
        // Only the file name is kept, so databases of the same name from different folders share
        // one copy name in this folder.
        composed = settings.folder;
        if (composed.back() != '/')
            composed += '/';
        composed += platform::BaseName(path);
    }
    // Only a "." of the file name counts: a dotted folder must not move the copy elsewhere.
    const size_t nameStart = composed.rfind('/') + 1; // npos + 1 == 0 for a bare name
    const size_t dot = composed.rfind('.');
    // A dot at nameStart begins a hidden file's name and is no extension: ".list" becomes
    // ".list_b", not "_b.list".
    if (dot != std::string::npos && dot > nameStart)
        composed.insert(dot, settings.character);
    else
        composed += settings.character;
    if (composed == path)
        return std::nullopt;
    return composed;
}

std::optional<std::string> BackupCopyTarget(std::string_view indexText,
                                            const std::string& databasePath,
                                            const BackupCopySettings& settings) {
    if (!settings.keepCopies)
        return std::nullopt;
    auto name = BackupCopyName(databasePath, settings);
    // BackupCopyName has compared the paths only as text; this also catches two different paths
    // that lead to one file.
    if (!name || platform::SameFile(databasePath, *name))
        return std::nullopt;
    // MakeBackupCopy relies on the record check here: a returned name means that the same index
    // text holds a record for databasePath.
    if (!crypto::FindDatabaseIndexRecord(indexText, databasePath) ||
        RegisteredDatabaseAt(*name, indexText))
        return std::nullopt;
    return name;
}

std::optional<std::string> CompanionCopyName(std::string_view indexText,
                                             const std::string& companionPath,
                                             const BackupCopySettings& settings) {
    auto name = BackupCopyName(companionPath, settings);
    if (!name || platform::SameFile(companionPath, *name) || RegisteredDatabaseAt(*name, indexText))
        return std::nullopt;
    return name;
}

std::optional<std::string> ProvedCompanionCopy(std::string_view indexText,
                                               const std::string& databasePath,
                                               const std::string& companionPath,
                                               const BackupCopySettings& settings) {
    // These are the conditions of BackupCopyTarget without keepCopies, so copies made earlier
    // still serve after the setting is turned off.
    const auto record = crypto::FindDatabaseIndexRecord(indexText, databasePath);
    const auto databaseCopy = BackupCopyName(databasePath, settings);
    if (!record || !databaseCopy || platform::SameFile(databasePath, *databaseCopy) ||
        RegisteredDatabaseAt(*databaseCopy, indexText))
        return std::nullopt;
    // The seal is computed from the copy's present bytes; a copy that fails with FileError counts
    // as unproved, just like one whose seal differs.
    try {
        if (crypto::SealOfFile(*databaseCopy) != record->seal)
            return std::nullopt;
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
    return CompanionCopyName(indexText, companionPath, settings);
}

bool MakeBackupCopy(const crypto::DatabaseIndexAccess& index, const std::string& databasePath,
                    const BackupCopySettings& settings) {
    if (!settings.keepCopies)
        return false;
    try {
        // The index is read once and both the name and the seal check use this text, so they judge
        // by the same record.
        const std::string indexText = crypto::ReadDatabaseIndex(index);
        const auto name = BackupCopyTarget(indexText, databasePath, settings);
        // The record can be dereferenced because a name was returned. The seal is compared before
        // anything is written, so a mismatch leaves the earlier copy in place.
        if (!name || crypto::SealOfFile(databasePath) !=
                         crypto::FindDatabaseIndexRecord(indexText, databasePath)->seal)
            return false;
        platform::CopyFileAtomically(databasePath, *name);
        return true;
    } catch (const platform::FileError&) {
        // Only FileError becomes a plain false; any other exception from reading the index or
        // copying reaches the caller.
        return false;
    }
}

bool RemoveBackupCopy(const std::string& storedPath, const BackupCopySettings& settings) {
    // keepCopies is not consulted, so a copy left from when copies were kept can still be removed.
    // The name comes from the current settings, so a copy made under another text or folder is not
    // found.
    const auto name = BackupCopyName(storedPath, settings);
    if (!name || platform::SameFile(storedPath, *name))
        return false;
    return platform::RemoveIfExists(*name);
}

void RestoreFromBackupCopy(const std::string& copyPath, const std::string& storedPath) {
    // Copying a file onto itself is skipped, whether the paths are equal as text or only lead to
    // the same file.
    if (copyPath == storedPath || platform::SameFile(copyPath, storedPath))
        return;
    platform::CopyFileAtomically(copyPath, storedPath);
}

} // namespace store
