/*
 * Judges a password change by deriving keys from the entries and comparing the first with the key
 * in use. The verdict starts as ShowAgain and moves on only when a check allows it.
 */
#include "session/PasswordChangeEntry.h"

#include "ui/Prompter.h"

#include <algorithm>

namespace session {

PasswordChangeEntry::~PasswordChangeEntry() {
    crypto::ForgetKey(oldKey);
    crypto::ForgetKey(newKey);
}

void JudgePasswordChange(const crypto::FileKey& keyInUse, std::string_view current,
                         std::string_view newPassword, std::string_view confirmation,
                         ui::Prompter& prompter, PasswordChangeEntry& entry) {
    entry.verdict = PasswordChangeEntry::Verdict::ShowAgain;
    entry.oldKey = crypto::DeriveFileKey(current);
    entry.newKey = crypto::DeriveFileKey(newPassword);
    entry.emptyCurrent = !std::equal(entry.oldKey.begin(), entry.oldKey.end(), keyInUse.begin());
    if (entry.emptyCurrent) {
        // Does not return here, so a differing confirmation is still reported in the same round.
        prompter.error(std::string(kCurrentPasswordIncorrect));
    } else if (newPassword == current &&
               prompter.askYesNo(std::string(kSamePasswordQuestion)) == ui::Answer::Yes) {
        entry.verdict = PasswordChangeEntry::Verdict::KeepPassword;
    }
    // Also reached when the user answers other than Yes to keeping the same password; the change
    // then goes ahead if the confirmation matches. KeepPassword skips the confirmation.
    if (entry.verdict == PasswordChangeEntry::Verdict::ShowAgain) {
        entry.emptyNewAndConfirmation = newPassword != confirmation;
        if (entry.emptyNewAndConfirmation)
            prompter.error(std::string(kConfirmationDiffers));
        else if (!entry.emptyCurrent)
            entry.verdict = PasswordChangeEntry::Verdict::Change;
    }
    if (entry.verdict != PasswordChangeEntry::Verdict::Change) {
        crypto::ForgetKey(entry.oldKey);
        crypto::ForgetKey(entry.newKey);
    }
}

} // namespace session
