/*
 * Tells whether the install folder's access entries differ from the list kept in an encrypted
 * record, and can take rights away from the folder. A comparison reads the record first, then the
 * folder, and tests the two as text; readFolder leaves the folder's text in current_, where
 * compare picks it up. The start-up check and the check command share compare and differ in the
 * conditions they set around it. File errors on the record are shown through the prompter and
 * become a result, not an exception.
 */
#include "session/FolderPermissions.h"

#include "crypto/EncryptedFile.h"
#include "crypto/StorePaths.h"
#include "platform/AccessRights.h"
#include "platform/FileError.h"
#include "platform/RecordText.h"
#include "session/StoreContext.h"
#include "ui/FailureText.h"
#include "ui/Prompter.h"

#include <algorithm>

namespace session {

using platform::AclEntry;

namespace {

constexpr uint32_t kAllRights =
    platform::kReadRights | platform::kWriteRights | platform::kExecuteRights;

// The owner's domain word, of the access or the default list, with or without an id after it.
bool IsOwnerDomain(std::string_view domain) {
    // The prefix is 8 characters with its space, so "Default Owner 1000" is tested as "Owner 1000"
    // and matches. The space in the second test keeps a word such as "Ownership" out.
    if (domain.starts_with("Default "))
        domain.remove_prefix(8);
    return domain == "Owner" || domain.starts_with("Owner ");
}

// IsRootEntry looks at the id for these four tags alone, so an entry of another tag whose id
// happens to be 0 is not taken for root's.
bool IsNamedOrObject(AclEntry::Tag tag) {
    return tag == AclEntry::Tag::Owner || tag == AclEntry::Tag::User ||
           tag == AclEntry::Tag::OwningGroup || tag == AclEntry::Tag::Group;
}

std::string RecordPath(const std::string& installFolder) {
    return crypto::ProgramPermissionsPath(
        {.backupFolder = {}, .checkingScheduleFolder = {}, .installFolder = installFolder});
}

} // namespace

const std::array<PermissionColumn, 16>& PermissionColumns() {
    // ColumnGranted depends on this order: places 0 and 1 are text, place 2 is worked out per row,
    // and from place 3 on the title is also the name by which the right is looked up. Renaming or
    // moving a column changes that lookup, not just the display.
    static const std::array<PermissionColumn, 16> kColumns = {{
        {"Account", 100},
        {"Domain", 120},
        {"Full Control", 64},
        {"Read", 38},
        {"Write", 38},
        {"Execute", 52},
        {"List Folder", 60},
        {"Traverse Folder", 86},
        {"Create Files", 68},
        {"Create Folders", 82},
        {"Delete", 44},
        {"Delete Subfolders/Files", 124},
        {"Read Permissions", 98},
        {"Change Permissions", 110},
        {"Read Attributes", 86},
        {"Change Attributes", 100},
    }};
    return kColumns;
}

bool ColumnGranted(const PermissionRow& row, int column) {
    // "Full Control" is the owner's own rule; every other column is the right of its title.
    static const std::array<uint32_t, 16> kColumnRights = [] {
        std::array<uint32_t, 16> rights{};
        // Runs once, on the first call. A title that names no right makes value() throw instead of
        // leaving a zero, which would show the column as granted in every row.
        for (size_t column = 3; column < rights.size(); ++column)
            rights[column] = platform::AccessRightBits(PermissionColumns()[column].title).value();
        return rights;
    }();
    if (column == 2)
        return row.fullControl;
    // The bounds are tested before the index is used. The two text columns are never granted.
    if (column < 3 || column > 15)
        return false;
    const uint32_t rights = kColumnRights[static_cast<size_t>(column)];
    // A right may consist of several bits, and all of them have to be set; a part of them doesn't
    // count.
    return (row.mask & rights) == rights;
}

// The low three bits are read, write and execute. An owner with 7 has full control and one with 6
// doesn't; a group with 7 doesn't either, because of its tag.
bool HasFullControl(const AclEntry& entry) {
    return entry.tag == AclEntry::Tag::Owner && (entry.permissions & 7) == 7;
}

// Id 0 is root, both as a user and as a group.
bool IsRootEntry(const AclEntry& entry) {
    return IsNamedOrObject(entry.tag) && entry.id == 0;
}

bool NeedsStrengthening(const AclEntry& entry) {
    // The mask only limits what named entries grant, and the Mode entry grants nothing.
    if (entry.tag == AclEntry::Tag::Mask || entry.tag == AclEntry::Tag::Mode)
        return false;
    // A user entry for id 1000 with 5 needs it; the same entry with 0 grants nothing and is left
    // alone, as is one for id 0 with 7.
    return (entry.permissions & 7) != 0 && !HasFullControl(entry) && !IsRootEntry(entry);
}

bool NeedsStrengthening(const std::vector<AclEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(),
                       [](const AclEntry& entry) { return NeedsStrengthening(entry); });
}

