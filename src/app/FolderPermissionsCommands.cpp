#include "app/FolderPermissionsCommands.h"

#include "app/CMainFrame.h"
#include "app/CPermissions.h"
#include "app/CPermissionschanged.h"
#include "platform/RecordText.h"
#include "session/FolderPermissions.h"
#include "windows/CHelpWindow.h"

namespace folderpermissions {

namespace {

using session::FolderComparison;

std::function<void(QWidget*)> HelpOpener(CMainFrame& frame) {
    return [&frame](QWidget* owner) { OpenHelpTopic(owner, "permissions.html", frame.prompter()); };
}

// Runs a use of the folder's permissions for one operation of the frame.
template <typename Use> auto WithFolderPermissions(CMainFrame& frame, Use&& use) {
    const session::StoreContext store = frame.store();
    session::FolderPermissions permissions(store, frame.state().m_logIv);
    return use(permissions);
}

// Keeps what a comparison read in the frame, and shows the change window when it compared: at
// start-up only for a change, on command whatever it found.
enum class Show { WhenChanged, Always };
void ShowComparison(CMainFrame& frame, const FolderComparison& comparison,
                    const std::string& currentText, Show show) {
    MainFrameState& state = frame.state();
    state.m_folderRights = currentText;
    if (comparison.outcome != FolderComparison::Outcome::Compared)
        return;
    std::string_view previous = comparison.previousText;
    previous.remove_suffix(1); // the LF the comparison added after the last line
    state.m_folderRightsLines.clear();
    for (const std::string_view line : platform::SplitLines(previous))
        state.m_folderRightsLines.emplace_back(line);
    state.m_folderRightsLineCount = static_cast<int>(state.m_folderRightsLines.size());
    if (show == Show::WhenChanged && comparison.headline.empty())
        return;

    std::vector<session::PermissionRow> now;
    for (const platform::AclEntry& entry : comparison.now)
        now.push_back(session::RowOf(entry));
    CPermissionschanged window(comparison.headline, now, comparison.previousRows, HelpOpener(frame),
                               &frame);
    window.exec();
}

} // namespace

int CheckFolderPermissions(CMainFrame& frame) {
    return WithFolderPermissions(frame, [&](session::FolderPermissions& permissions) {
        const FolderComparison comparison = permissions.startupCheck();
        ShowComparison(frame, comparison, permissions.currentText(), Show::WhenChanged);
        // A damaged record is as good as none: the caller offers to record the folder anew.
        return comparison.outcome == FolderComparison::Outcome::NoRecord ||
                       comparison.outcome == FolderComparison::Outcome::Damaged
                   ? 0
                   : 1;
    });
}

void OfferFolderPermissions(CMainFrame& frame) {
    WithFolderPermissions(frame, [&](session::FolderPermissions& permissions) {
        CPermissions window(permissions, HelpOpener(frame), &frame);
        const bool ok = window.exec() == QDialog::Accepted;
        // A window that could not read the folder leaves the frame's text and the record as they
        // were: it has nothing it could record.
        if (!window.folderRights())
            return;
        frame.state().m_folderRights = *window.folderRights();
        if (ok)
            permissions.store(frame.state().m_folderRights);
    });
}

void OnFolderPermissions(CMainFrame& frame) {
    const bool keeps = WithFolderPermissions(frame, [](session::FolderPermissions& permissions) {
        return permissions.volumeKeepsPermissions();
    });
    if (keeps)
        OfferFolderPermissions(frame);
}

void OnCheckFolderPermissions(CMainFrame& frame) {
    const bool damaged = WithFolderPermissions(frame, [&](session::FolderPermissions& permissions) {
        const FolderComparison comparison = permissions.checkCommand();
        ShowComparison(frame, comparison, permissions.currentText(), Show::Always);
        return comparison.outcome == FolderComparison::Outcome::Damaged;
    });
    // The message that named the record said what follows: the window whose OK records anew.
    if (damaged)
        OfferFolderPermissions(frame);
}

void RegisterFolderPermissionsCommands(CMainFrame& frame,
                                       ViewCommandTable<CListview>& listviewCommands) {
    listviewCommands.registerCommand(shell::cmd::kFolderPermissions,
                                     {[&frame](CListview&) { OnFolderPermissions(frame); }});
    frame.SetCommandHandler(shell::cmd::kCheckFolderPermissions,
                            [&frame] { OnCheckFolderPermissions(frame); });
}

} // namespace folderpermissions
