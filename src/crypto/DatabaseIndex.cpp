#include "crypto/DatabaseIndex.h"

#include "crypto/BackupStore.h"
#include "crypto/DigestAlgorithm.h"
#include "crypto/FileDigest.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"
#include "ui/DamagedFile.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace crypto {

namespace {

using platform::kFieldSeparator;

// Offsets of the line's field separators, in order.
std::vector<size_t> SeparatorOffsets(std::string_view line) {
    std::vector<size_t> offsets;
    for (size_t i = line.find(kFieldSeparator); i != std::string_view::npos;
         i = line.find(kFieldSeparator, i + 1))
        offsets.push_back(i);
    return offsets;
}

bool EndsWithStarDigit(std::string_view field, std::string_view escapedPath) {
    return field.size() == escapedPath.size() + 2 && field.starts_with(escapedPath) &&
           field[escapedPath.size()] == '*' &&
           std::isdigit(static_cast<unsigned char>(field.back()));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsUpperHexDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'F');
}

// A path as the index's writer stores it: escaped, and UTF-8 (a byte that starts no sequence
// escaped too), as every stored text is. Every database path the program was ever given came as
// text, so no index it wrote holds other bytes.
std::string StoredPathText(std::string_view path) {
    return platform::Utf8RecordText(platform::EscapeRecordText(path));
}

// A path as the escape writes it: absolute, no control byte, every '%' starting an escape.
bool IsEscapedPath(std::string_view field) {
    if (field.empty() || field.front() != '/')
        return false;
    for (size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        if (field[i] == '%') {
            if (i + 2 >= field.size() || !IsUpperHexDigit(field[i + 1]) ||
                !IsUpperHexDigit(field[i + 2]))
                return false;
            i += 2;
        }
    }
    return true;
}

// A decimal number as "%d" or "%ld" writes it: an optional minus, then digits with no leading zero.
bool IsWrittenInteger(std::string_view field) {
    if (!field.empty() && field.front() == '-')
        field.remove_prefix(1);
    if (field.empty() || field.size() > 18 || (field.size() > 1 && field.front() == '0'))
        return false;
    return std::all_of(field.begin(), field.end(), IsDigit);
}

// A backup number as the creation writes it ("%d" of a count from one): digits alone.
bool IsBackupNumber(std::string_view field) {
    return IsWrittenInteger(field) && field.front() != '-';
}

bool IsTimeHalf(std::string_view field) {
    return IsWrittenInteger(field) && platform::ParseFileTimeHalf(field).has_value();
}