PermissionRow RowOf(const AclEntry& entry) {
    return {entry.account, entry.domain, entry.mask, HasFullControl(entry)};
}

// No value means the text is damaged, while an empty list is a valid record without entries. Such
// a record arrives as a lone LF, because ReadPermissionsRecordText puts one after the trimmed
// text.
std::optional<std::vector<PermissionRow>> RowsOfRecord(std::string_view text) {
    std::vector<PermissionRow> rows;
    // Every line ends with LF, the last one too; an empty record has no line at all.
    if (text.empty() || text == "\n")
        return rows;
    // With a final LF assured, the find in the loop always succeeds, so end + 1 never runs past
    // the text.
    if (!text.ends_with('\n'))
        return std::nullopt;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        const std::optional<platform::AccessEntryParts> parts = platform::SplitAccessEntry(line);
        // One line that doesn't split, or that has a bit outside the known rights, rejects the
        // whole record instead of giving a partial list.
        if (!parts || (parts->mask & ~kAllRights) != 0)
            return std::nullopt;
        PermissionRow row;
        // Unescaping comes after the split, so a character restored here can't be taken for a line
        // end or a separator between fields.
        row.account = platform::UnescapeRecordText(parts->account);
        row.domain = platform::UnescapeRecordText(parts->domain);
        row.mask = parts->mask;
        // The record's text carries no tag, so the owner is recognised by the domain word. This
        // has to agree with HasFullControl, which decides the same for rows made from the folder
        // itself.
        row.fullControl = IsOwnerDomain(row.domain) && (row.mask & kAllRights) == kAllRights;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Compare tests this text for equality, so the same entries in another order count as a change
// too.
std::string FolderPermissionsText(const std::vector<AclEntry>& entries) {
    std::string text;
    for (const AclEntry& entry : entries)
        text += platform::AclEntryText(entry) + "\n";
    return text;
}

std::vector<AclEntry> StrengthenedEntries(const std::vector<AclEntry>& entries) {
    std::vector<AclEntry> kept;
    for (const AclEntry& entry : entries) {
        if (!NeedsStrengthening(entry)) {
            kept.push_back(entry);
            continue;
        }
        // Entries for a named user or group can be left out of a list altogether. The owner,
        // owning group and others entries are mandatory in a POSIX list, so those stay and lose
        // their rights below.
        if (entry.tag == AclEntry::Tag::User || entry.tag == AclEntry::Tag::Group)
            continue;
        AclEntry withoutRights = entry;
        // Both fields are cleared because they are read separately: the strengthening tests use
        // permissions, while the rows shown use mask.
        withoutRights.permissions = 0;
        withoutRights.mask = 0;
        kept.push_back(std::move(withoutRights));
    }
    return kept;
}

// ---------------------------------------------------------------------------------------------

FolderPermissions::FolderPermissions(const StoreContext& store, const crypto::Iv& logIv)
    : store_(store), logIv_(logIv), prompter_(store.prompter) {}

std::optional<std::string> FolderPermissions::installFolder() {
    // Only a known folder is remembered; after an empty answer the next call asks the store again.
    if (!folder_)
        folder_ = store_.installFolder();
    return folder_;
}

std::optional<std::vector<AclEntry>> FolderPermissions::readFolder() {
    const std::optional<std::string> folder = installFolder();
    if (!folder)
        return std::nullopt;
    const std::optional<platform::FileFacts> facts = platform::TryStat(*folder);
    platform::AclReading reading;
    if (facts)
        reading = platform::AclReader(std::string(kUnnamedFolderAccount)).read(*folder, *facts);
    if (!reading.readable) {
        prompter_.error(std::string(kUnableToAscertainPermissions));
        return std::nullopt;
    }
    // The text is made before the entries are moved out. On the failing returns above, current_
    // keeps what it had, which is why compare clears it first.
    current_ = FolderPermissionsText(reading.entries);
    return std::move(reading.entries);
}

bool FolderPermissions::volumeKeepsPermissions() {
    const std::optional<std::string> folder = installFolder();
    if (!folder)
        return false;
    if (platform::KeepsAcls(*folder))
        return true;
    // The message is shown only when the volume is the reason; an unknown install folder returns
    // false above without it.
    prompter_.inform(std::string(kNoPermissionsVolumeMessage));
    return false;
}

bool FolderPermissions::store(std::string_view text) {
    const std::optional<std::string> folder = installFolder();
    if (!folder)
        return false;
    const std::string path = RecordPath(*folder);
    try {
        crypto::EncryptFromMemory(path, text, store_.key, logIv_);
        return true;
    } catch (const platform::FileError& error) {
        prompter_.error(ui::CouldntText("write", path, error.causeName()));
        return false;
    }
}

std::optional<std::string> ReadPermissionsRecordText(const std::string& path,
                                                     const crypto::FileKey& key,
                                                     const crypto::Iv& logIv) {
    // A missing file gives no value and no message, since a folder not yet recorded is an ordinary
    // case. Other file errors pass through as FileError for the caller to catch.
    crypto::DecryptedText record = crypto::DecryptToMemory(
        path, key, logIv, crypto::StoreCall{crypto::MissingInput::Silent, {}, nullptr, nullptr},
        crypto::EndRule::Trimmed);
    if (record.missing)
        return std::nullopt;
    // The trimmed text lacks its final LF; the record's text had one after every line.
    return std::move(record.text) + "\n";
}

FolderPermissions::RecordRead FolderPermissions::readRecord(std::string& text) {
    const std::optional<std::string> folder = installFolder();
    if (!folder)
        return RecordRead::Failed;
    const std::string path = RecordPath(*folder);
    try {
        std::optional<std::string> record = ReadPermissionsRecordText(path, store_.key, logIv_);
        if (!record)
            return RecordRead::Missing;
        // Set before the text is tested, so the caller's string is filled for Damaged as well as
        // for Read.
        text = std::move(*record);
        if (!RowsOfRecord(text)) {
            prompter_.error(ui::DamagedFileText(path) + "\n" + std::string(kRecordFolderAnewOffer));
            return RecordRead::Damaged;
        }
        return RecordRead::Read;
    } catch (const platform::FileError& error) {
        // A record that cannot be read is named and kept, and never reads as a change.
        prompter_.error(ui::CouldntText("read", path, error.causeName()));
        return RecordRead::Failed;
    }
}

bool FolderPermissions::databasesRegistered() {
    const std::optional<std::string> backupFolder = store_.backupFolder();
    // An unknown backup folder counts as having databases, so it doesn't by itself turn a start-up
    // comparison into NoRecord. A missing or zero-length index does.
    if (!backupFolder)
        return true;
    const std::optional<platform::FileFacts> index =
        platform::TryStat(platform::InFolder(*backupFolder, crypto::kDatabaseIndexName));
    return index && index->size > 0;
}

FolderComparison FolderPermissions::compare(bool needDatabases) {
    FolderComparison result;
    current_.clear();
    std::string previous;
    switch (readRecord(previous)) {
    case RecordRead::Missing:
        result.outcome = FolderComparison::Outcome::NoRecord;
        return result;
    case RecordRead::Failed:
        return result;
    case RecordRead::Damaged:
        result.outcome = FolderComparison::Outcome::Damaged;
        return result;
    case RecordRead::Read:
        break;
    }
    std::optional<std::vector<AclEntry>> now = readFolder();
    if (!now)
        return result;
    // Asked only after both reads, so a damaged record or unreadable permissions are still told
    // when no database is registered.
    if (needDatabases && !databasesRegistered()) {
        result.outcome = FolderComparison::Outcome::NoRecord;
        return result;
    }
    result.outcome = FolderComparison::Outcome::Compared;
    if (previous != current_)
        result.headline = kFolderPermissionsChangedHeadline;
    result.now = std::move(*now);
    // The value is certain to be there, because readRecord returns Read only after this same text
    // has parsed. The rows are made before previous is moved away on the next line.
    result.previousRows = std::move(*RowsOfRecord(previous));
    result.previousText = std::move(previous);
    return result;
}

FolderComparison FolderPermissions::startupCheck() {
    return compare(true);
}

FolderComparison FolderPermissions::checkCommand() {
    // Without kept permissions there is nothing to compare, so the default result goes back after
    // the message.
    if (!volumeKeepsPermissions())
        return {};
    return compare(false);
}

std::optional<std::vector<AclEntry>> FolderPermissions::strengthen() {
    const std::optional<std::vector<AclEntry>> entries = readFolder();
    if (!entries)
        return std::nullopt;
    const std::optional<std::string> folder = installFolder();
    try {
        // The folder is known here: readFolder could not have succeeded without it, and
        // installFolder remembers it.
        platform::WriteAcl(*folder, StrengthenedEntries(*entries), true);
    } catch (const platform::FileError&) {
        // As designed, a refused write says nothing: the list read next shows what is in place.
    }
    // Reading again gives the list actually in force, whether or not the write took effect, and
    // brings current_ up to date with it.
    return readFolder();
}

} // namespace session
