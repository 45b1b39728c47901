#pragma once

#include "dirstructure/DirectoryChange.h"
#include "dirstructure/DirectoryCheckShow.h"
#include "dirstructure/DirectoryComparison.h"
#include "schedule/ComparisonPass.h"
#include "schedule/ScheduledLogEntry.h"

#include <string>
#include <vector>

// A directory-structure check as the scheduled log writes it: an empty line, one line a change,
// then the ten counts.
namespace dirstructure {

// The code's text ("File added:   " and the like), then the subject escaped.
std::string DirectoryLogLine(const DirectoryChangeRecord& change);
// The ten total lines, each a count and its label.
std::vector<std::string> DirectoryLogTotals(const DirectoryCounts& counts);

// The directory-structure kind of a logging pass: its comparison run through the adapter every
// kind's pass shares, shown in the check window when there is one. The change lines are held
// until the comparison ends: Cancel leaves none of them and no totals in the entry, only the
// frame's mark; the end of the session keeps what was found, without totals.
class LoggedDirectoryPass : public schedule::PassKind {
public:
    struct Setup {
        const session::StoreContext& store;
        session::Settings& settings;        // naming the lists' backup copies
        const platform::MountTable& mounts; // the machine as it is now
        const platform::RecycleBin& bin;
        bool fatAdjustment = false;
        schedule::PassShow& show;
    };
    explicit LoggedDirectoryPass(Setup setup);

    session::Kind kind() const override { return session::Kind::DirectoryStructure; }
    store::Companions companions(const std::string& path) override {
        return pass_.companions(path);
    }
    int64_t prepare(schedule::PassDatabase& database) override { return pass_.prepare(database); }
    schedule::KindOutcome check(schedule::ScheduledLogEntry& entry) override {
        return pass_.check(entry);
    }

private:
    DirectoryCheckShow watcher_;
    DirectoryComparison comparison_;
    schedule::ComparisonPass<DirectoryChangeRecord> pass_;
};

} // namespace dirstructure
