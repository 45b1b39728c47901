#pragma once

#include "frames/ReportWriter.h"
#include "schedule/ScheduledLogEntry.h"
#include "session/StoreContext.h"
#include "store/Comparison.h"
#include "store/OpenForWork.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A kind of database made for the tests of the frames: its stored database lists named values,
// and its comparison compares them with a list held in memory, so a frame can be driven through
// every path without a walk of the machine.
namespace testsupport {

class Installation;

using ListItems = std::vector<std::pair<std::string, std::string>>; // name, value

struct ListChange {
    std::string path; // the item's name
    std::string was;  // empty: the item was added
    std::string now;  // empty: the item was removed
};

// Takes up the recorded items in their order, then reports the items that are new, in the order
// of the list. Polls Cancel after taking an item up, as every checker does.
class ListComparison : public store::Comparison<ListChange> {
public:
    ListItems now;
    std::set<std::string> unreadable; // items that cannot be read now
    // Called as each item is taken up (a test presses Cancel from here).
    std::function<void(const std::string& name)> onItem;

    int64_t prepare(store::OpenedDatabase& opened) override;
    void compare(ui::CheckObserver<ListChange>& observer) override;

private:
    ListItems recorded_;
};

// The stored text of a list database.
std::string ListDatabaseText(const ListItems& items);
// Writes a list database at path and registers it, sealed, in the installation's index.
void MakeListDatabase(Installation& installation, const std::string& path, const ListItems& items);

// The kind's report record of a change, and its report format.
std::string ListReportRecord(const ListChange& change);
frames::ReportFormat<ListChange> ListReportFormat();
// The kind's log lines of a change.
void LogListChange(const ListChange& change, schedule::ScheduledLogEntry& entry);
// The item names a report, or a log, holds changes of, in its order.
std::vector<std::string> ReportedNames(const std::string& report);
std::vector<std::string> LoggedNames(const std::string& log);

} // namespace testsupport
