#pragma once

#include "platform/ServiceSource.h"
#include "support/TempDir.h"

#include <string>
#include <string_view>

namespace testsupport {

// A small tree of unit folders below a temporary root, with one unit for each case the listing
// and the records must get right.
class UnitTree {
public:
    UnitTree();
    const std::string& root() const { return dir_.path(); }
    // root() + path, path starting with "/".
    std::string at(std::string_view path) const;
    void write(std::string_view path, std::string_view text) const;
    void link(std::string_view target, std::string_view linkPath) const;
    // Kernel lists that are not there: the unit tests read no modules.
    static platform::KernelModulePaths NoModules(const std::string& root);
    platform::KernelModulePaths noModules() const { return NoModules(root()); }

    static constexpr std::string_view kVendor = "/usr/lib/systemd/system";
    static constexpr std::string_view kAdmin = "/etc/systemd/system";
    static constexpr std::string_view kRuntime = "/run/systemd/system";

private:
    TempDir dir_;
};

} // namespace testsupport
