/*
 * Turns a path's access list into the text a permissions database stores, and takes stored lines
 * apart again. A caller with lstat facts in hand enters through BuildPermissionsRecord, one
 * without them through CurrentPermissionsRecord, and both go on to fieldOf, which gives them the
 * same wording for the same list. The reader they pass carries its caches from path to path. On
 * the way back, SplitPermissionsRecord divides a line, and PermissionsShapeCheck and
 * PermissionsEntries work on the entries field.
 */
#include "permissions/PermissionsRecord.h"

#include "platform/AccessRights.h"
#include "platform/RecordText.h"

#include <cerrno>

namespace permissions {

namespace {

// The file generic mapping: read, write, execute and all, as one generic bit each.
struct GenericRight {
    uint32_t generic;
    uint32_t rights;
};
// None of the replacement values holds a generic bit, so one row's result never sets off another,
// and a mask with several generic bits gathers the rights of each.
constexpr GenericRight kGenericMapping[] = {
    {0x80000000, 0x120089},
    {0x40000000, 0x120116},
    {0x20000000, 0x1200A0},
    {0x10000000, 0x1F01FF},
};
constexpr uint32_t kSynchronize = 0x100000;

void AppendNoListText(std::string& entries) {
    entries += platform::kNoAclText;
    entries += platform::kFieldSeparator;
}

} // namespace

uint32_t NormaliseAccessMask(uint32_t mask) {
    for (const GenericRight& right : kGenericMapping)
        if (mask & right.generic)
            mask = (mask & ~right.generic) | right.rights;
    // Cleared last because every mapping brings it in: 0x80000000 becomes 0x120089 in the loop and
    // 0x20089 here.
    return mask & ~kSynchronize;
}

PermissionsRecordReader::PermissionsRecordReader() : acl_(std::string(kUnnamedAccount)) {}

PermissionsRecordReader::~PermissionsRecordReader() = default;

namespace {

// The field of what a read gave, its masks normalised in place.
std::string EntriesField(platform::AclReading& reading) {
    std::string entries;
    if (!reading.readable) {
        AppendNoListText(entries);
        return entries;
    }
    for (platform::AclEntry& entry : reading.entries) {
        entry.mask = NormaliseAccessMask(entry.mask);
        entries += platform::AclEntryText(entry);
        entries += platform::kFieldSeparator;
    }
    return entries;
}

} // namespace

std::string PermissionsRecordReader::fieldOf(const std::string& path,
                                             const platform::FileFacts& facts,
                                             const platform::ReachedAt* at) {
    platform::AclReading reading = acl_.read(path, facts, platform::ModeList::Deferred, at);
    // Tested before text is made: a deferred mode-only reading counts as readable but has no
    // entries, so EntriesField would give an empty field for it.
    if (!reading.modeOnly)
        return EntriesField(reading);
    const platform::FileFacts& modeFacts = reading.modeFacts;
    // The key uses the facts from the read's own second look, not the caller's older ones. 07777
    // drops the file type, so a file and a folder, both 0755 with the same owner and group, share
    // one text.
    const ModeKey key{modeFacts.mode & 07777u, modeFacts.uid, modeFacts.gid};
    if (const auto known = modeFields_.find(key); known != modeFields_.end())
        return known->second;
    platform::AclReading made = acl_.modeEntries(modeFacts);
    std::string entries = EntriesField(made);
    // A list that could not be made this time is not the mode's text for the next path.
    if (made.readable)
        modeFields_.emplace(key, entries);
    return entries;
}

std::string BuildPermissionsRecord(PermissionsRecordReader& reader, const std::string& path,
                                   const platform::FileFacts& facts, int folder,
                                   std::string_view name) {
    if (folder < 0)
        return reader.fieldOf(path, facts, nullptr);
    // AclReader hands the name to system calls through c_str(), so the view, which need not end in
    // a null, is copied into a string first.
    reader.reachedName_.assign(name);
    const platform::ReachedAt at{folder, reader.reachedName_};
    return reader.fieldOf(path, facts, &at);
}

std::optional<std::string> CurrentPermissionsRecord(PermissionsRecordReader& reader,
                                                    const std::string& path) {
    int err = 0;
    const std::optional<platform::FileFacts> facts = platform::TryStat(path, &err, &reader.folder_);
    if (facts) {
        const platform::ReachedAt at{reader.folder_.folder(), reader.folder_.name()};
        return reader.fieldOf(path, *facts, &at);
    }
    // Only ENOENT means gone; EACCES, for one, gives the no-list text, so the path still counts as
    // present.
    if (err == ENOENT)
        return std::nullopt;
    std::string entries;
    AppendNoListText(entries);
    return entries;
}

std::string PermissionsRecordLine(std::string_view path, std::string_view entries) {
    std::string line = platform::EscapeRecordText(path);
    line.reserve(line.size() + entries.size() + 3);
    line += platform::kFieldSeparator;
    line += entries;
    line += platform::kCrLf;
    return line;
}

PermissionsRecord SplitPermissionsRecord(std::string_view line) {
    line = platform::StripLineEnd(line);
    // The first separator ends the path; later ones end entries. Both views point into the line's
    // text and last no longer than it does.
    const size_t separator = line.find(platform::kFieldSeparator);
    if (separator == std::string_view::npos)
        return {line, {}};
    return {line.substr(0, separator), line.substr(separator + 1)};
}

namespace {

// Each entry up to its separator: the field, when not empty, ends with one.
bool HasEntriesShape(std::string_view entries) {
    while (!entries.empty()) {
        const size_t end = entries.find(platform::kFieldSeparator);
        if (end == std::string_view::npos || !platform::SplitAccessEntry(entries.substr(0, end)))
            return false;
        entries.remove_prefix(end + 1);
    }
    return true;
}

// The sound entries fields a shape check keeps: enough for every mode, owner and group of a
// machine, bounded for a database where each path has a list of its own.
constexpr size_t kKeptFields = 4096;

} // namespace

bool PermissionsShapeCheck::hasShape(std::string_view line) {
    const PermissionsRecord record = SplitPermissionsRecord(line);
    if (!platform::IsEscapedAbsolutePath(record.path))
        return false;
    if (soundFields_.find(record.entries) != soundFields_.end())
        return true;
    if (!HasEntriesShape(record.entries))
        return false;
    // Only a field that passed is copied in. Once the set is full, a new field is still taken
    // apart each time it comes.
    if (soundFields_.size() < kKeptFields)
        soundFields_.emplace(record.entries);
    return true;
}

std::vector<std::string_view> PermissionsEntries(std::string_view entries) {
    std::vector<std::string_view> split;
    while (!entries.empty()) {
        const size_t end = entries.find(platform::kFieldSeparator);
        // Without a separator, substr takes all that is left, so an unended last entry is still
        // returned, where HasEntriesShape refuses the field.
        split.push_back(entries.substr(0, end));
        if (end == std::string_view::npos)
            break;
        entries.remove_prefix(end + 1);
    }
    return split;
}

} // namespace permissions
