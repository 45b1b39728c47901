#pragma once

#include "permissions/PermissionsChange.h"
#include "platform/MountTable.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledLogEntry.h"
#include "store/Comparison.h"
#include "store/StoredDatabase.h"
#include "ui/Completion.h"
#include "ui/PumpPacer.h"
#include "ui/WindowShow.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one comparison of a permissions database with the machine as it is now: each stored line's
// entries against the entries of its path read again through the record builder. The standalone,
// component and scheduled checks all run it.
namespace permissions {

// The log's block of a change: the path, then each recorded and each current entry in words.
void LogPermissionsChange(const PermissionsChange& change, schedule::ScheduledLogEntry& entry);

struct PermissionsCounts {
    int64_t checked = 0;  // lines read, the one a cancel interrupted included
    int64_t examined = 0; // lines whose path was examined
    int64_t changed = 0;
};

// The totals of a scheduled pass, a line each.
std::vector<std::string> PermissionsLogTotals(const PermissionsCounts& counts);

// What a comparison tells its window beside the changes: the drive of the path in hand and the
// counts, and the counts again once it has run through.
class PermissionsCheckWatcher {
public:
    virtual ~PermissionsCheckWatcher() = default;
    virtual void driveShown(const std::string& mountPoint) = 0;
    virtual void counted(const PermissionsCounts& counts) = 0;
    virtual void finished(const PermissionsCounts& counts) = 0;
};

// The check window's caption, followed by the database's path.
inline constexpr std::string_view kCheckTitle = "Checking All Files In Permissions Database: ";

// The end of a check that ran through: its completion in the drive, file and count lines, and the
// status line emptied, in a standalone check and a window pass alike.
extern const ui::Completion kCheckWindowCompletion;

// Shows a check in the window the frame hands over (none in a background pass): the drive, the
// files examined and the changed count, the counts at the pace of the window's pumps and in full
// at the end.
class PermissionsCheckShow : public PermissionsCheckWatcher, public ui::WindowShow {
public:
    void driveShown(const std::string& mountPoint) override;
    void counted(const PermissionsCounts& counts) override;
    void finished(const PermissionsCounts& counts) override;

private:
    void showCounts();

    ui::PumpPacer pacer_;
    PermissionsCounts counts_;
    int64_t shownChanged_ = -1;
};

// The window of a check that has just opened: the counts at "0".
void ShowPermissionsCheckStart(ui::Progress& window);

class PermissionsComparison : public store::Comparison<PermissionsChange> {
public:
    // mounts: what "Scanning Drive:" is looked up in; held by reference, as is the watcher.
    explicit PermissionsComparison(const platform::MountTable& mounts,
                                   PermissionsCheckWatcher* watcher = nullptr);
    ~PermissionsComparison() override;

    // Takes the stored database over and returns the number of its lines.
    int64_t prepare(store::OpenedDatabase& opened) override;
    void compare(ui::CheckObserver<PermissionsChange>& observer) override;

    // The counts of the last compare.
    const PermissionsCounts& counts() const { return counts_; }

private:
    const platform::MountTable& mounts_;
    PermissionsCheckWatcher* watcher_;
    std::optional<store::StoredDatabase> database_;
    int64_t lines_ = 0;
    PermissionsCounts counts_;
};

// How a logging pass writes a permissions check: each change's block, then the four totals.
schedule::LogFormat<PermissionsChange, PermissionsComparison> PermissionsLogFormat();

} // namespace permissions
