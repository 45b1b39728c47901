#pragma once

#include <cstddef>
#include <string_view>

// The words of the scheduled-checking log. Every pass writes its lines with these, the log's
// readers take a line only in a shape made of them (LogLayout), and the log viewer picks a line's
// picture by the same words, so a line written and a line recognised can never drift apart. A
// kind that logs new lines adds its words here and their shapes to the layout.
namespace schedule::logwords {

// Log and mail lines end CR LF, written explicitly whatever the platform.
inline constexpr std::string_view kLineEnd = "\r\n";

// The rule that closes every entry.
inline constexpr char kRuleCharacter = '_';
inline constexpr std::size_t kRuleLength = 85;

// The database line of an entry: kDatabase + path + one of the endings.
inline constexpr std::string_view kDatabase = "Database: ";
inline constexpr std::string_view kChecked = " checked.";
inline constexpr std::string_view kDoesNotExist = " does not exist!";
inline constexpr std::string_view kSealFailed = " has been changed and cannot be checked!";
inline constexpr std::string_view kNoIndexRecord =
    " has no record in the Database Index and cannot be checked!";
inline constexpr std::string_view kNotChecked = " was not checked!";

// A database or a listed file that could not be read: kCouldntCheck + path, then kReason + cause.
inline constexpr std::string_view kCouldntCheck = "Couldn't check ";
inline constexpr std::string_view kReason = "Reason: ";
// The reason given for a kind whose scheduled pass this version lacks:
// kNotInThisVersionBefore + kind name + kNotInThisVersionAfter.
inline constexpr std::string_view kNotInThisVersionBefore = "scheduled checking of ";
inline constexpr std::string_view kNotInThisVersionAfter = " databases is not in this version.";

inline constexpr std::string_view kCancelledMidCheck = "[ CANCELLED MID CHECK ]";

// The e-mail lines that close every entry.
inline constexpr std::string_view kEmailTurnedOff = "Email notification turned off.";
inline constexpr std::string_view kEmailEnabled = "Email notification enabled.";
inline constexpr std::string_view kEmailOnlyForModifications =
    "Email notification enabled only for modifications.";
inline constexpr std::string_view kSendingPlaintext = "Sending plaintext Email.";
inline constexpr std::string_view kSendingAttachment = "Sending encrypted Email attachment.";
// Said in place of the sending line by a pass that the end of the session stopped: no mail left.
inline constexpr std::string_view kEmailNotSentSessionEnded =
    "No Email sent: the session ended during this check.";

// A changed listed file of a file-contents database, one line each in this order.
inline constexpr std::string_view kFileName = "File name: ";
inline constexpr std::string_view kHasBeenChanged = " has been changed!";
inline constexpr std::string_view kFileType = "File type: ";
inline constexpr std::string_view kDigestWhenAdded = "Digest value when added: ";
inline constexpr std::string_view kDigestNow = "Digest value now: ";
inline constexpr std::string_view kSizeWhenAdded = "Size when added: ";
inline constexpr std::string_view kSizeNow = "Size now: ";
inline constexpr std::string_view kAttributesWhenAdded = "Attributes when added: ";
inline constexpr std::string_view kAttributesNow = "Attributes now: ";
inline constexpr std::string_view kCreationWhenAdded = "Creation time when added: ";
inline constexpr std::string_view kCreationNow = "Creation time now: ";
inline constexpr std::string_view kModificationWhenAdded = "Modification time when added: ";
inline constexpr std::string_view kModificationNow = "Modification time now: ";

// The automatic restore of a changed file.
inline constexpr std::string_view kAutoRestoreEnabled = "Auto restore enabled.";
inline constexpr std::string_view kAutoRestoreTurnedOff = "Auto restore turned off.";
inline constexpr std::string_view kSuccessfullyRestored = " successfully restored.";
inline constexpr std::string_view kCouldNotBeRestored = " could not be restored.";
inline constexpr std::string_view kChangedFileDeleted = "Changed file deleted.";
inline constexpr std::string_view kChangedFileMoved =
    "Changed file moved to 'Changed Files' folder.";

// The totals of a file-contents pass: a count, then its words (singular for exactly one, except
// in a background pass, which always takes the plural).
inline constexpr std::string_view kFilesChecked = " Files checked. ";
inline constexpr std::string_view kFileChecked = " File checked. ";
inline constexpr std::string_view kFilesUnchecked = " Files unchecked. ";
inline constexpr std::string_view kFileUnchecked = " File unchecked. ";
inline constexpr std::string_view kFilesChanged = " Files changed. ";
inline constexpr std::string_view kFileChanged = " File changed. ";
inline constexpr std::string_view kFilesUnchanged = " Files unchanged. ";
inline constexpr std::string_view kFileUnchanged = " File unchanged. ";

// The change lines of a directory-structure pass: the words, then the subject (escaped).
inline constexpr std::string_view kFileAddedLine = "File added:   ";
inline constexpr std::string_view kFileRemovedLine = "File removed:   ";
inline constexpr std::string_view kFileToRecycleLine = "File moved to Recycle Bin:   ";
inline constexpr std::string_view kDirectoryAddedLine = "Directory added:   ";
inline constexpr std::string_view kDirectoryRemovedLine = "Directory removed:   ";
inline constexpr std::string_view kDirectoryToRecycleLine = "Directory moved to Recycle Bin:   ";
inline constexpr std::string_view kStreamAddedLine = "Alternate Data Stream added:   ";
inline constexpr std::string_view kStreamRemovedLine = "Alternate Data Stream removed:   ";
inline constexpr std::string_view kFileCreatedToRecycleLine =
    "File created then moved to Recycle Bin between database checks:   ";
inline constexpr std::string_view kDirectoryCreatedToRecycleLine =
    "Directory created then moved to Recycle Bin between database checks:   ";
// Its totals: a count, then these words.
inline constexpr std::string_view kFilesAddedTotal = " Files Added.";
inline constexpr std::string_view kFilesRemovedTotal = " Files Removed.";
inline constexpr std::string_view kFilesToRecycleTotal = " Files moved to Recycle Bin.";
inline constexpr std::string_view kFilesCreatedToRecycleTotal =
    " Files created then moved to Recycle Bin between database checks.";
inline constexpr std::string_view kDirectoriesAddedTotal = " Directories Added.";
inline constexpr std::string_view kDirectoriesRemovedTotal = " Directories Removed.";
inline constexpr std::string_view kDirectoriesToRecycleTotal = " Directories moved to Recycle Bin.";
inline constexpr std::string_view kDirectoriesCreatedToRecycleTotal =
    " Directories created then moved to Recycle Bin between database checks.";
inline constexpr std::string_view kStreamsAddedTotal = " Alternate Data Streams added.";
inline constexpr std::string_view kStreamsRemovedTotal = " Alternate Data Streams removed.";

// A permissions change: the heading (kPermissionsFor + path + kHaveBeenChanged), then each block
// of entries: kAccount + account, kDomain + domain, kPermissionsLabel, one right word a line.
inline constexpr std::string_view kPermissionsFor = "The Permissions for ";
inline constexpr std::string_view kHaveBeenChanged = " have been changed!";
inline constexpr std::string_view kPreviousPermissions = "Previous Permissions: ";
inline constexpr std::string_view kNewPermissions = "New Permissions: ";
inline constexpr std::string_view kAccount = "Account: ";
inline constexpr std::string_view kDomain = "Domain: ";
inline constexpr std::string_view kPermissionsLabel = "Permissions: ";
// The totals of a permissions pass.
inline constexpr std::string_view kPermissionsChecked = " File Permissions checked. ";
inline constexpr std::string_view kPermissionsUnchecked = " File Permissions unchecked. ";
inline constexpr std::string_view kPermissionsChanged = " File Permissions changed. ";
inline constexpr std::string_view kPermissionUnchanged = " File Permissions unchanged. ";
inline constexpr std::string_view kPermissionsUnchanged = " Files Permissions unchanged. ";

// A registry change: its heading, then the key and the types and values (type names and escaped
// data).
inline constexpr std::string_view kChangedRegistryValue = "Changed Registry Value: ";
inline constexpr std::string_view kRemovedRegistrySubkey = "Removed Registry Subkey: ";
inline constexpr std::string_view kNewRegistrySubkey = "New Registry Subkey: ";
inline constexpr std::string_view kRegistryKey = "Key:  ";
inline constexpr std::string_view kRegistryType = "Type:  ";
inline constexpr std::string_view kRegistryOldType = "Old Type:  ";
inline constexpr std::string_view kRegistryNewType = "New Type:  ";
inline constexpr std::string_view kRegistryValue = "Value:  ";
inline constexpr std::string_view kRegistryOldValue = "Old Value:  ";
inline constexpr std::string_view kRegistryNewValue = "New Value:  ";
// The totals of a registry pass.
inline constexpr std::string_view kNewRegistrySubkeys = " New Registry Subkeys";
inline constexpr std::string_view kRemovedRegistrySubkeys = " Removed Registry Subkeys";
inline constexpr std::string_view kChangedRegistryValues = " Changed Registry Values";

// A services change: a changed service (kService + name + kHasBeenChanged) with its block as
// stored and as it is now, a new one or a removed one with one block. A block is the labels, each
// followed by its field as the record holds it (escaped).
inline constexpr std::string_view kService = "Service ";
inline constexpr std::string_view kServicePreviously = "Service Previously: ";
inline constexpr std::string_view kServiceNow = "Service now: ";
inline constexpr std::string_view kNewServiceDetected = "New Service detected! ";
inline constexpr std::string_view kServiceRemovedLine = "Service Removed! ";
inline constexpr std::string_view kServiceNameLabel = "Service Name: ";
inline constexpr std::string_view kDisplayNameLabel = "Display Name: ";
inline constexpr std::string_view kServiceTypeLabel = "Service Type: ";
inline constexpr std::string_view kStoredStateLabel = "Current Status: ";
inline constexpr std::string_view kLiveStateLabel = "Current status: ";
inline constexpr std::string_view kControlsAcceptedLabel = "Controls Accepted: ";
inline constexpr std::string_view kBinaryPathLabel = "Binary Path: ";
inline constexpr std::string_view kStartupTypeLabel = "Startup Type: ";
inline constexpr std::string_view kErrorControlLabel = "Error Control: ";
inline constexpr std::string_view kLogonAsLabel = "Logon As: ";
inline constexpr std::string_view kDescriptionLabel = "Description: ";
// The totals of a services pass (singular for exactly one).
inline constexpr std::string_view kServicesChecked = " Services Checked. ";
inline constexpr std::string_view kServiceChanged = " Service Changed. ";
inline constexpr std::string_view kServicesChanged = " Services Changed. ";
inline constexpr std::string_view kNewService = " New Service. ";
inline constexpr std::string_view kNewServices = " New Services. ";
inline constexpr std::string_view kRemovedService = " Removed Service. ";
inline constexpr std::string_view kRemovedServices = " Removed Services. ";

// A mail that could not be sent, said on a line of its own between entries: "Couldn't " + the
// verb + recipient (escaped), then ". " + kReason + cause on the same line.
inline constexpr std::string_view kMailFailureVerb = "mail the log to";

// How the viewer recognises lines, by their first or last characters. Lines read back from a
// log end in blanks where CR LF stood (three) or CR CR LF after an append to the kept log (four).
namespace starts {
inline constexpr std::string_view kDatabase = "Database";
inline constexpr std::string_view kNewService = "New Service detected!";
inline constexpr std::string_view kServiceRemoved = "Service Removed!";
inline constexpr std::string_view kCouldnt = "Coul";
inline constexpr std::string_view kCancelled = "[ CA";
inline constexpr std::string_view kNewRegistry = "New Registry";
inline constexpr std::string_view kRemovedRegistry = "Removed Registry";
inline constexpr std::string_view kChangedRegistry = "Changed Registry";
inline constexpr std::string_view kFileAdded = "File added";
inline constexpr std::string_view kDirectoryAdded = "Directory added";
inline constexpr std::string_view kStreamAdded = "Alternate Data Stream added";
inline constexpr std::string_view kStreamRemoved = "Alternate Data Stream removed";
inline constexpr std::string_view kFileRemoved = "File removed";
inline constexpr std::string_view kDirectoryRemoved = "Directory removed";
inline constexpr std::string_view kFileToRecycle = "File moved to Recycle";
inline constexpr std::string_view kDirectoryToRecycle = "Directory moved to Recycle";
inline constexpr std::string_view kFileCreatedToRecycle = "File created then moved to Recycle";
inline constexpr std::string_view kDirectoryCreatedToRecycle =
    "Directory created then moved to Recycle";
inline constexpr std::string_view kPermissions = "The Permi";
inline constexpr std::string_view kFileName = "File name";
inline constexpr std::string_view kDigestNow = "Digest value now";
inline constexpr std::string_view kSizeNow = "Size now";
inline constexpr std::string_view kAttributesNow = "Attributes now";
inline constexpr std::string_view kCreationNow = "Creation time now";
inline constexpr std::string_view kModificationNow = "Modification time now";
} // namespace starts

namespace ends {
inline constexpr std::string_view kHasBeenChanged = "as been changed!   ";
inline constexpr std::string_view kUncheckedAppended = "unchecked.    ";
inline constexpr std::string_view kUnchecked = " unchecked.   ";
inline constexpr std::string_view kChangedAppended = " changed.    ";
inline constexpr std::string_view kFilesChanged = "s changed.   ";
inline constexpr std::string_view kFileChanged = "e changed.   ";
} // namespace ends

} // namespace schedule::logwords
