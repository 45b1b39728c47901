#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The services of the machine: systemd's service units and the kernel's modules, as one listing.
// Two sources stand behind the one interface: the service manager over the system bus while
// systemd runs, and the unit folders on the disk otherwise. Both read a unit's configuration from
// its files, so the same configuration gives the same text whichever source listed it.
namespace platform {

// What the service manager says of a unit while it runs. Absent when no manager runs: a unit
// read from the disk alone is stopped.
struct ServiceRuntime {
    // active, reloading, refreshing, inactive, failed, activating, deactivating, maintenance
    std::string activeState;
    // running, frozen, freezing, thawing, frozen-by-parent, freezing-by-parent
    std::string freezerState;
    bool canStop = false;
    bool canReload = false;
    bool canFreeze = false;
    bool defaultDependencies = false; // stopped at shutdown
};

struct ServiceUnit {
    std::string name;          // as listed, e.g. "ssh.service"; an alias keeps its own name
    std::string unitFileState; // as `list-unit-files` words it: enabled, static, masked, alias, ...
    // loaded, masked, not-found, error or bad-setting, as the manager words it.
    std::string loadState;
    // The files of its configuration, in the order they apply: the fragment (empty when there is
    // none), then the drop-ins.
    std::string fragmentPath;
    std::vector<std::string> dropInPaths;
    // Names linked from its own NAME.wants/, NAME.requires/ and NAME.upholds/ folders.
    std::vector<std::string> wantsLinks;
    std::vector<std::string> requiresLinks;
    std::vector<std::string> upholdsLinks;
    // The timers, sockets and paths that start it.
    std::vector<std::string> triggeredBy;
    std::optional<ServiceRuntime> runtime;
};

// The text of a unit's configuration files, read whole.
struct UnitFileTexts {
    // Empty when the unit has no fragment file (masked, or loaded from nothing).
    std::optional<std::string> fragment;
    std::vector<std::string> dropIns; // in the order they apply
};

enum class ModuleState { Live, Loading, Unloading, BuiltIn };

struct KernelModule {
    std::string name; // as the kernel names it ('_', never '-')
    ModuleState state = ModuleState::Live;
    long refcount = 0;    // 0 for a built-in module
    std::string filePath; // the module file, from modules.dep; empty when built in or unknown
    bool underFileSystems = false; // its file lies under kernel/fs/
    bool loadedAtStart = false;    // named in a modules-load.d folder or /etc/modules
};

struct ServiceListing {
    std::vector<ServiceUnit> units;
    std::vector<KernelModule> modules;
};

// The listing could not be made: the bus did not answer while systemd runs, or the unit folders
// could not be read. Never to be taken for an empty machine.
class ServiceListingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A configuration file that exists but cannot be read.
class UnitFileUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServiceSource {
public:
    virtual ~ServiceSource() = default;
    // Every service unit and kernel module, in no particular order. Throws ServiceListingError.
    virtual ServiceListing list() = 0;
    // The unit's configuration files as they stand on the disk. Throws UnitFileUnreadable when
    // one of them exists and cannot be read.
    virtual UnitFileTexts readUnitFiles(const ServiceUnit& unit) = 0;
};

// Where the kernel's module lists are read from; tests point these at fixtures.
struct KernelModulePaths {
    std::string procModules = "/proc/modules";
    // The folder of modules.builtin and modules.dep; empty for the running kernel's.
    std::string modulesFolder;
    // The root below which /etc/modules and the modules-load.d folders are read.
    std::string configRoot = "/";
};

// The source to use: the manager over the system bus when systemd runs and the root is "/",
// else the unit folders below the root.
std::unique_ptr<ServiceSource> MakeServiceSource(const std::string& root = "/",
                                                 const KernelModulePaths& modules = {});

// How long one call on the bus may take before the listing fails.
inline constexpr std::chrono::seconds kServiceBusTimeout{5};

} // namespace platform
