#pragma once

#include "platform/ServiceSource.h"
#include "services/ServiceChange.h"
#include "services/ServiceRecord.h"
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
#include <unordered_map>
#include <vector>

// The one comparison of a services database with the services listed now, which the standalone,
// component and scheduled checks all run.
namespace services {

// What a comparison shows beside its observer's report: each service as its record is built, and
// the counts as they change.
class ServiceCheckShow {
public:
    virtual ~ServiceCheckShow() = default;
    // checked: the services taken up so far, this one included.
    virtual void serviceTaken(const ServiceRecord& record, uint64_t checked) {
        static_cast<void>(record);
        static_cast<void>(checked);
    }
    virtual void counted(const frames::ChangeCounts& counts) { static_cast<void>(counts); }
};

// Shows the comparison in the window the frame hands over, if any: the last service whose
// configuration was read with its binary path, and the services checked, paced; the counts as
// they change.
class ProgressServiceShow : public ServiceCheckShow, public ui::WindowShow {
public:
    explicit ProgressServiceShow(ServiceShowIds ids) : ids_(ids) {}

    void serviceTaken(const ServiceRecord& record, uint64_t checked) override;
    void counted(const frames::ChangeCounts& counts) override;

private:
    ServiceShowIds ids_;
    ui::PumpPacer pacer_;
    std::string name_;
    std::string file_;
};

// The fields of the check window that show the completion once a check has run through, in a
// standalone check and a window pass alike.
extern const ui::Completion kCheckWindowCompletion;

class ServiceChecker : public store::Comparison<ServiceChange> {
public:
    // source is held by reference; show, if any, too.
    explicit ServiceChecker(platform::ServiceSource& source, ServiceCheckShow* show = nullptr);

    // Takes the plain copy over and reads its lines once, indexing them by name; returns their
    // count.
    int64_t prepare(store::OpenedDatabase& opened) override;
    // Lists the services (a listing that fails throws store::ListingFailed, before anything is
    // reported); each is changed when a stored line of its name holds another record and new when
    // none is stored. Then every stored line whose name was not listed is removed, in stored
    // order. Every stored line of a distinct name is taken up once (onStoredEntry): a listed
    // service finds it, or it is found removed.
    void compare(ui::CheckObserver<ServiceChange>& observer) override;

    const frames::ChangeCounts& counts() const { return counts_; }
    // The services taken up by the last compare.
    uint64_t checked() const { return checked_; }

private:
    void report(ui::CheckObserver<ServiceChange>& observer, ServiceChange change);

    platform::ServiceSource& source_;
    ServiceCheckShow* show_;
    std::vector<std::string> stored_;
    // The stored line of each name, escaped as the line holds it (views into stored_).
    std::unordered_map<std::string_view, size_t> byName_;
    frames::ChangeCounts counts_;
    uint64_t checked_ = 0;
};

} // namespace services
