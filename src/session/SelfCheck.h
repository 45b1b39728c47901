#pragma once

#include "crypto/Md5.h"

#include <functional>
#include <string>
#include <string_view>

namespace ui {
class SoundPlayer;
class StatusBar;
} // namespace ui

// The program's check of its own installation, once per run: the program file against the digest
// the installer left beside it, the help file against the digest built into the program, and the
// permissions of the install folder.
namespace session {

inline constexpr std::string_view kProgramCheckText = "Checking Application File Integrity...";
inline constexpr std::string_view kHelpCheckText = "Checking Help File Integrity...";

// The notices the self-check shows, each after the alarm sound.
enum class SelfCheckNotice {
    DigestFileMissing, // the program's digest file cannot be opened
    ProgramChanged,    // the program file differs from its digest
    HelpFileChanged,   // the help file differs from the built-in digest
};

// The result shown beside "Application File Integrity ": the frame's m_selfCheckResult.
enum SelfCheckResult : int { kProgramChanged = 0, kProgramIntact = 1, kProgramNotTested = 2 };

// The install folder's permissions, as the program-folder permissions check provides them. Empty
// functions leave the step out.
struct FolderPermissionSteps {
    // Whether the file system holding the folder keeps access control lists at all.
    std::function<bool(const std::string& folder)> keepsAcls;
    // Compares the folder with its record: 0 when no comparison could be made and the caller is to
    // offer recording the permissions, 1 when the check is over.
    std::function<int()> check;
    // Shows the folder's permissions and stores them as the record when the user confirms.
    std::function<void()> offerRecording;
};

struct SelfCheckContext {
    std::string installFolder;        // ends with "/"
    crypto::Md5Digest helpFileDigest; // the digest of the help file shipped with the program
    ui::SoundPlayer& sound;
    ui::StatusBar& status;
    std::function<void()> pump;                      // lets the window breathe while hashing
    std::function<void(SelfCheckNotice)> showNotice; // modal; returns once it is closed
    std::function<void()> showResult;                // redraws the result icon
    FolderPermissionSteps folderPermissions;
    int& selfCheckResult;  // SelfCheckResult
    int& noPersistentAcls; // set to 1 when the install folder's file system keeps no ACLs
};

// Runs the whole self-check. A program or help file that cannot be opened or read throws
// platform::FileError naming it, and the steps after it do not run; something other than a file
// in the help file's place is announced as a changed help file, and the check goes on.
void RunSelfCheck(const SelfCheckContext& context);

// The MD5 digest of a file read through the status bar's progress under text: the bar counts one
// step for every ten 64-byte blocks and is moved, with the pump, at most every pump interval.
crypto::Md5Digest DigestWithStatusProgress(const std::string& path, std::string_view text,
                                           ui::StatusBar& status,
                                           const std::function<void()>& pump);

} // namespace session
