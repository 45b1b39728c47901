#pragma once

#include <cstddef>
#include <string_view>

// The words of the scheduled-checking log. Every pass writes its lines with these, and the log
// viewer picks a line's picture by the same words, so a line written and a line recognised can
// never drift apart. A kind that logs new lines adds its words here.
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
