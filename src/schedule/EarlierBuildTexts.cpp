#include "schedule/EarlierBuildTexts.h"

#include "crypto/EarlierBuildMark.h"
#include "crypto/EncryptedFile.h"
#include "crypto/PreparedCommit.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "schedule/LogLayout.h"
#include "session/KindReport.h"
#include "store/CheckingSchedule.h"

#include <vector>

namespace schedule {

namespace {

struct StoredText {
    std::string path;
    crypto::Iv iv;
    bool (*readsAsWritten)(std::string_view text);
};

struct Converted {
    const StoredText* file;
    std::string text;
};

// The file's text converted, when an earlier build wrote it so; nothing when it needs no
// conversion or no conversion makes it read.
std::optional<std::string> ConvertedText(const StoredText& file, const crypto::FileKey& key,
                                         const std::string& installFolder) {
    if (!crypto::EarlierBuildWrote(file.path, installFolder))
        return std::nullopt;
    const crypto::StoreCall missingIsEmpty{crypto::MissingInput::Silent, {}, nullptr, nullptr};
    const std::string text = crypto::DecryptToMemory(file.path, key, file.iv, missingIsEmpty).text;
    if (file.readsAsWritten(text))
        return std::nullopt;
    std::string converted = platform::Utf8RecordText(text);
    if (!file.readsAsWritten(converted))
        return std::nullopt;
    return converted;
}

// None without the folders they lie in: these names are never looked for in the current folder.
std::vector<StoredText> EarlierBuildFiles(const crypto::InstallationPaths& folders) {
    if (folders.backupFolder.empty() || folders.checkingScheduleFolder.empty())
        return {};
    return {
        {crypto::CheckingSchedulePath(folders), crypto::ScheduleIv(),
         store::ScheduleReadsAsWritten},
        {crypto::CheckingLogPath(folders), crypto::LogIv(), LogReadsAsWritten},
        {crypto::SessionLogPath(folders), crypto::LogIv(), LogReadsAsWritten},
    };
}

} // namespace

void LeaveEarlierBuildMark(const crypto::InstallationPaths& folders) {
    std::vector<std::string> files = session::CurrentReportFiles(folders.installFolder);
    for (const StoredText& file : EarlierBuildFiles(folders))
        files.push_back(file.path);
    crypto::LeaveEarlierBuildMark(folders.installFolder, files);
}

bool OpensOnceConverted(const crypto::InstallationPaths& folders, const std::string& path,
                        const crypto::FileKey& key) {
    for (const StoredText& file : EarlierBuildFiles(folders))
        if (file.path == path)
            return ConvertedText(file, key, folders.installFolder).has_value();
    return false;
}

void ConvertEarlierBuildTexts(const crypto::InstallationPaths& folders,
                              const crypto::FileKey& key) {
    const std::vector<StoredText> files = EarlierBuildFiles(folders);
    try {
        std::vector<Converted> converted;
        for (const StoredText& file : files)
            if (std::optional<std::string> text = ConvertedText(file, key, folders.installFolder))
                converted.push_back({&file, std::move(*text)});
        if (converted.empty())
            return;
        crypto::PreparedCommit commit(folders.backupFolder);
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
