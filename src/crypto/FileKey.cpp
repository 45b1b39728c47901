/*
 * Derives the AES key from a password and the initialisation vectors from fixed texts or paths,
 * all through MD5. The same text gives the same vector each time, so reading needs exactly the
 * text used for writing. IvKindFor only names the kind of vector; the caller then calls the
 * matching function, with a path for the backup and database kinds.
 */
#include "crypto/FileKey.h"

#include "crypto/HexText.h"
#include "crypto/Md5.h"

#include <cstring>
#include <string.h>

namespace crypto {

void ForgetKey(FileKey& key) {
    // Unlike a plain memset, this clearing may not be optimised away when the key is not read
    // again.
    explicit_bzero(key.data(), key.size());
}

FileKey DeriveFileKey(std::string_view password) {
    MD5_CTX context;
    MD5Init(&context);
    MD5FeedText(&context, password);
    FileKey key;
    // The first digest lies inside the context, which the second feed overwrites: copy it first.
    uint8_t first[16];
    std::memcpy(first, MD5Final(&context), sizeof first);
    std::memcpy(key.data(), first, sizeof first);
    // The context goes on from the state MD5Final left, so an MD5Final that reset or wiped it
    // would change the key's second half.
    MD5Update(&context, first, sizeof first);
    std::memcpy(key.data() + 16, MD5Final(&context), 16);
    explicit_bzero(first, sizeof first);
    explicit_bzero(&context, sizeof context);
    return key;
}

Iv RawIv(std::string_view text) {
    const Md5Digest digest = MD5OfText(text);
    Iv iv;
    std::memcpy(iv.data(), digest.data(), 8);
    std::memcpy(iv.data() + 8, digest.data(), 8);
    return iv;
}

Iv HexIv(std::string_view text) {
    const Md5Digest digest = MD5OfText(text);
    char hex[8];
    // Four bytes fill all eight characters, with no terminator: 0x3A first gives "3a".
    WriteLowerHex(digest.data(), 4, hex);
    Iv iv;
    std::memcpy(iv.data(), hex, 8);
    std::memcpy(iv.data() + 8, hex, 8);
    return iv;
}

Iv IndexIv() {
    return RawIv(kIndexIvText);
}

Iv ScheduleIv() {
    return RawIv(kScheduleIvText);
}

Iv LogIv() {
    return RawIv(kLogIvText);
}

Iv RecentListValue() {
    return HexIv(kRecentListIvText);
}

Iv BackupIv(std::string_view backupIndexPath) {
    return RawIv(backupIndexPath);
}

Iv DatabaseIv(std::string_view databasePath) {
    return HexIv(databasePath);
}

IvKind IvKindFor(StoredFile file) {
    switch (file) {
    case StoredFile::DatabaseIndex:
    case StoredFile::DatabaseCompanion:
    case StoredFile::KindReport:
        return IvKind::Index;
    case StoredFile::Database:
    case StoredFile::DatabaseBackupCopy:
        return IvKind::Database;
    case StoredFile::CheckingSchedule:
        return IvKind::Schedule;
    case StoredFile::CheckingLog:
    case StoredFile::ProgramPermissions:
        return IvKind::Log;
    case StoredFile::BackupIndex:
    case StoredFile::BackupCopy:
        return IvKind::Backup;
    case StoredFile::RecentListEntry:
        return IvKind::RecentList;
    }
    // Reached only by a value outside the enumerators, as each has its case above.
    return IvKind::Index;
}

} // namespace crypto
