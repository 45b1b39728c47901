#pragma once

#include "crypto/FileKey.h"
#include "platform/AclEntries.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Prompter;
}

// The permissions of the install folder: the folder's access-control list, the encrypted record
// "Permissions" of it, the comparison at start-up and on command, and Strengthen.
namespace session {

struct StoreContext;

inline constexpr std::string_view kUnableToAscertainPermissions =
    "Unable to ascertain permissions.";
inline constexpr std::string_view kFolderPermissionsChangedHeadline =
    "THE DARIRUDIZI FOLDER PERMISSIONS HAVE CHANGED!";
inline constexpr std::string_view kNoPermissionsVolumeMessage =
    "Your file system does not support permissions.\n\nA greater level of security can be "
    "acheived by using a file system with access control lists, such as ext4.";
inline constexpr std::string_view kStrengthenRecommendation =
    "Darirudizi can strengthen the access controls for the Darirudizi folder.\n\n"
    "Recommendation : Strengthen.";
// What the user can do about a damaged record, on the line after the sentence that names it.
inline constexpr std::string_view kRecordFolderAnewOffer =
    "Its rights are not shown. OK in the window that follows records the folder's permissions "
    "anew.";
// The account of an id that has no user or group entry.
inline constexpr std::string_view kUnnamedFolderAccount = "Unknown";

// One row of a permissions list, from the live list or from a line of the record.
struct PermissionRow {
    std::string account;
    std::string domain;
    uint32_t mask = 0;
    bool fullControl = false;
};

struct PermissionColumn {
    const char* title;
    int width;
};
// The sixteen columns of every permissions list.
const std::array<PermissionColumn, 16>& PermissionColumns();
// Whether the right or test of column 2..15 holds for the row.
bool ColumnGranted(const PermissionRow& row, int column);

// Full control: the owner's entry with read, write and execute (only the owner and root may change
// a folder's permissions).
bool HasFullControl(const platform::AclEntry& entry);
// Entries of uid 0 and gid 0, the owner's and owning group's when they are root among them.
bool IsRootEntry(const platform::AclEntry& entry);
// An entry that grants a right without full control and is not root's.
bool NeedsStrengthening(const platform::AclEntry& entry);
bool NeedsStrengthening(const std::vector<platform::AclEntry>& entries);

PermissionRow RowOf(const platform::AclEntry& entry);
// The rows of a record's text, one per line "account,domain,mask" and LF, the names escaped and the
// mask a decimal number of the rights an entry can give. Nothing when any line is not so: the
// record is damaged, and none of it is a right anyone had.
std::optional<std::vector<PermissionRow>> RowsOfRecord(std::string_view text);

// The text of the record at path under key and the log vector, each line ended by LF; nothing when
// there is no record. Throws platform::FileError when it can't be read. Whether it reads as
// written is RowsOfRecord's to say.
std::optional<std::string> ReadPermissionsRecordText(const std::string& path,
                                                     const crypto::FileKey& key,
                                                     const crypto::Iv& logIv);

// One line "account,domain,mask" and LF per entry.
std::string FolderPermissionsText(const std::vector<platform::AclEntry>& entries);

// The entries Strengthen leaves: root's and full-control entries as they are; other named
// entries removed; the owner, owning group and other, which cannot be removed, without rights.
std::vector<platform::AclEntry> StrengthenedEntries(const std::vector<platform::AclEntry>& entries);

// What a comparison of the folder with its record found.
struct FolderComparison {
    enum class Outcome {
        NoRecord, // nothing to compare with: the caller may offer to record
        Stopped,  // a message was shown; nothing more happens
        Compared, // the change window shows now and previous
        Damaged,  // the record does not read as written: it was named; the caller offers to
                  // record the folder anew
    };
    Outcome outcome = Outcome::Stopped;
    std::string headline; // empty when the folder is as recorded
    std::vector<platform::AclEntry> now;
    std::string previousText; // the record's text, each line ended by LF
    std::vector<PermissionRow> previousRows;
};

// The install folder's permissions and their record, for one operation.
class FolderPermissions {
public:
    FolderPermissions(const StoreContext& store, const crypto::Iv& logIv);

    // The folder's entries, or nothing after "Unable to ascertain permissions.".
    std::optional<std::vector<platform::AclEntry>> readFolder();
    // Whether the folder's file system keeps access-control lists; when not, the message is shown.
    bool volumeKeepsPermissions();
    // Replaces the record with the text; a failure is shown and the record stays as it was.
    bool store(std::string_view text);

    // The start-up check: NoRecord also while no database is registered (an empty Database
    // Index), so that every start then offers to record.
    FolderComparison startupCheck();
    // The check command: the window shows in every case once there is a record.
    FolderComparison checkCommand();
    // Takes the rights away that Strengthen takes, then reads the folder again.
    std::optional<std::vector<platform::AclEntry>> strengthen();

    // The current text of the folder, as the last reading found it.
    const std::string& currentText() const { return current_; }
    std::optional<std::string> installFolder();

private:
    enum class RecordRead { Missing, Failed, Damaged, Read };
    RecordRead readRecord(std::string& text);
    bool databasesRegistered();
    FolderComparison compare(bool needDatabases);

    const StoreContext& store_;
    crypto::Iv logIv_;
    ui::Prompter& prompter_;
    std::optional<std::string> folder_;
    std::string current_;
};

} // namespace session
