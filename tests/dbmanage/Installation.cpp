/*
 * Builds a temporary installation on disk and gives tests plain-text access to its encrypted
 * stores. The constructor makes the folders, puts the key and vectors into the frame state, points
 * the settings at those folders and stores an empty index and schedule. From then on each write
 * method encrypts with the key and vector its matching read method decrypts with, so text makes a
 * round trip through real files.
 */
#include "Installation.h"

#include "app/ConfigValues.h"
#include "crypto/EncryptedFile.h"
#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"
#include "platform/RecordText.h"

#include <algorithm>
#include <filesystem>

namespace dbmanage_test {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (const std::string_view line : platform::SplitLines(text))
        lines.emplace_back(line);
    return lines;
}

Installation::Installation() {
    std::filesystem::create_directories(backupFolder());
    std::filesystem::create_directories(scheduleFolder());
    std::filesystem::create_directories(dbFolder());
    // The key and vectors have to be in place before writeIndex and writeSchedule run at the end,
    // since both encrypt with them.
    frame.m_fileKey = crypto::DeriveFileKey("password");
    frame.m_indexIv = crypto::IndexIv();
    frame.m_scheduleIv = crypto::ScheduleIv();
    setConfig("Backup\\Backup Files Directory", backupFolder());
    setConfig("Checking Schedule Directory", scheduleFolder());
    setConfig("Backup\\Backup Database Index", "5");
    setConfig("Config1", "~");
    setConfig("Config2", "1");
    setConfig("Config3", "");
    setConfig("Config4", "1");
    setConfig("Config5", "1");
    setConfig("Config17", "N");
    writeIndex("");
    writeSchedule("");
}

void Installation::setConfig(const std::string& name, const std::string& text) {
    app::WriteConfigValueQuietly(name, text);
}

std::string Installation::config(const std::string& name) {
    return app::ReadConfigValue(name, prompter);
}

std::string Installation::indexText() {
    return crypto::DecryptToMemory(indexPath(), frame.m_fileKey, frame.m_indexIv,
                                   crypto::StoreCall{})
        .text;
}

void Installation::writeIndex(const std::string& text) {
    crypto::EncryptFromMemory(indexPath(), text, frame.m_fileKey, frame.m_indexIv);
}

std::string Installation::scheduleText() {
    // Reads with the Trimmed end rule, which the index and database readers do not pass.
    return crypto::DecryptToMemory(schedulePath(), frame.m_fileKey, frame.m_scheduleIv,
                                   crypto::StoreCall{}, crypto::EndRule::Trimmed)
        .text;
}

void Installation::writeSchedule(const std::string& text) {
    crypto::EncryptFromMemory(schedulePath(), text, frame.m_fileKey, frame.m_scheduleIv);
}

std::string Installation::databaseText(const std::string& path) {
    // The vector is computed from the path, so a database has to be read under the path it was
    // written with.
    return crypto::DecryptToMemory(path, frame.m_fileKey, crypto::DatabaseIv(path),
                                   crypto::StoreCall{})
        .text;
}

void Installation::writeDatabase(const std::string& path, const std::string& text) {
    crypto::EncryptFromMemory(path, text, frame.m_fileKey, crypto::DatabaseIv(path));
}

std::string Installation::backupIndexText(int number) {
    const std::string path = crypto::BackupIndexPath(backupFolder(), number);
    return crypto::DecryptToMemory(path, frame.m_fileKey, crypto::BackupIv(path),
                                   crypto::StoreCall{})
        .text;
}

std::string Installation::Record(const std::string& field1, const std::string& kind) {
    // The line end is added here, so records can be concatenated directly into an index text.
    return platform::JoinFieldsTerminated(
               {field1, kind, "30000000", "-1000", "d41d8cd98f00b204e9800998ecf8427e"}) +
           "\r\n";
}

std::vector<std::string> Installation::files() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_.path()))
        if (!entry.is_directory())
            found.push_back(entry.path().string().substr(root_.path().size() + 1));
    // Directory iteration has no defined order; sorting lets tests compare the list with a fixed
    // one.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace dbmanage_test
