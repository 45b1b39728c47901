#pragma once

#include "crypto/FileKey.h"
#include "crypto/StorePaths.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Prompter;
}

// Re-keys every stored file from the old key to the new one, all or nothing, as one prepared
// commit: each re-keyed file is first written beside its original, and only when all of them exist
// are they renamed into place, under the journal that the next start completes or rolls back.
namespace crypto {

// The files that go with each database of one kind, as the kind table lists them.
struct CompanionFiles {
    // The kind field of the records they go with.
    std::string indexLetter;
    // Each at the database path followed by the suffix, re-keyed in this order with the index
    // vector.
    std::vector<std::string> suffixes;
    // Those that a component of a complete system keeps beside the complete system's own path:
    // when the database path followed by one of them is missing, the path without its last
    // character (the component's letter) followed by it.
    std::vector<std::string> besideOwner;
    // The seal file that ties them to their database's commit (CompanionSealFile), at the
    // database path followed by this; empty: none is kept.
    std::string sealSuffix;
};

// A companion of the database at databasePath: the path followed by the suffix or, for a suffix
// kept beside the owner, the path without its last character followed by it when only that exists.
std::string CompanionPath(const std::string& databasePath, const CompanionFiles& files,
                          const std::string& suffix);

struct PasswordChangeSetup {
    InstallationPaths paths;
    // From the kind table: the companions of every kind that has them, and the letters that end
    // the names of saved reports.
    std::vector<CompanionFiles> companions;
    std::string savedReportLetters;
    // The name of the backup copy of a stored file (a database or a companion), if copies are
    // named at all; the database layer's naming rule with the current settings.
    std::function<std::optional<std::string>(const std::string& storedPath)> backupCopyName;
    // The Config1 text, with which older companion copies were named.
    std::string backupCharacter;
};

struct PasswordChangeUi {
    ui::Prompter* prompter = nullptr;
    // The status-bar progress: begun with a text and a count, stepped, ended.
    std::function<void(const std::string& text, int64_t count)> beginProgress;
    std::function<void()> stepProgress;
    std::function<void()> endProgress;
    // Lets the window repaint between files.
    std::function<void()> pump;
    // The "Select a report file." dialog; empty when cancelled.
    std::function<std::optional<std::string>()> pickReportFile;
    // Whether the plain text is a report of the kind its name's last letter (one of the saved
    // report letters) says.
    // When not given, LooksLikeReportText decides.
    std::function<bool(char letter, std::string_view plainText)> isReportOfKind;
    // Called before each stored file is re-keyed; an exception stops the change there.
    std::function<void(const std::string& storedPath)> beforeRekey;
};

struct PasswordChangeResult {
    // The new key is in effect: install it in the main frame.
    bool applied = false;
    // Some re-keyed files could not yet take their originals' place; the next start does it.
    bool pendingAtNextStart = false;
    // Files that should have been there but were not, in the order met.
    std::vector<std::string> skipped;
};

inline constexpr std::string_view kPasswordChangeProgressText =
    "Applying Password Change To All Relevant Files ...";
inline constexpr std::string_view kReportQuestion =
    "Do you have any Darirudizi reports that need to be re-encrypted with the new password?";
inline constexpr std::string_view kPasswordChangeDone = "Password change successfully completed.";

// A report of a kind whose report has no parser yet: any text that is not empty and holds no
// control characters other than tab, CR and LF.
bool LooksLikeReportText(std::string_view plainText);

// Runs the change. On an error before the re-keyed files are put in place, everything written is
// removed again and the error is rethrown: every stored file is still under the old key.
PasswordChangeResult ApplyPasswordChange(const FileKey& oldKey, const FileKey& newKey,
                                         const PasswordChangeSetup& setup,
                                         const PasswordChangeUi& ui);

} // namespace crypto
