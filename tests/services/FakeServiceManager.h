#pragma once

#include "support/TempDir.h"

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct sd_bus;

namespace testsupport {

// What the fake manager says of one unit.
struct FakeUnit {
    std::string unitFileState; // empty: no unit file (ListUnits only)
    std::string unitFilePath;  // as ListUnitFiles names it
    bool loaded = true;        // listed by ListUnits
    std::string loadState = "loaded";
    std::string activeState = "inactive";
    std::string freezerState = "running";
    std::string fragmentPath;
    std::vector<std::string> dropInPaths;
    std::vector<std::string> triggeredBy;
    bool canStop = false, canReload = false, canFreeze = false, defaultDependencies = false;
    bool refuseProperties = false; // GetAll answers with an error
};

// A private message bus (dbus-daemon, started from its arguments and stopped by its process id)
// on which a stand-in for the service manager serves the manager's list calls and the units'
// properties from fixture data. No systemd is needed.
class FakeServiceManager {
public:
    explicit FakeServiceManager(std::map<std::string, FakeUnit> units,
                                std::chrono::milliseconds answerDelay = {});
    ~FakeServiceManager();
    FakeServiceManager(const FakeServiceManager&) = delete;
    FakeServiceManager& operator=(const FakeServiceManager&) = delete;

    // The address of the private bus.
    const std::string& address() const { return address_; }
    // True when dbus-daemon is installed; the tests skip otherwise.
    static bool Available();

    const std::map<std::string, FakeUnit>& units() const { return units_; }
    std::chrono::milliseconds answerDelay() const { return answerDelay_; }

private:
    void serve();
    void stop();

    std::map<std::string, FakeUnit> units_;
    std::chrono::milliseconds answerDelay_;
    TempDir dir_;
    std::string address_;
    pid_t daemon_ = -1;
    sd_bus* bus_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

} // namespace testsupport
