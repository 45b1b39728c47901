#pragma once

#include "platform/ServiceSource.h"
#include "services/ServiceChange.h"
#include "services/ServiceRecord.h"
#include "store/Comparison.h"
#include "store/StoredDatabase.h"

#include "ui/PumpPacer.h"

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
    virtual void counted(const ServiceCounts& counts) { static_cast<void>(counts); }
    // A stored line was taken up: a listed service found it, or it was found removed. Every
    // stored line of a distinct name is taken up once, so a meter over the stored lines ends full.
    virtual void storedLineTaken() {}
};

// Shows the comparison in the window window() gives, if any: the last service whose configuration
// was read with its binary path, and the services checked, paced; the counts as they change.
class ProgressServiceShow : public ServiceCheckShow {
public:
    ProgressServiceShow(ServiceShowIds ids, std::function<ui::Progress*()> window)
        : ids_(ids), window_(std::move(window)) {}

    void serviceTaken(const ServiceRecord& record, uint64_t checked) override;
    void counted(const ServiceCounts& counts) override;

private:
    ServiceShowIds ids_;
    std::function<ui::Progress*()> window_;
    ui::PumpPacer pacer_;
    std::string name_;
    std::string file_;
};

// The texts of a services window once its report is stored.
void ShowServiceCheckComplete(ui::Progress& window, const ServiceShowIds& ids);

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
    // order.
    void compare(ui::CheckObserver<ServiceChange>& observer) override;

    const ServiceCounts& counts() const { return counts_; }

private:
    void report(ui::CheckObserver<ServiceChange>& observer, ServiceChange change);

    platform::ServiceSource& source_;
    ServiceCheckShow* show_;
    std::vector<std::string> stored_;
    // The stored line of each name, escaped as the line holds it (views into stored_).
    std::unordered_map<std::string_view, size_t> byName_;
    ServiceCounts counts_;
};

} // namespace services
