#include "schedule/EarlierBuildTexts.h"

#include "crypto/DatabaseIndex.h"
#include "crypto/EarlierBuildMark.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/FileFacts.h"
#include "platform/RecordText.h"
#include "schedule/LogLayout.h"
#include "session/KindReport.h"
#include "store/CheckingSchedule.h"

#include <algorithm>
#include <vector>

namespace schedule {

namespace {

struct StoredText {
    std::string path;
    crypto::Iv iv;
    // The text converted, when it needs it and reads whole once converted; else none. Given the
    // databases the index records.
    std::optional<std::string> (*converted)(std::string_view text,
                                            const std::vector<std::string>& databases);
    // Told by the mark, not by what it holds.
    bool markedOnly = true;
};

struct Converted {
    const StoredText* file;
    std::string text;
};

bool NamesAFile(const std::string& path) {
    const std::optional<platform::FileFacts> file = platform::TryStat(path);
    return file && file->isRegular();
}

// A schedule line whose name the conversion escapes names a database the index records or a file
// that is there: a spoilt block reads as an odd name, or merges two lines, about once in ten, and
// names neither.
std::optional<std::string> ConvertedSchedule(std::string_view text,
                                             const std::vector<std::string>& databases) {
    if (store::ScheduleReadsAsWritten(text))
        return std::nullopt;
    std::string converted = platform::Utf8RecordText(text);
    if (!store::ScheduleReadsAsWritten(converted))
        return std::nullopt;
    for (const std::string& path : store::SchedulePaths(converted))
        if (!platform::IsStoredText(platform::EscapeRecordText(path)) &&
            std::ranges::find(databases, path) == databases.end() && !NamesAFile(path))
            return std::nullopt;
    return converted;
}

// A log reads whole under the earlier build's rule first, so that the bytes the conversion
// escapes lie in names: escaped, noise where a number or a word was would read as text.
std::optional<std::string> ConvertedLog(std::string_view text, const std::vector<std::string>&) {
    if (LogReadsAsWritten(text) || !LogReadsUnderEarlierRule(text))
        return std::nullopt;
    std::string converted = platform::Utf8RecordText(text);
    if (!LogReadsAsWritten(converted))
        return std::nullopt;
    return converted;
}

std::optional<std::string> ConvertedIndex(std::string_view text, const std::vector<std::string>&) {
    return crypto::ConvertedDatabaseIndex(text);
}

// The databases the index records, as it reads once converted.
std::vector<std::string> RecordedDatabases(const crypto::InstallationPaths& folders,
                                           const crypto::FileKey& key) {
    std::vector<std::string> paths;
    try {
        const crypto::StoreCall missingIsEmpty{crypto::MissingInput::Silent, {}, nullptr, nullptr};
        const std::string text = crypto::DecryptToMemory(crypto::DatabaseIndexPath(folders), key,
                                                         crypto::IndexIv(), missingIsEmpty)
                                     .text;
        const std::string index = crypto::ConvertedDatabaseIndex(text).value_or(text);
        for (const std::string_view line : platform::SplitLines(index))
            if (const auto record = crypto::ParseDatabaseIndexRecord(line))
                paths.push_back(record->path);
    } catch (const platform::FileError&) {
        // None recorded: a converted name must then name a file that is there.
    }
    return paths;
}

// The file's text converted, when an earlier build wrote it so; nothing when it needs no
// conversion or no conversion makes it read.
std::optional<std::string> ConvertedText(const StoredText& file, const crypto::FileKey& key,
                                         const std::string& installFolder,
                                         const std::vector<std::string>& databases) {
    if (file.markedOnly && !crypto::EarlierBuildWrote(file.path, installFolder))
        return std::nullopt;
    const crypto::StoreCall missingIsEmpty{crypto::MissingInput::Silent, {}, nullptr, nullptr};
    const std::string text = crypto::DecryptToMemory(file.path, key, file.iv, missingIsEmpty).text;
    return file.converted(text, databases);
}

// None without the folders they lie in: these names are never looked for in the current folder.
// The Database Index and its copy are told by what they hold: each path converted names its
// database, which no spoilt block does.
std::vector<StoredText> EarlierBuildFiles(const crypto::InstallationPaths& folders) {
    if (folders.backupFolder.empty() || folders.checkingScheduleFolder.empty())
        return {};
    const std::string indexPath = crypto::DatabaseIndexPath(folders);
    return {
        {crypto::CheckingSchedulePath(folders), crypto::ScheduleIv(), ConvertedSchedule},
        {crypto::CheckingLogPath(folders), crypto::LogIv(), ConvertedLog},
        {crypto::SessionLogPath(folders), crypto::LogIv(), ConvertedLog},
        {indexPath, crypto::IndexIv(), ConvertedIndex, false},
        {crypto::DatabaseIndexCopyPath(indexPath), crypto::IndexIv(), ConvertedIndex, false},
    };
}

} // namespace

void LeaveEarlierBuildMark(const crypto::InstallationPaths& folders) {
    std::vector<std::string> files = session::CurrentReportFiles(folders.installFolder);
    for (const StoredText& file : EarlierBuildFiles(folders))
        if (file.markedOnly)
            files.push_back(file.path);
    crypto::LeaveEarlierBuildMark(folders.installFolder, files);
}

bool OpensOnceConverted(const crypto::InstallationPaths& folders, const std::string& path,
                        const crypto::FileKey& key) {
    for (const StoredText& file : EarlierBuildFiles(folders))
        if (file.path == path)
            return ConvertedText(file, key, folders.installFolder, RecordedDatabases(folders, key))
                .has_value();
    return false;
}

void ConvertEarlierBuildTexts(const crypto::InstallationPaths& folders,
                              const crypto::FileKey& key) {
    const std::vector<StoredText> files = EarlierBuildFiles(folders);
    try {
        const std::vector<std::string> databases = RecordedDatabases(folders, key);
        std::vector<Converted> converted;
        for (const StoredText& file : files)
            if (std::optional<std::string> text =
                    ConvertedText(file, key, folders.installFolder, databases))
                converted.push_back({&file, std::move(*text)});
        if (converted.empty())
            return;
        crypto::PreparedCommit commit(folders.backupFolder, crypto::CommitKind::Conversion);
        std::vector<std::string> targets;
        for (const Converted& one : converted)
            targets.push_back(one.file->path);
        commit.plan(targets);
        for (const Converted& one : converted) {
            crypto::EncryptFromMemory(crypto::PreparedCommit::preparedPath(one.file->path),
                                      one.text, key, one.file->iv);
            commit.prepared(one.file->path);
        }
        commit.commit();
        crypto::ForgetRewrittenFiles(folders.installFolder);
    } catch (const platform::FileError&) {
        // Each file stays as it was (or, once the commit has said so, goes into place at the
        // next start); its reader names it when it is used.
    }
}

} // namespace schedule
