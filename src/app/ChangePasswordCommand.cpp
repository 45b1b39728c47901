/*
 * Changes the password of the open database when the list view's command asks for it. The dialog's
 * entries are judged against the key in use until they give a change or the command ends. The old
 * and new keys then go to crypto::ApplyPasswordChange, together with the installation folders, the
 * naming of backup copies and callbacks into the frame for progress, prompts and event pumping.
 * The frame's key is replaced only when that call reports the change applied, so an earlier exit
 * leaves the old key in force.
 */
#include "app/ChangePasswordCommand.h"

#include "app/CChangepassword.h"
#include "crypto/PasswordChange.h"
#include "filecontents/add/CFileadd.h"
#include "filecontents/check/FileChkReport.h"
#include "filecontents/list/CListview.h"
#include "session/ConfigValues.h"
#include "session/PasswordChangeEntry.h"
#include "session/PasswordChangeKinds.h"
#include "session/ShellCommands.h"
#include "store/DatabaseAccess.h"
#include "ui/CommandGuard.h"
#include "ui/PumpPacer.h"
#include "windows/CHelpWindow.h"
#include "windows/ShellHost.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

namespace app {

namespace {

using Verdict = session::PasswordChangeEntry::Verdict;

std::optional<std::string> PickReportFile(QWidget* owner) {
    CFileadd picker(owner, QString::fromLatin1(kReportPickerTitle));
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return std::nullopt;
    return picker.selectedFiles().front().toStdString();
}

// Shows the dialog until its entries are valid; false when the command ends with no change.
bool AskForPasswords(CChangepassword& dialog, const crypto::FileKey& keyInUse,
                     ui::Prompter& prompter, session::PasswordChangeEntry& entry) {
    // The same dialog object is shown on each round, so this loop clears only the fields the
    // judgement names. ShowAgain repeats the round; of the other verdicts only Change lets the
    // command go on.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        session::JudgePasswordChange(keyInUse, dialog.currentPassword(), dialog.newPassword(),
                                     dialog.confirmation(), prompter, entry);
        if (entry.verdict != Verdict::ShowAgain)
            return entry.verdict == Verdict::Change;
        if (entry.emptyCurrent)
            dialog.EmptyCurrentPassword();
        if (entry.emptyNewAndConfirmation)
            dialog.EmptyNewPasswordAndConfirmation();
    }
}

// Re-keys every stored file; true once the new key is in effect.
bool ApplyPasswordChange(ShellHost& frame, const session::PasswordChangeEntry& entry,
                         const ReportPicker& pickReport) {
    ui::Prompter& prompter = frame.prompter();
    const std::optional<crypto::InstallationPaths> folders =
        session::ReadInstallationFolders(prompter);
    if (!folders)
        return false;
    crypto::PasswordChangeSetup setup;
    setup.paths = *folders;
    session::FillPasswordChangeKinds(setup);
    const store::BackupCopySettings copies = store::ReadBackupCopySettings(frame.settings());
    // Holds its own copy of the settings, so every backup copy is named by the values read once
    // above, even if the stored settings change while events are pumped.
    setup.backupCopyName = [copies](const std::string& storedPath) {
        return store::BackupCopyName(storedPath, copies);
    };
    setup.backupCharacter = copies.character;

    // Declared outside the callback because ui.pump keeps a reference to it: one pacer has to
    // serve, and outlive, the whole re-keying.
    ui::PumpPacer pacer;
    crypto::PasswordChangeUi ui;
    ui.prompter = &prompter;
    ui.beginProgress = [&frame](const std::string& text, int64_t count) {
        // The frame is given an int, so a larger count is capped: 3,000,000,000 goes in as
        // 2,147,483,647 instead of wrapping to a negative number.
        frame.BeginStatusProgress(text, static_cast<int>(std::min<int64_t>(count, INT_MAX)));
    };
    ui.stepProgress = [&frame] { frame.StepStatusProgress(); };
    ui.endProgress = [&frame] { frame.EndStatusProgress("Ready"); };
    // Other commands stay refused meanwhile: the command that runs this holds the operation guard.
    ui.pump = [&pacer] { pacer.pumpIfDue([] { QCoreApplication::processEvents(); }); };
    ui.pickReportFile =
        pickReport ? pickReport : [&frame] { return PickReportFile(&frame.ownerWindow()); };
    ui.isReportOfKind = IsReportOfKind;

    // Set only from the call's own result: if the call throws, this stays false and the caller
    // keeps the old key.
    bool applied = false;
    ui::RunReportingErrors(prompter, [&] {
        applied = crypto::ApplyPasswordChange(entry.oldKey, entry.newKey, setup, ui).applied;
    });
    return applied;
}

} // namespace

bool IsReportOfKind(char letter, std::string_view plainText) {
    // An empty text is refused for this letter before the parser is asked.
    if (letter == 'F')
        return !plainText.empty() && filecontents::ParseFileChkReport(plainText).has_value();
    return crypto::LooksLikeReportText(plainText);
}

void OnChangePassword(CListview& view, const ReportPicker& pickReport) {
    ShellHost& frame = view.frame();
    MainFrameState& state = frame.state();
    CChangepassword dialog(
        [&frame](const std::string& topic) {
            OpenHelpTopic(&frame.ownerWindow(), topic, frame.prompter());
        },
        &frame.ownerWindow());
    // Zeroes both keys however the command ends.
    session::PasswordChangeEntry entry;
    const bool valid = AskForPasswords(dialog, state.m_fileKey, frame.prompter(), entry);
    // Comes before the test of valid, so a cancelled dialog is scrubbed as well as an accepted
    // one.
    dialog.Scrub();
    if (!valid)
        return;
    // Appends that arrive while the files are re-keyed wait until the key in force is settled.
    const session::StoredAppends::Hold appendsWait(state.m_storedAppends);
    // The key is assigned while appendsWait is still in scope, so the hold ends only after the key
    // has been replaced or kept.
    if (ApplyPasswordChange(frame, entry, pickReport))
        state.m_fileKey = entry.newKey;
}

void RegisterPasswordCommands(ListviewCommandTable& table) {
    table.registerCommand(shell::cmd::kChangePassword,
                          {[](CListview& view) { OnChangePassword(view); }});
}

} // namespace app
