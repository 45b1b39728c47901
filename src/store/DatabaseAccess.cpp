/*
 * Answers questions about the Database Index from its plain text: which registered path a new name
 * collides with, and which records belong to a complete system. ComponentRecordsAfter walks one
 * family of records; ComponentLines and CompleteSystemOfComponent try it at each line as a
 * possible head, and ListRegisteredDatabases leaves out the lines so found. The lines are views,
 * so the index text must outlive them, and results refer to lines by position, so they hold only
 * for the same split of the same text.
 */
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
    // The folder is read only when it is used; for copies beside the database it keeps its default
    // value.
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
    // Built at the first call and kept, so the suffix views taken in the loop stay valid.
    static const std::vector<std::string> kAttachedSuffixes = session::AttachedSuffixes();
    for (const std::string_view suffix : kAttachedSuffixes) {
        // True when longer is exactly shorter plus the suffix. With a suffix "-s", "/d/one-s" is
        // attached to "/d/one" (8 = 6 + 2 and the tail matches), but "/d/one-st" is not.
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

// Gives the registered path of the first record that collides, which may differ from the path
// asked about.
std::optional<std::string> RegisteredDatabaseAt(std::string_view path, std::string_view indexText) {
    for (const std::string_view line : platform::SplitLines(indexText)) {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(line);
        if (record && PathsCollide(path, record->path))
            return record->path;
    }
    return std::nullopt;
}

namespace {

bool IsRecordOfComponent(const crypto::DatabaseIndexRecord& record, const std::string& owner,
                         const session::Component& component) {
    return record.kind == component.letter &&
           record.path == session::ComponentPath(owner, component.kind);
}

} // namespace

// Walks down from the head with two positions, next among the lines and place among the
// components. Neither moves back, so a component's record standing out of order ends the family
// instead of being taken. head must be less than lines.size(); it is not checked here.
std::vector<ComponentRecord> ComponentRecordsAfter(std::span<const std::string_view> lines,
                                                   size_t head,
                                                   const ComponentFileFound& fileFound) {
    std::vector<ComponentRecord> found;
    const std::optional<crypto::DatabaseIndexRecord> owner =
        crypto::ParseDatabaseIndexRecord(lines[head]);
    if (!owner || crypto::IsKindLetter(owner->kind))
        return found;
    const std::span<const session::Component> parts =
        session::KindRow(session::Kind::CompleteSystem).components;
    // The place, from first on, of the component whose record the line reads whole as.
    const auto placeOf = [&](size_t line, size_t first) -> std::optional<size_t> {
        const std::optional<crypto::DatabaseIndexRecord> record =
            crypto::ParseDatabaseIndexRecord(lines[line]);
        // The record is tested in the loop condition, so a line that does not parse gives no
        // place.
        for (size_t place = first; record && place < parts.size(); ++place)
            if (IsRecordOfComponent(*record, owner->path, parts[place]))
                return place;
        return std::nullopt;
    };
    // The place, from first up to last, of the component whose path a spoilt line shows; the
    // first itself for a line that shows none.
    const auto shownPlace = [&](size_t line, size_t first, size_t last) -> std::optional<size_t> {
        const std::optional<std::string> shown = crypto::LegiblePathOf(lines[line]);
        if (!shown)
            return first;
        for (size_t place = first; place <= last; ++place)
            if (*shown == session::ComponentPath(owner->path, parts[place].kind))
                return place;
        return std::nullopt;
    };
    size_t next = head + 1;
    size_t place = 0;
    while (place < parts.size() && next < lines.size()) {
        if (crypto::DatabaseIndexRecordReadsWhole(lines[next])) {
            const std::optional<size_t> at = placeOf(next, place);
            // A whole record that is no component from place on belongs to something else, so the
            // family ends here.
            if (!at)
                break;
            found.push_back({next++, &parts[*at]});
            place = *at + 1;
            continue;
        }
        // A run of spoilt lines: a spoilt block may hold a line end too, so one record may take
        // two lines. Before a later component's record, it is the records of those between.
        size_t after = next;
        while (after < lines.size() && !crypto::DatabaseIndexRecordReadsWhole(lines[after]))
            ++after;
        std::optional<size_t> later;
        // Searched from place + 1 because the spoilt run must stand for at least the component at
        // place. With place 1 and component 3's record after the run, later is 3 and last is 2:
        // the run may stand for components 1 and 2.
        if (after < lines.size())
            later = placeOf(after, place + 1);
        const size_t last = later ? *later - 1 : parts.size() - 1;
        for (; next < after; ++next) {
            const std::optional<size_t> at = shownPlace(next, place, last);
            // A later component's record is proof enough that the run belongs to this family.
            // Without one, the component's file must be on disk, and a caller that gives no
            // fileFound has the line refused.
            const bool taken =
                at && (later || (fileFound &&
                                 fileFound(session::ComponentPath(owner->path, parts[*at].kind))));
            if (!taken)
                return found;
            // place stays on this component instead of passing it, so a second spoilt line that
            // shows no path counts as the rest of the same record.
            place = *at;
            found.push_back({next, &parts[place], true});
        }
        // With a later record, next already stands on it and the next round takes it. Without one,
        // the line after the run is no later component's record, so the walk ends.
        place = later ? *later : place + 1;
    }
    return found;
}

std::vector<size_t> ComponentLines(std::span<const std::string_view> lines) {
    std::vector<size_t> found;
    // Heads are tried from the top down and each walk adds rising line numbers;
    // ListRegisteredDatabases needs that ascending order for its binary search.
    for (size_t i = 0; i < lines.size(); ++i)
        for (const ComponentRecord& component : ComponentRecordsAfter(lines, i))
            found.push_back(component.line);
    return found;
}

std::optional<std::string> CompleteSystemOfComponent(std::string_view indexText,
                                                     std::string_view path) {
    const std::vector<std::string_view> lines = platform::SplitLines(indexText);
    // Parsing the head again needs no check: ComponentRecordsAfter gives components only for a
    // head that parsed. Spoilt lines are passed over, since they do not read as the record of a
    // path.
    for (size_t i = 0; i < lines.size(); ++i)
        for (const ComponentRecord& component : ComponentRecordsAfter(lines, i))
            if (!component.spoilt && crypto::LineIsRecordOf(lines[component.line], path))
                return crypto::ParseDatabaseIndexRecord(lines[i])->path;
    return std::nullopt;
}

std::vector<std::string> ListRegisteredDatabases(const session::StoreContext& store) {
    std::vector<std::string> paths;
    const std::optional<std::string> folder = store.backupFolder();
    if (!folder)
        return paths;
    crypto::DatabaseIndexAccess index = IndexAccess(*folder, store, crypto::kTrimmedTextDecrypt);
    try {
        const std::string text = crypto::ReadDatabaseIndex(index);
        const std::vector<std::string_view> lines = platform::SplitLines(text);
        const std::vector<size_t> components = ComponentLines(lines);
        // Both tests use the line's position, so components must come from this same split.
        for (size_t i = 0; i < lines.size(); ++i)
            if (const auto record = crypto::ParseDatabaseIndexRecord(lines[i]);
                record && !std::ranges::binary_search(components, i))
                paths.push_back(record->path);
    } catch (const platform::FileError& error) {
        // The error is shown here and not passed on; a failed read has added no path, so the
        // caller gets an empty list.
        store.prompter.error(error.what());
    }
    // Puts index order into plain string order, in which "B" comes before "a".
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace store
