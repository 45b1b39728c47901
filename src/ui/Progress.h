#pragma once

#include <cstdint>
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
    enum class StatusIcon { None, Intact, Changed };
    virtual void setStatusIcon(StatusIcon icon) = 0;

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

    // Lets the window process input and repaint; cheap to call often (it works at most every
    // ~50 ms).
    virtual void pump() = 0;

    // Pumps, then reports whether Cancel (or Esc, or the self-check's OK) was pressed since the
    // last call: one press is reported once.
    virtual bool checkCancel() = 0;
    // Pumps, then reports whether Proceed was pressed since the last call.
    virtual bool checkProceed() = 0;

    virtual void enableOk(bool enabled) = 0;
    virtual void enableProceed(bool enabled) = 0;
    // Waits in an event loop (not a busy loop) until the user answers: true for Proceed or OK,
    // false for Cancel.
    virtual bool waitForAnswer() = 0;

    // Takes the window down; the owner takes input again.
    virtual void finish() = 0;
};

} // namespace ui