bool IsSeal(std::string_view field) {
    return field.size() == 32 && std::all_of(field.begin(), field.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// Whether the text is UTF-8 with no control character: a path worth showing to the user.
bool IsLegibleText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return false;
        const size_t length = byte < 0x80 ? 1 : platform::Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

} // namespace

std::optional<std::string> LegiblePathOf(std::string_view line) {
    std::string_view first = platform::StripLineEnd(line);
    first = first.substr(0, first.find(kFieldSeparator));
    if (first.size() >= 2 && first[first.size() - 2] == '*' && IsDigit(first.back()))
        first.remove_suffix(2);
    if (!IsEscapedPath(first))
        return std::nullopt;
    std::string path = platform::UnescapeRecordText(first);
    if (!IsLegibleText(path))
        return std::nullopt;
    return path;
}

namespace {

enum class RecordReading { Whole, OfKindNotHere, Spoilt };

// A kind letter is one capital letter; one that no kind here has is a kind this build lacks.
bool IsLetterOfKindNotHere(std::string_view kind) {
    return kind.size() == 1 && kind.front() >= 'A' && kind.front() <= 'Z' && !IsKindLetter(kind);
}

RecordReading ReadRecordLine(std::string_view line) {
    line = platform::StripLineEnd(line);
    if (line.empty() || line.back() != kFieldSeparator)
        return RecordReading::Spoilt;
    const std::vector<std::string_view> fields = platform::SplitFields(line);
    if (fields.size() != 5 && fields.size() != 7)
        return RecordReading::Spoilt;
    std::string_view path = fields[0];
    const std::string_view kind = fields[1];
    const bool notHere = IsLetterOfKindNotHere(kind);
    if (!notHere && !(kind.size() == 1 && IsKindLetter(kind))) {
        if (!IsBackupNumber(kind) || path.size() < 2 || path[path.size() - 2] != '*' ||
            !DigestAlgorithmFromDigit(path.back()))
            return RecordReading::Spoilt;
        path.remove_suffix(2);
    }
    // A spoilt block in a path nearly never reads as UTF-8, where it often reads as bytes an
    // escape leaves.
    if (!IsEscapedPath(path) || !platform::IsStoredText(path))
        return RecordReading::Spoilt;
    if (!IsTimeHalf(fields[2]) || !IsTimeHalf(fields[3]) || !IsSeal(fields[4]))
        return RecordReading::Spoilt;
    if (fields.size() == 7 && !(IsTimeHalf(fields[5]) && IsTimeHalf(fields[6])))
        return RecordReading::Spoilt;
    return notHere ? RecordReading::OfKindNotHere : RecordReading::Whole;
}

// Whole, or the record of a kind this build lacks, which is kept as it stands.
bool RecordLineIsKept(std::string_view line) {
    return ReadRecordLine(line) != RecordReading::Spoilt;
}

} // namespace

bool DatabaseIndexRecordReadsWhole(std::string_view line) {
    return ReadRecordLine(line) == RecordReading::Whole;
}

bool DatabaseIndexReadsWhole(std::string_view text) {
    const std::vector<std::string_view> lines = platform::SplitLines(text);
    return std::all_of(lines.begin(), lines.end(), RecordLineIsKept);
}

std::vector<std::string> DatabasesOfKindsNotHere(std::string_view text) {
    std::vector<std::string> paths;
    for (const std::string_view line : platform::SplitLines(text))
        if (ReadRecordLine(line) == RecordReading::OfKindNotHere)
            paths.push_back(
                platform::UnescapeRecordText(platform::FieldAt(platform::StripLineEnd(line), 0)));
    return paths;
}

std::optional<std::string> ConvertedDatabaseIndex(std::string_view text) {
    std::string converted;
    bool changed = false;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string_view line = text.substr(start, end - start);
        start = end;
        if (RecordLineIsKept(line)) {
            converted.append(line);
            continue;
        }
        const std::string_view record = platform::StripLineEnd(line);
        const size_t pathEnd = std::min(record.find(kFieldSeparator), record.size());
        const std::string first = platform::Utf8RecordText(record.substr(0, pathEnd));
        const std::string convertedLine = first + std::string(line.substr(pathEnd));
        if (!RecordLineIsKept(convertedLine))
            return std::nullopt;
        // Noise where a name was reads whole once escaped about once in ten; it names no file.
        std::string_view path = first;
        if (!IsLetterOfKindNotHere(platform::FieldAt(record, 1)) &&
            !IsKindLetter(platform::FieldAt(record, 1)))
            path.remove_suffix(2); // "*" and the digest digit
        const std::optional<platform::FileFacts> file =
            platform::TryStat(platform::UnescapeRecordText(path));
        if (!file || !file->isRegular())
            return std::nullopt;
        converted += convertedLine;
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return converted;
}

DatabaseIndexSalvage SalvageDatabaseIndex(std::string_view text) {
    DatabaseIndexSalvage salvage;
    constexpr size_t kCipherBlock = 16;
    for (size_t at = 0; at + kCipherBlock <= text.size(); at += kCipherBlock) {
        const std::string_view block = text.substr(at, kCipherBlock);
        if (std::all_of(block.begin(), block.end(), [](char c) {
                return (c >= 0x20 && c <= kFieldSeparator) || c == '\r' || c == '\n';
            })) {
            ++salvage.legibleBlocks;
            salvage.legibleSeparator |= block.find(kFieldSeparator) != std::string_view::npos;
        }
    }
    bool inSpoiltRun = false;
    for (const std::string_view line : platform::SplitLines(text)) {
        if (RecordLineIsKept(line)) {
            salvage.wholeRecords.append(platform::StripLineEnd(line));
            salvage.wholeRecords.push_back('\n');
            ++salvage.wholeCount;
            inSpoiltRun = false;
            continue;
        }
        if (!inSpoiltRun)
            ++salvage.spoiltRuns;
        inSpoiltRun = true;
        if (auto path = LegiblePathOf(line))
            salvage.spoiltPaths.push_back(std::move(*path));
    }
    return salvage;
}

std::optional<int64_t> DatabaseIndexRecord::backupNumber() const {
    // Written as the record writes it, so that it names no other store.
    if (!IsBackupNumber(kind))
        return std::nullopt;
    return platform::ScanLeadingInteger(kind);
}

namespace {
std::string& KindLetters() {
    static std::string letters = "DPRS";
    return letters;
}
} // namespace

bool IsKindLetter(std::string_view kind) {
    return !kind.empty() && KindLetters().find(kind.front()) != std::string::npos;
}

void AddKindLetter(char letter) {
    if (KindLetters().find(letter) == std::string::npos)
        KindLetters().push_back(letter);
}

bool LineIsRecordOf(std::string_view line, std::string_view path) {
    line = platform::StripLineEnd(line);
    const std::string_view first = platform::FieldAt(line, 0);
    const std::string escaped = StoredPathText(path);
    if (IsKindLetter(platform::FieldAt(line, 1)))
        return first == escaped;
    return EndsWithStarDigit(first, escaped);
}

std::optional<DatabaseIndexRecord> ParseDatabaseIndexRecord(std::string_view line) {
    if (!DatabaseIndexRecordReadsWhole(line))
        return std::nullopt;
    const std::vector<std::string_view> fields =
        platform::SplitFields(platform::StripLineEnd(line));
    DatabaseIndexRecord record;
    record.kind = fields[1];
    std::string_view path = fields[0];
    if (!IsKindLetter(record.kind) && path.size() >= 2 && path[path.size() - 2] == '*' &&
        std::isdigit(static_cast<unsigned char>(path.back()))) {
        record.digestDigit = path.back();
        path.remove_suffix(2);
    }
    record.path = platform::UnescapeRecordText(path);
    const auto createdHigh = platform::ParseFileTimeHalf(fields[2]);
    const auto createdLow = platform::ParseFileTimeHalf(fields[3]);
    if (createdHigh && createdLow)
        record.created = platform::FileTime::FromHalves(*createdHigh, *createdLow);
    record.seal = fields[4];
    if (fields.size() >= 7) {
        const auto high = platform::ParseFileTimeHalf(fields[5]);
        const auto low = platform::ParseFileTimeHalf(fields[6]);
        if (high && low)
            record.lastChecked = platform::FileTime::FromHalves(*high, *low);
    }
    return record;
}

std::string FormatDatabaseIndexRecord(std::string_view path, std::optional<char> digestDigit,
                                      std::string_view kind, platform::FileTime created,
                                      std::string_view seal) {
    std::string first = StoredPathText(path);
    if (digestDigit) {
        first.push_back('*');
        first.push_back(*digestDigit);
    }
    return platform::JoinFieldsTerminated(
               {first, std::string(kind), platform::FormatFileTimeHalf(created.high()),
                platform::FormatFileTimeHalf(created.low()), std::string(seal)}) +
           std::string(platform::kCrLf);
}

std::string ResealedRecordLine(std::string_view line, std::string_view seal) {
    const std::vector<size_t> separators = SeparatorOffsets(line);
    if (separators.size() < 5)
        return std::string(line);
    std::string out(line.substr(0, separators[3] + 1));
    out.append(seal);
    out.push_back(kFieldSeparator);
    // Fields 6 and 7 (the last check) stay, and so does a sixth field without a seventh.
    if (separators.size() >= 6) {
        const size_t lastKept = separators[std::min<size_t>(separators.size(), 7) - 1];
        out.append(line.substr(separators[4] + 1, lastKept - separators[4]));
    }
    out.push_back('\n');
    return out;
}

std::string LastCheckedRecordLine(std::string_view line, platform::FileTime when) {
    const std::vector<size_t> separators = SeparatorOffsets(line);
    if (separators.size() < 5)
        return std::string(line);
    std::string out(line.substr(0, separators[4] + 1));
    out += platform::FormatFileTimeHalf(when.high());
    out.push_back(kFieldSeparator);
    out += platform::FormatFileTimeHalf(when.low());
    out.push_back(kFieldSeparator);
    out.push_back('\n');
    return out;
}

std::string SealOfFile(const std::string& path) {
    return DigestFile(path, kSealAlgorithm).hex;
}

std::string TransformDatabaseIndexText(std::string_view text, const IndexTransform& transform) {
    std::string out;
    out.reserve(text.size() + 64);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        const std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        out += transform(line);
    }
    return out;
}

