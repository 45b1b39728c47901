#include "store/DatabaseAccess.h"

#include "crypto/StorePaths.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "session/DatabaseKind.h"
#include "session/Settings.h"
#include "ui/Prompter.h"

#include <algorithm>

namespace store {

BackupCopySettings ReadBackupCopySettings(session::Settings& settings) {
    BackupCopySettings copies;
    copies.keepCopies = settings.isOn(session::Setting::BackupEachDatabase);
    copies.character = settings.text(session::Setting::BackupCharacter);
    copies.besideDatabase = settings.number(session::Setting::BackupBesideDatabase) != 0;
    if (!copies.besideDatabase)
        copies.folder = settings.text(session::Setting::BackupDatabaseFolder);
    return copies;
}

crypto::DatabaseIndexAccess IndexAccess(const std::string& backupFolder,
                                        const session::StoreContext& store,
                                        const crypto::StoreEntryPoint& decryptEntryPoint) {
    crypto::InstallationPaths paths;
    paths.backupFolder = backupFolder;
    return crypto::DatabaseIndexAccess{crypto::DatabaseIndexPath(paths), store.key, store.indexIv,
                                       crypto::CallFor(decryptEntryPoint, &store.prompter)};
}

bool PathsCollide(std::string_view newPath, std::string_view registeredPath) {
    if (newPath == registeredPath)
        return true;
    static const std::vector<std::string> kAttachedSuffixes = session::AttachedSuffixes();
    for (const std::string_view suffix : kAttachedSuffixes) {
        const auto attached = [suffix](std::string_view longer, std::string_view shorter) {
            return longer.size() == shorter.size() + suffix.size() &&
                   longer.substr(0, shorter.size()) == shorter &&
                   longer.substr(shorter.size()) == suffix;
        };
        if (attached(newPath, registeredPath) || attached(registeredPath, newPath))
            return true;
    }
    return false;
}

std::optional<std::string> RegisteredDatabaseAt(std::string_view path, std::string_view indexText) {
    for (const std::string_view line : platform::SplitLines(indexText)) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(line);
        if (record && PathsCollide(path, record->path))
            return record->path;
    }
    return std::nullopt;
}

std::vector<ComponentRecord> ComponentRecordsAfter(std::span<const std::string_view> lines,
                                                   size_t head) {
    std::vector<ComponentRecord> found;
    const std::optional<crypto::DatabaseIndexRecord> owner =
        crypto::ParseDatabaseIndexRecord(lines[head]);
    if (!owner || crypto::IsKindLetter(owner->kind))
        return found;
    size_t next = head + 1;
    for (const session::Component& part :
         session::KindRow(session::Kind::CompleteSystem).components) {
        if (next >= lines.size())
            break;
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(lines[next]);
        if (!record || record->kind != part.letter ||
            record->path != owner->path + std::string(part.letter))
            continue;
        found.push_back({next++, &part});
    }
    return found;
}

namespace {

// The lines of the index that are records of its complete systems' components, in order.
std::vector<size_t> ComponentLines(std::span<const std::string_view> lines) {
    std::vector<size_t> found;
    for (size_t i = 0; i < lines.size(); ++i)
        for (const ComponentRecord& component : ComponentRecordsAfter(lines, i))
            found.push_back(component.line);
    return found;
}

} // namespace

std::optional<std::string> CompleteSystemOfComponent(std::string_view indexText,
                                                     std::string_view path) {
    const std::vector<std::string_view> lines = platform::SplitLines(indexText);
    for (size_t i = 0; i < lines.size(); ++i)
        for (const ComponentRecord& component : ComponentRecordsAfter(lines, i))
            if (crypto::ParseDatabaseIndexRecord(lines[component.line])->path == path)
                return crypto::ParseDatabaseIndexRecord(lines[i])->path;
    return std::nullopt;
}

std::vector<std::string> ListRegisteredDatabases(const session::StoreContext& store,
                                                 ListedComponents components) {
    std::vector<std::string> paths;
    const std::optional<std::string> folder = store.backupFolder();
    if (!folder)
        return paths;
    crypto::DatabaseIndexAccess index = IndexAccess(*folder, store, crypto::kTrimmedTextDecrypt);
    try {
        const std::string text = crypto::ReadDatabaseIndex(index);
        const std::vector<std::string_view> lines = platform::SplitLines(text);
        const std::vector<size_t> left =
            components == ListedComponents::LeftOut ? ComponentLines(lines) : std::vector<size_t>{};
        for (size_t i = 0; i < lines.size(); ++i)
            if (const auto record = crypto::ParseDatabaseIndexRecord(lines[i]);
                record && std::ranges::find(left, i) == left.end())
                paths.push_back(record->path);
    } catch (const platform::FileError& error) {
        store.prompter.error(error.what());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace store
