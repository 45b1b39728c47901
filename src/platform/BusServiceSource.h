#pragma once

#include "platform/ServiceSource.h"
#include "platform/UnitFileReader.h"

#include <chrono>
#include <memory>
#include <string>

namespace platform {

// The bus source: the service manager lists the units and says what runs, over the system bus
// (or the bus at address), with read-only calls that each end after the timeout. Nothing is ever
// started, stopped, frozen or reloaded. The configuration is still read from the unit's files,
// below root, and the unit's own dependency links from its folders.
class BusServiceSource : public ServiceSource {
public:
    BusServiceSource(std::string address, std::string root, KernelModulePaths modules,
                     std::chrono::milliseconds timeout = kServiceBusTimeout);
    ServiceListing list() override;
    UnitFileTexts readUnitFiles(const ServiceUnit& unit) override;

private:
    std::string address_;
    std::string root_;
    KernelModulePaths modules_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<UnitFileReader> unitFiles_;
};

// The object path of a unit on the manager's bus, encoded by the manager's own library.
std::string UnitObjectPath(std::string_view unitName);

} // namespace platform
