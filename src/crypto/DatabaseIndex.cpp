#include "crypto/DatabaseIndex.h"

#include "crypto/FileDigest.h"
#include "crypto/PreparedCommit.h"
#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/Numbers.h"
#include "platform/RecordText.h"
#include "platform/SafeFile.h"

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

} // namespace

std::optional<int64_t> DatabaseIndexRecord::backupNumber() const {
    if (IsKindLetter(kind))
        return std::nullopt;
    return platform::ScanLeadingInteger(kind);
}

bool IsKindLetter(std::string_view kind) {
    return !kind.empty() && std::string_view("DPRS").find(kind.front()) != std::string_view::npos;
}

bool LineIsRecordOf(std::string_view line, std::string_view path) {
    line = platform::StripLineEnd(line);
    const std::string_view first = platform::FieldAt(line, 0);
    const std::string escaped = platform::EscapeRecordText(path);
    if (IsKindLetter(platform::FieldAt(line, 1)))
        return first == escaped;
    return EndsWithStarDigit(first, escaped);
}

std::optional<DatabaseIndexRecord> ParseDatabaseIndexRecord(std::string_view line) {
    const std::vector<std::string_view> fields =
        platform::SplitFields(platform::StripLineEnd(line));
    if (fields.size() < 5)
        return std::nullopt;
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
    std::string first = platform::EscapeRecordText(path);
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
        if (line.front() == ' ')
            continue;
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
    return FindDatabaseIndexRecord(ReadDatabaseIndex(access), path);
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
    if (!indexWasMissing)
        RefreshDatabaseIndexCopy(access.indexPath);
}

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
    const DecryptedText index = ReadDatabaseIndexForChange(access);
    StoreDatabaseIndex(access, TransformDatabaseIndexText(index.text, transform), index.missing);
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
                                       const std::optional<std::string>& newVersionSeal) {
    const std::vector<std::string>& prepared = commit.preparedTargets();
    const bool newVersion =
        std::find(prepared.begin(), prepared.end(), databasePath) != prepared.end();
    const std::string sealed =
        newVersion ? PreparedCommit::preparedPath(databasePath) : databasePath;
    // Inside the commit, whose planning finished any commit left pending before it.
    const DecryptedText index = DecryptDatabaseIndex(access);
    std::string text = TransformDatabaseIndexText(
        index.text, ResealWith(databasePath, sealed, newVersion ? newVersionSeal : std::nullopt));
    EncryptFromMemory(PreparedCommit::preparedPath(access.indexPath), text, access.key, access.iv);
    commit.prepared(access.indexPath);
    if (index.missing)
        return text; // as StoreDatabaseIndex: the copy may hold what the lost index held
    // The last good copy goes into place with the index it copies.
    const std::string copy = DatabaseIndexCopyPath(access.indexPath);
    commit.plan({copy});
    platform::CopyFileAtomically(PreparedCommit::preparedPath(access.indexPath),
                                 PreparedCommit::preparedPath(copy));
    commit.prepared(copy);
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
    const DecryptedText index = ReadDatabaseIndexForChange(access);
    StoreDatabaseIndex(access, index.text + std::string(recordLine), index.missing);
}

void RemoveDatabaseIndexRecord(const DatabaseIndexAccess& access, const std::string& databasePath) {
    RewriteDatabaseIndex(access, [&](std::string_view line) {
        return LineIsRecordOf(line, databasePath) ? std::string() : std::string(line);
    });
}

} // namespace crypto
