#pragma once

#include "platform/Registry.h"
#include "registry/RegistryChange.h"
#include "registry/RegistryWalk.h"
#include "store/Comparison.h"
#include "store/StoredDatabase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The one comparison of a registry database with the settings store as it is now, which the
// standalone, component and scheduled checks all run: the walk that creation makes, each record
// held against the stored lines in step with it.
namespace registry {

class StoredRecordPaths;

// What a comparison shows beside its observer's report: the key in hand, the large-value notice,
// and the counts after every comparison. The standalone and window passes show them in CRegcheck,
// the component check in its section.
class RegistryCheckShow {
public:
    virtual ~RegistryCheckShow() = default;
    // state.rootName() and state.keyPath name the key about to be read.
    virtual void keyStarted(const RegistryWalkState& state) { static_cast<void>(state); }
    virtual void largeValue(bool shown) { static_cast<void>(shown); }
    // counts so far, and compared: every comparison, the repeated ones after a removal included.
    virtual void compared(const frames::ChangeCounts& counts, uint64_t compared) {
        static_cast<void>(counts);
        static_cast<void>(compared);
    }
    // The comparison ran to its end: the final counts and comparisons, shown whatever the pace.
    virtual void finished(const frames::ChangeCounts& counts, uint64_t compared) {
        static_cast<void>(counts);
        static_cast<void>(compared);
    }
};

class RegistryChecker : public store::Comparison<RegistryChange> {
public:
    // registry is held by reference; show, if any, too.
    explicit RegistryChecker(const platform::Registry& registry, RegistryCheckShow* show = nullptr);
    ~RegistryChecker() override;

    // Takes the plain copy over and counts its records; returns the count.
    int64_t prepare(store::OpenedDatabase& opened) override;
    // Live records are taken up (onItem) by their paths. A stored record before the live record's
    // own line is removed, one whose path is not found further on is added, a record of the same
    // path with another type or data changed; the stored records left after the last root are
    // removed too. A stored line to be reported that no creation wrote throws platform::FileError
    // (InvalidFile): the database is damaged.
    void compare(ui::CheckObserver<RegistryChange>& observer) override;

    // The counts of the changes the last compare reported.
    const frames::ChangeCounts& counts() const { return counts_; }
    // Comparisons made by the last compare, the repeated ones and the removals after the last root
    // included.
    uint64_t compared() const { return compared_; }

private:
    class Sink;
    friend class Sink;

    const platform::Registry& registry_;
    RegistryCheckShow* show_;
    std::optional<store::StoredDatabase> stored_;
    // The stored records' paths, found as they are counted.
    std::unique_ptr<StoredRecordPaths> paths_;
    int64_t records_ = 0;

    frames::ChangeCounts counts_;
    uint64_t compared_ = 0;
};

} // namespace registry
