#pragma once

#include "platform/ServiceSource.h"
#include "platform/UniqueFd.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// The unit files below a root, listed and read as `systemctl --root=ROOT list-unit-files` reads
// them: the unit folders in precedence order (the first that holds a name wins), masks (a link to
// /dev/null or an empty file), aliases and linked files, templates, drop-ins, and the .wants/ and
// .requires/ links that enable a unit (an .upholds/ link enables nothing to that tool, so it is a
// dependency only). Symlinks are followed inside the root only: an absolute target is read below
// it. No manager runs, so every unit is stopped. The folder list is the manager's whole search
// path, generator and transient folders included, so that generated units are listed as the tool
// lists them.
class UnitFileReader {
public:
    // Throws ServiceListingError when the root or a unit folder that exists cannot be read.
    explicit UnitFileReader(std::string root);
    ~UnitFileReader();

    // Every service unit that the folders name.
    std::vector<ServiceUnit> serviceUnits();
    // A unit's own dependency links (NAME.wants/, NAME.requires/, NAME.upholds/).
    void addLinksOf(ServiceUnit& unit) const;
    // A unit's drop-ins, in the order they apply, for its name and the file that defines it.
    std::vector<std::string> dropInsOf(const std::string& name,
                                       const std::string& fragmentPath) const;
    // The text of a configuration file named by its path as the root sees it. Throws
    // UnitFileUnreadable when it exists and cannot be read; nothing when it is not there.
    std::optional<std::string> readFile(const std::string& path);
    UnitFileTexts readUnitFiles(const ServiceUnit& unit);

private:
    struct Index;
    struct Resolved;
    Resolved resolve(const std::string& name);
    std::string stateOf(const std::string& name, const Resolved& resolved);

    std::string root_;
    UniqueFd rootFd_;
    std::unique_ptr<Index> index_;
    std::unordered_map<std::string, std::string> texts_; // files read while listing
};

} // namespace platform
