#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

// The controls of the progress windows that engines write to, by id.
namespace progress_ids {
inline constexpr int kCheckFile = 1051;     // the file being checked
inline constexpr int kFile = 1005;          // the file being added or removed
inline constexpr int kFilesLeft = 1114;     // "Remaining number of files to ..." value
inline constexpr int kDataLeft = 1115;      // "Remaining quantity of data to process:" value
inline constexpr int kFileCount = 1110;     // "Number of files to be added: " value
inline constexpr int kTotalSize = 1111;     // "Total size of files to be added: " value
inline constexpr int kStatus = 1228;        // the self-check's status line
inline constexpr int kPercent = 1004;       // the bar's percentage
inline constexpr int kBackupPercent = 1007; // the second bar's percentage

// The directory-structure windows (and their section of the complete-system windows).
inline constexpr int kScanDrive = 304;  // the mount point being walked
inline constexpr int kScanFile = 305;   // the file being walked
inline constexpr int kScanTotal = 306;  // files walked (checked or listed) so far
inline constexpr int kScanStatus = 307; // the phase the check or creation is in
inline constexpr int kFilesAdded = 308;
inline constexpr int kFilesRemoved = 309;
inline constexpr int kFoldersAdded = 310;
inline constexpr int kFoldersRemoved = 311;
inline constexpr int kFilesTrashed = 312;      // files moved to the trash
inline constexpr int kFoldersTrashed = 313;    // folders moved to the trash
inline constexpr int kFilesMadeTrashed = 1328; // files created then moved to the trash
inline constexpr int kFoldersMadeTrashed = 1329;
inline constexpr int kStreamsAdded = 1375; // at creation: the streams listed
inline constexpr int kStreamsRemoved = 1376;
// The directory section's bar in the complete-system creation and check windows, and its mark.
inline constexpr int kDirectoryCreationBar = 1006;
inline constexpr int kDirectoryCheckBar = 1005;
inline constexpr int kDirectoryMark = 1201;

// The registry windows.
inline constexpr int kRegistryRoot = 304;    // the root key being walked
inline constexpr int kRegistryKey = 305;     // the key path below it
inline constexpr int kRegistryRemoved = 306; // a check's removed records
inline constexpr int kRegistryStatus = 307;  // the large-value notice, "Verifying..."
inline constexpr int kRegistryAdded = 1330;
inline constexpr int kRegistryChanged = 1331;
inline constexpr int kRegistryTotal = 1332; // records compared so far
// The permissions check window (and its section): the changed count, in red.
inline constexpr int kChangedCount = 1330;

// The services windows.
inline constexpr int kServiceName = 304;   // the last service whose configuration was read
inline constexpr int kServiceFile = 305;   // its binary path
inline constexpr int kServiceTotal = 306;  // services listed, or checked, so far
inline constexpr int kServiceStatus = 307; // stays empty
inline constexpr int kServiceChanged = 1330;
inline constexpr int kServiceAdded = 1369;
inline constexpr int kServiceRemoved = 1370;
// The services section of the complete-system check window.
inline constexpr int kServiceSectionChanged = 1333;
// The labels of the complete-system check window's three head rows (kScanDrive, kScanFile,
// kScanTotal), which the registry and services sections name as their own.
inline constexpr int kCheckRowLabels[] = {1338, 1339, 1340};
inline constexpr const auto& kServiceSectionLabels = kCheckRowLabels; // name, file, total
inline constexpr int kServiceSectionBar = 1011;
inline constexpr int kServiceSectionMark = 1204;

// The complete-system check window: the file-contents section's changed files, and each
// section's bar (its percentage at the next id) and mark, in the order the components run.
inline constexpr int kFilesChanged = 1337;
inline constexpr int kFilesCheckBar = 1003;
inline constexpr int kPermissionsCheckBar = 1007;
inline constexpr int kRegistryCheckBar = 1009;
inline constexpr int kServicesCheckBar = 1011;
inline constexpr int kFilesMark = 1200;
inline constexpr int kPermissionsMark = 1202;
inline constexpr int kRegistryMark = 1203;
inline constexpr int kServicesMark = 1204;
// The registry section of the complete-system check window: its counts and status line.
inline constexpr int kRegistrySectionAdded = 1331;
inline constexpr int kRegistrySectionRemoved = 307;
inline constexpr int kRegistrySectionChanged = 1332;
inline constexpr int kRegistrySectionStatus = 1358;

// The complete-system creation window: each component's section, its mark and its bar (the
// percentage at the next id), and the texts of the sections that have no bar.
inline constexpr int kFilesCreationBar = 1003;
inline constexpr int kPermissionsCreationBar = 1008;
inline constexpr int kPermissionsDrive = 307;
inline constexpr int kPermissionsFile = 308;
inline constexpr int kPermissionsTotal = 309;
inline constexpr int kRegistryComponentKey = 310;
inline constexpr int kRegistryComponentSubkey = 311;
inline constexpr int kRegistryComponentTotal = 312;
inline constexpr int kRegistryComponentNotice = 313; // the large-value notice, in red
inline constexpr int kServicesComponentName = 314;
inline constexpr int kServicesComponentFile = 315;
inline constexpr int kServicesTotal = 316;
} // namespace progress_ids

