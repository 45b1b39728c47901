#pragma once

#include "platform/ServiceSource.h"
#include "platform/UnitFileReader.h"

#include <memory>
#include <string>

namespace platform {

// The file source: the unit folders below root and the kernel's modules.
class FileServiceSource : public ServiceSource {
public:
    FileServiceSource(std::string root, KernelModulePaths modules);
    ServiceListing list() override;
    UnitFileTexts readUnitFiles(const ServiceUnit& unit) override;

private:
    std::string root_;
    KernelModulePaths modules_;
    std::unique_ptr<UnitFileReader> unitFiles_;
};

} // namespace platform
