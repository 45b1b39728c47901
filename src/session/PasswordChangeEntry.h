#pragma once

#include "crypto/FileKey.h"

#include <string>
#include <string_view>

namespace ui {
class Prompter;
}

// What the password-change dialog's three entries amount to, judged as the dialog closes with OK.
namespace session {

inline constexpr std::string_view kCurrentPasswordIncorrect = "The current password is incorrect!";
inline constexpr std::string_view kSamePasswordQuestion =
    "The current password and the new password are the same.\nDo you want to retain your "
    "current password?";
inline constexpr std::string_view kConfirmationDiffers =
    "The new password and the confirmation of the new password are not the same!";

struct PasswordChangeEntry {
    enum class Verdict {
        ShowAgain,    // a message was shown; the dialog comes back with the fields named emptied
        KeepPassword, // the user keeps the current password: nothing changes
        Change,       // the keys below are those of the change
    };
    Verdict verdict = Verdict::ShowAgain;
    bool emptyCurrent = false;
    bool emptyNewAndConfirmation = false;
    crypto::FileKey oldKey{};
    crypto::FileKey newKey{};

    PasswordChangeEntry() = default;
    PasswordChangeEntry(const PasswordChangeEntry&) = delete;
    PasswordChangeEntry& operator=(const PasswordChangeEntry&) = delete;
    ~PasswordChangeEntry();
};

// The current password must give the key in use; a new password equal to it is confirmed as a
// change or kept; the confirmation must equal the new password. A wrong current password and a
// differing confirmation are both said, in that order. Keys that are not handed on are zeroed.
void JudgePasswordChange(const crypto::FileKey& keyInUse, std::string_view current,
                         std::string_view newPassword, std::string_view confirmation,
                         ui::Prompter& prompter, PasswordChangeEntry& entry);

} // namespace session