// The default range and step every operation keeps.
inline constexpr int64_t kProgressLower = 0;
inline constexpr int64_t kProgressUpper = 65000;
inline constexpr int64_t kProgressStep = 10;

// The percentage a window shows for a position: (pos - lower) * 100 / (upper - lower), truncated,
// taken modulo 100 unless it is exactly 100 (a position past the end wraps round). An empty range
// shows 0.
inline int ProgressPercent(int64_t position, int64_t lower, int64_t upper) {
    if (upper == lower)
        return 0;
    const int64_t percent = (position - lower) * 100 / (upper - lower);
    return static_cast<int>(percent == 100 ? percent : percent % 100);
}

// What an engine sees of a progress window: texts by control id, the current file's icon, the bar
// (and the second bar of the remove window), the buttons, and a pump that lets the user interface
// breathe. The window changes only when the engine calls it.
class Progress {
public:
    virtual ~Progress() = default;

    virtual void setText(int controlId, const std::string& text) = 0;
    // Shows the icon of the file's type (found from its name; the file is never opened).
    virtual void setFileIcon(const std::string& path) = 0;
    // The self-check's verdict picture beside its status line.
    // Complete marks a finished creation or component.
    enum class StatusIcon { None, Intact, Changed, Complete };
    virtual void setStatusIcon(StatusIcon icon) = 0;
    // The same picture in the mark with this control id, for windows with one per section;
    // windows without it ignore it.
    virtual void setStatusIconAt(int controlId, StatusIcon icon) {
        static_cast<void>(controlId);
        static_cast<void>(icon);
    }

    virtual void setRange(int64_t lower, int64_t upper) = 0;
    virtual void setStep(int64_t step) = 0;
    // Each of these pumps first, then moves the bar and updates its percentage.
    virtual void setPosition(int64_t position) = 0;
    virtual void offsetPosition(int64_t delta) = 0;
    virtual void stepIt() = 0;
    // The second bar (removing: "Reconstructing backup files."); windows without one ignore it.
    virtual void setSecondaryPosition(int64_t position) = 0;
    virtual void offsetSecondaryPosition(int64_t delta) = 0;
    // Greys out the second bar, its percentage and its label, when there are no backup copies to
    // drop; windows without one ignore it.
    virtual void disableSecondaryBar() = 0;
    // The bar with this control id, in windows with more than two (its percentage is the next
    // id); each pumps first, as setPosition does. Windows without the bar ignore it.
    virtual void setBarPosition(int barId, int64_t position) {
        static_cast<void>(barId);
        static_cast<void>(position);
    }
    virtual void offsetBarPosition(int barId, int64_t delta) {
        static_cast<void>(barId);
        static_cast<void>(delta);
    }

    // Lets the window process input and repaint; cheap to call often (it works at most every
    // ~50 ms).
    virtual void pump() = 0;

    // Pumps, then reports whether Cancel (or Esc, or the self-check's OK) was pressed since the
    // last call: one press is reported once.
    virtual bool checkCancel() = 0;
    // Pumps, then reports whether Proceed was pressed since the last call.
    virtual bool checkProceed() = 0;

    virtual void enableOk(bool enabled) = 0;
    // The second button, whatever its window names it (Proceed, View Report, OK): enabled, it
    // takes the focus; checkProceed() and waitForAnswer() report it.
    virtual void enableProceed(bool enabled) = 0;
    // Cancel can be pressed (the window's Esc and close box still raise the flag); windows whose
    // Cancel is their OK use enableOk.
    virtual void enableCancel(bool enabled) { static_cast<void>(enabled); }
    // Waits in an event loop (not a busy loop) until the user answers: true for Proceed or OK,
    // false for Cancel.
    virtual bool waitForAnswer() = 0;

    // Takes the window down; the owner takes input again.
    virtual void finish() = 0;

    // Shows a window made hidden, as a frame opens one once it has wired it; a window on show
    // stays as it is.
    virtual void showProgress() {}
    // Where the window's Help button shows its topic; windows without Help ignore it.
    virtual void setHelpHandler(std::function<void(const std::string& topic)> openHelp) {
        static_cast<void>(openHelp);
    }
    // Runs as Cancel (or Esc, or the close box) is pressed, before the flag is raised; windows
    // whose Cancel stops no check ignore it.
    virtual void setCancelHook(std::function<void()> hook) { static_cast<void>(hook); }
};

// What the main window gives every window a frame opens for a check: Help shows the window's
// topic, and Cancel also clears the main window's database-integrity pane. Either may be empty.
struct WindowHooks {
    std::function<void(const std::string& topic)> openHelp;
    std::function<void()> clearIntegrityPane;
};

// The window a frame has just made, wired to the main window's hooks, then shown: no press can
// come before the window is wired.
inline void ShowWired(Progress& window, const WindowHooks& hooks) {
    window.setHelpHandler(hooks.openHelp);
    window.setCancelHook(hooks.clearIntegrityPane);
    window.showProgress();
}

} // namespace ui