std::optional<DatabaseIndexRecord> FindDatabaseIndexRecord(std::string_view indexText,
                                                           std::string_view path) {
    for (const std::string_view line : platform::SplitLines(indexText))
        if (LineIsRecordOf(line, path))
            if (auto record = ParseDatabaseIndexRecord(line))
                return record;
    return std::nullopt;
}

namespace {

DecryptedText DecryptDatabaseIndex(const DatabaseIndexAccess& access) {
    return DecryptToMemory(access.indexPath, access.key, access.iv, access.call);
}

// The index with whether it was missing (the call then made its text empty), to be stored
// changed. A commit still pending is finished first: its new index would otherwise go over the
// change at the next start.
DecryptedText ReadDatabaseIndexForChange(const DatabaseIndexAccess& access) {
    CompletePendingCommit(platform::DirName(access.indexPath));
    return DecryptDatabaseIndex(access);
}

} // namespace

std::string ReadDatabaseIndex(const DatabaseIndexAccess& access) {
    return DecryptDatabaseIndex(access).text;
}

std::optional<DatabaseIndexRecord> FindDatabaseIndexRecord(const DatabaseIndexAccess& access,
                                                           std::string_view path) {
    const std::string text = ReadDatabaseIndex(access);
    std::optional<DatabaseIndexRecord> record = FindDatabaseIndexRecord(text, path);
    if (!record && !DatabaseIndexReadsWhole(text))
        throw ui::DamagedFile(access.indexPath);
    return record;
}

