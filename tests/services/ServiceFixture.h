#pragma once

#include "UnitTree.h"
#include "platform/FileServiceSource.h"
#include "services/ServiceEnumeration.h"

#include <map>
#include <string>

namespace servicetest {

// A source over a unit tree whose listing can be made to fail.
class TreeSource : public platform::FileServiceSource {
public:
    explicit TreeSource(const testsupport::UnitTree& tree)
        : FileServiceSource(tree.root(), tree.noModules()) {}
    platform::ServiceListing list() override {
        if (failing)
            throw platform::ServiceListingError("Couldn't read the unit folders: refused");
        platform::ServiceListing listing = FileServiceSource::list();
        for (platform::ServiceUnit& unit : listing.units)
            if (const auto found = runtimes.find(unit.name); found != runtimes.end())
                unit.runtime = found->second;
        return listing;
    }
    bool failing = false;
    // What a manager says of some units, by name; the others are stopped.
    std::map<std::string, platform::ServiceRuntime> runtimes;
};

// The records of the source's services as a database holds them; fullRecords, if given, counts
// those whose configuration was read.
inline std::string ListedText(platform::ServiceSource& source, size_t* fullRecords = nullptr) {
    std::string text;
    size_t full = 0;
    for (const services::ServiceEntry& entry : services::EnumerateServices(source)) {
        const services::ServiceRecord record = services::BuildServiceRecord(source, entry);
        full += record.configurationRead ? 1 : 0;
        text += record.text() + "\r\n";
    }
    if (fullRecords)
        *fullRecords = full;
    return text;
}

} // namespace servicetest
