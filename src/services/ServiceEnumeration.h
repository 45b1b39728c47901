#pragma once

#include "platform/ServiceSource.h"
#include "services/ServiceRecord.h"

#include <string>
#include <variant>
#include <vector>

// The one way every services engine lists the machine's services and builds their records, so
// that records built by any of them compare byte for byte.
namespace services {

// A service unit or a kernel module ("driver").
using ServiceEntry = std::variant<platform::ServiceUnit, platform::KernelModule>;

const std::string& EntryName(const ServiceEntry& entry);

// The source's units and modules, sorted bytewise by name. Throws platform::ServiceListingError:
// a listing that fails is never an empty machine.
std::vector<ServiceEntry> EnumerateServices(platform::ServiceSource& source);

// The same for a creation or a check: a listing that fails throws store::ListingFailed, which they
// tell as it stands.
std::vector<ServiceEntry> ListServicesToStore(platform::ServiceSource& source);

// The record of one entry; its configurationRead and binaryPath tell the creators and checks
// what to show.
ServiceRecord BuildServiceRecord(platform::ServiceSource& source, const ServiceEntry& entry);

} // namespace services