SealState VerifyDatabaseSeal(const DatabaseIndexAccess& access, const std::string& databasePath) {
    const std::optional<DatabaseIndexRecord> record = FindDatabaseIndexRecord(access, databasePath);
    if (!record)
        return SealState::NoRecord;
    return SealOfFile(databasePath) == record->seal ? SealState::Match : SealState::Changed;
}

void StoreDatabaseIndex(const DatabaseIndexAccess& access, std::string_view text,
                        bool indexWasMissing) {
    EncryptFromMemory(access.indexPath, text, access.key, access.iv);
    if (!indexWasMissing && DatabaseIndexReadsWhole(text))
        RefreshDatabaseIndexCopy(access.indexPath);
}

namespace {

// The copy's text, when it reads whole; none when it is missing, can't be read or is damaged too.
std::optional<std::string> WholeCopyText(const DatabaseIndexAccess& access) {
    try {
        DecryptedText copy =
            DecryptToMemory(DatabaseIndexCopyPath(access.indexPath), access.key, access.iv,
                            StoreCall{MissingInput::Silent, {}, nullptr, nullptr});
        if (copy.missing || !DatabaseIndexReadsWhole(copy.text))
            return std::nullopt;
        return std::move(copy.text);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

// Whether the index, before and after the change, may go over the copy: it reads whole, and a
// record the copy holds is not missing from it, as it is from an index cut short where a line
// ends (which still reads whole).
bool IndexMayGoOverCopy(std::string_view before, std::string_view after,
                        const std::optional<std::string>& copy) {
    if (!DatabaseIndexReadsWhole(before) || !DatabaseIndexReadsWhole(after))
        return false;
    if (!copy)
        return true;
    for (const std::string_view line : platform::SplitLines(*copy))
        if (const auto record = ParseDatabaseIndexRecord(line);
            record && !FindDatabaseIndexRecord(before, record->path))
            return false;
    return true;
}

} // namespace

CopyAfterChange DatabaseIndexCopyAfter(const DatabaseIndexAccess& access, std::string_view before,
                                       std::string_view after, const IndexChange& change) {
    const std::optional<std::string> copy = WholeCopyText(access);
    if (IndexMayGoOverCopy(before, after, copy))
        return {true, std::nullopt};
    if (!copy)
        return {};
    std::string changed = change(*copy);
    if (!DatabaseIndexReadsWhole(changed))
        return {};
    return {false, std::move(changed)};
}

namespace {

// Reads the index, stores it changed, and keeps the copy the last index that read whole with
// every change made since.
void ChangeDatabaseIndex(const DatabaseIndexAccess& access, const IndexChange& change) {
    const DecryptedText index = ReadDatabaseIndexForChange(access);
    const std::string text = change(index.text);
    EncryptFromMemory(access.indexPath, text, access.key, access.iv);
    if (index.missing)
        return; // the copy may hold what the lost index held
    const CopyAfterChange copy = DatabaseIndexCopyAfter(access, index.text, text, change);
    if (copy.followsIndex) {
        RefreshDatabaseIndexCopy(access.indexPath);
    } else if (copy.text) {
        try {
            EncryptFromMemory(DatabaseIndexCopyPath(access.indexPath), *copy.text, access.key,
                              access.iv);
        } catch (const platform::FileError&) {
            // The copy stays as it was: the last good index, only without this change.
        }
    }
}

} // namespace

void RefreshDatabaseIndexCopy(const std::string& indexPath) {
    const std::string copy = DatabaseIndexCopyPath(indexPath);
    try {
        platform::CopyFileAtomically(indexPath, copy);
    } catch (const platform::FileError&) {
        platform::RemoveIfExists(copy);
    }
}

void PutBackDatabaseIndexCopy(const std::string& indexPath) {
    platform::CopyFileAtomically(DatabaseIndexCopyPath(indexPath), indexPath);
}

void RewriteDatabaseIndex(const DatabaseIndexAccess& access, const IndexTransform& transform) {
    ChangeDatabaseIndex(access, [&transform](std::string_view text) {
        return TransformDatabaseIndexText(text, transform);
    });
}

namespace {

// Re-seals the database's record with the seal of storedFile (the database file, or its new
// version): sealWritten when the caller digested storedFile as it wrote it, else read from it.
IndexTransform ResealWith(const std::string& databasePath, const std::string& storedFile,
                          std::optional<std::string> sealWritten = std::nullopt) {
    return [&databasePath, &storedFile, sealWritten](std::string_view line) {
        if (!LineIsRecordOf(line, databasePath))
            return std::string(line);
        return ResealedRecordLine(line, sealWritten ? *sealWritten : SealOfFile(storedFile));
    };
}

} // namespace

std::string PrepareDatabaseIndexReseal(const DatabaseIndexAccess& access,
                                       const std::string& databasePath, PreparedCommit& commit,
                                       const std::optional<std::string>& newVersionSeal,
                                       std::string_view newRecord) {
    const std::vector<std::string>& prepared = commit.preparedTargets();
    const bool newVersion =
        std::find(prepared.begin(), prepared.end(), databasePath) != prepared.end();
    const std::string sealed =
        newVersion ? PreparedCommit::preparedPath(databasePath) : databasePath;
    // Inside the commit, whose planning finished any commit left pending before it.
    const DecryptedText index = DecryptDatabaseIndex(access);
    const IndexTransform reseal =
        ResealWith(databasePath, sealed, newVersion ? newVersionSeal : std::nullopt);
    const IndexChange change = [&](std::string_view before) {
        std::string text = TransformDatabaseIndexText(before, reseal);
        if (!newRecord.empty() && !FindDatabaseIndexRecord(before, databasePath)) {
            if (!text.empty() && text.back() != '\n')
                text += '\n'; // the record must not run into the last line
            // Sealed as it is appended, it keeps the appended line's CR LF; a later re-seal
            // rewrites it.
            text += platform::StripLineEnd(reseal(newRecord));
            text += platform::kCrLf;
        }
        return text;
    };
    const std::string text = change(index.text);
    EncryptFromMemory(PreparedCommit::preparedPath(access.indexPath), text, access.key, access.iv);
    commit.prepared(access.indexPath);
    // The database's backup store is tied to this commit of it, whether or not the commit
    // writes the store.
    if (const std::optional<DatabaseIndexRecord> record =
            FindDatabaseIndexRecord(text, databasePath))
        if (const std::optional<int64_t> number = record->backupNumber()) {
            const BackupStore store = BackupStoreOf(platform::DirName(access.indexPath), *number);
            if (std::find(prepared.begin(), prepared.end(), store.sealPath) == prepared.end())
                PrepareStoreSealFollowing(store, access.key, record->seal, commit);
        }
    if (index.missing)
        return text; // as ChangeDatabaseIndex: the copy may hold what the lost index held
    // The copy goes into place with the index, as ChangeDatabaseIndex keeps it.
    const std::string copyPath = DatabaseIndexCopyPath(access.indexPath);
    const CopyAfterChange copy = DatabaseIndexCopyAfter(access, index.text, text, change);
    if (copy.followsIndex) {
        commit.plan({copyPath});
        platform::CopyFileAtomically(PreparedCommit::preparedPath(access.indexPath),
                                     PreparedCommit::preparedPath(copyPath));
        commit.prepared(copyPath);
    } else if (copy.text) {
        commit.plan({copyPath});
        EncryptFromMemory(PreparedCommit::preparedPath(copyPath), *copy.text, access.key,
                          access.iv);
        commit.prepared(copyPath);
    }
    return text;
}

void UpdateDatabaseIndexDigest(const DatabaseIndexAccess& access, const std::string& databasePath) {
    RewriteDatabaseIndex(access, ResealWith(databasePath, databasePath));
}

void UpdateDatabaseIndexLastChecked(const DatabaseIndexAccess& access,
                                    const std::string& databasePath, platform::FileTime when) {
    RewriteDatabaseIndex(access, [&](std::string_view line) {
        if (!LineIsRecordOf(line, databasePath))
            return std::string(line);
        return LastCheckedRecordLine(line, when);
    });
}

void AppendDatabaseIndexRecord(const DatabaseIndexAccess& access, std::string_view recordLine) {
    ChangeDatabaseIndex(access, [recordLine](std::string_view text) {
        return std::string(text) + std::string(recordLine);
    });
}

void RemoveDatabaseIndexRecord(const DatabaseIndexAccess& access, const std::string& databasePath) {
    RewriteDatabaseIndex(access, [&](std::string_view line) {
        return LineIsRecordOf(line, databasePath) ? std::string() : std::string(line);
    });
}

} // namespace crypto
