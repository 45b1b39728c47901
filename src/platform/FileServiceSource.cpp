/*
 * Joins the service units found below a root with the kernel's modules in one listing, and keeps
 * the listing's UnitFileReader for later reads of unit texts.
 */
#include "platform/FileServiceSource.h"

#include "platform/KernelModules.h"

namespace platform {

FileServiceSource::FileServiceSource(std::string root, KernelModulePaths modules)
    : root_(std::move(root)), modules_(std::move(modules)) {}

ServiceListing FileServiceSource::list() {
    unitFiles_ = std::make_unique<UnitFileReader>(root_);
    ServiceListing listing;
    listing.units = unitFiles_->serviceUnits();
    listing.modules = ListKernelModules(modules_);
    return listing;
}

UnitFileTexts FileServiceSource::readUnitFiles(const ServiceUnit& unit) {
    // Lets a caller read unit files without calling list() first.
    if (!unitFiles_)
        unitFiles_ = std::make_unique<UnitFileReader>(root_);
    return unitFiles_->readUnitFiles(unit);
}

} // namespace platform
