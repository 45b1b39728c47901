#include "platform/FileServiceSource.h"

#include "platform/KernelModules.h"

namespace platform {

FileServiceSource::FileServiceSource(std::string root, KernelModulePaths modules)
    : root_(std::move(root)), modules_(std::move(modules)) {}

ServiceListing FileServiceSource::list() {
    folders_ = std::make_unique<UnitFolders>(root_);
    ServiceListing listing;
    listing.units = folders_->serviceUnits();
    listing.modules = ListKernelModules(modules_);
    return listing;
}

UnitFileTexts FileServiceSource::readUnitFiles(const ServiceUnit& unit) {
    if (!folders_)
        folders_ = std::make_unique<UnitFolders>(root_);
    return folders_->readUnitFiles(unit);
}

} // namespace platform
