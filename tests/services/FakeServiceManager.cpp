/*
 * Runs a private D-Bus daemon and answers on it as the systemd manager, from a map of made-up
 * units. The constructor writes the bus configuration, forks the daemon, waits for its ready line,
 * connects, registers the manager and unit objects, claims the well-known name and only then
 * starts the serving thread. That thread dispatches each request to the callbacks below, which
 * read the units map through the userdata pointer. Shutdown runs in reverse: the thread is joined,
 * the connection closed, then the daemon ended and reaped.
 */
#include "FakeServiceManager.h"

#include "support/FixtureTree.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace testsupport {
namespace {

// A full path, since execl does not search PATH; Available() tests the same file that the
// constructor starts.
constexpr const char* kDaemon = "/usr/bin/dbus-daemon";

// sd-bus reports failure as a negative errno, so the sign is turned before strerror: -13 reads
// "Permission denied". Zero and positive results pass.
void Must(int r, const char* what) {
    if (r < 0)
        throw std::runtime_error(std::string("fake service manager: ") + what + ": " +
                                 std::strerror(-r));
}

// A unit's object path as the manager's own library encodes it, and not as the source under test
// does: the fake answers there alone, so a source that encodes a name otherwise finds no unit.
std::string ObjectPathOf(const std::string& name) {
    // The library escapes characters that an object path may not hold, so "a.service" ends as
    // "/a_2eservice". The string it allocates belongs to the caller, hence the free after copying.
    char* path = nullptr;
    Must(sd_bus_path_encode("/org/freedesktop/systemd1/unit", name.c_str(), &path), "encode");
    std::string text(path);
    std::free(path);
    return text;
}

// Valid only for callbacks registered with the manager object as userdata; the unit properties get
// a map entry instead.
FakeServiceManager* Self(void* userdata) {
    return static_cast<FakeServiceManager*>(userdata);
}

// Sleeps on the serving thread, so while one list call is delayed no other request is answered.
// Property reads are not delayed.
void Delay(void* userdata) {
    std::this_thread::sleep_for(Self(userdata)->answerDelay());
}

int ListUnitFiles(sd_bus_message* call, void* userdata, sd_bus_error*) {
    Delay(userdata);
    sd_bus_message* reply = nullptr;
    Must(sd_bus_message_new_method_return(call, &reply), "reply");
    Must(sd_bus_message_open_container(reply, 'a', "(ss)"), "reply");
    // A unit with an empty unit file state is left out of this list, though it may still appear in
    // ListUnits if it is loaded.
    for (const auto& [name, unit] : Self(userdata)->units())
        if (!unit.unitFileState.empty())
            Must(sd_bus_message_append(reply, "(ss)", unit.unitFilePath.c_str(),
                                       unit.unitFileState.c_str()),
                 "reply");
    Must(sd_bus_message_close_container(reply), "reply");
    const int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// Builds one ten-field row for each loaded unit. Fields without a counterpart in the fake get
// fixed values, and the job path is "/" because an object path may not be empty.
int ListUnits(sd_bus_message* call, void* userdata, sd_bus_error*) {
    Delay(userdata);
    sd_bus_message* reply = nullptr;
    Must(sd_bus_message_new_method_return(call, &reply), "reply");
    Must(sd_bus_message_open_container(reply, 'a', "(ssssssouso)"), "reply");
    for (const auto& [name, unit] : Self(userdata)->units())
        if (unit.loaded)
            Must(sd_bus_message_append(reply, "(ssssssouso)", name.c_str(), "",
                                       unit.loadState.c_str(), unit.activeState.c_str(), "dead", "",
                                       ObjectPathOf(name).c_str(), 0u, "", "/"),
                 "reply");
    Must(sd_bus_message_close_container(reply), "reply");
    // With no bus given, the message goes out on the connection it was created for. The unref
    // drops this function's own reference, whether or not sending worked.
    const int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

// A unit object's data: its entry of the manager's map, name and unit.
using UnitEntry = std::pair<const std::string, FakeUnit>;

// One getter serves every unit property: sd-bus passes the property name, and the userdata is the
// map entry that the object lookup picked. The type appended must match the signature declared in
// kUnitVtable.
int GetProperty(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply,
                void* userdata, sd_bus_error* error) {
    const auto* entry = static_cast<const UnitEntry*>(userdata);
    const FakeUnit& unit = entry->second;
    // The negative result of sd_bus_error_set makes sd-bus send the error in place of a value, so
    // every property of such a unit fails to read.
    if (unit.refuseProperties)
        return sd_bus_error_set(error, "org.freedesktop.DBus.Error.AccessDenied", "refused");
    const std::string_view name = property;
    const auto text = [reply](const std::string& value) {
        return sd_bus_message_append(reply, "s", value.c_str());
    };
    // The bool is promoted to int when passed as a variadic argument, which is the width that type
    // "b" reads.
    const auto flag = [reply](bool value) { return sd_bus_message_append(reply, "b", value); };
    // The first failure is kept in r and stops further appends; the array is closed only if all
    // went well. An empty vector gives an empty array.
    const auto list = [reply](const std::vector<std::string>& values) {
        int r = sd_bus_message_open_container(reply, 'a', "s");
        for (const std::string& value : values)
            if (r >= 0)
                r = sd_bus_message_append(reply, "s", value.c_str());
        return r < 0 ? r : sd_bus_message_close_container(reply);
    };
    if (name == "Id")
        return text(entry->first);
    if (name == "Description")
        return text("from the manager");
    if (name == "LoadState")
        return text(unit.loadState);
    if (name == "ActiveState")
        return text(unit.activeState);
    if (name == "FreezerState")
        return text(unit.freezerState);
    if (name == "UnitFileState")
        return text(unit.unitFileState);
    if (name == "FragmentPath")
        return text(unit.fragmentPath);
    if (name == "CanStop")
        return flag(unit.canStop);
    if (name == "CanReload")
        return flag(unit.canReload);
    if (name == "CanFreeze")
        return flag(unit.canFreeze);
    if (name == "DefaultDependencies")
        return flag(unit.defaultDependencies);
    if (name == "DropInPaths")
        return list(unit.dropInPaths);
    if (name == "TriggeredBy")
        return list(unit.triggeredBy);
    // Reached by any name not handled above. It appends an unsigned 32-bit zero, so a new property
    // of another type needs its own branch.
    return sd_bus_message_append(reply, "u", 0u);
}

// The signatures here must agree with the containers that the two handlers open. The unprivileged
// flag spares callers sd-bus's own privilege check.
const sd_bus_vtable kManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ListUnitFiles", "", "a(ss)", ListUnitFiles, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("ListUnits", "", "a(ssssssouso)", ListUnits, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// The offset of 0 leaves the userdata as it is, so GetProperty receives the map entry's own
// address.
const sd_bus_vtable kUnitVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Id", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("Description", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("LoadState", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("ActiveState", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("FreezerState", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("CanStop", "b", GetProperty, 0, 0),
    SD_BUS_PROPERTY("CanReload", "b", GetProperty, 0, 0),
    SD_BUS_PROPERTY("CanFreeze", "b", GetProperty, 0, 0),
    SD_BUS_PROPERTY("DefaultDependencies", "b", GetProperty, 0, 0),
    SD_BUS_PROPERTY("UnitFileState", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("FragmentPath", "s", GetProperty, 0, 0),
    SD_BUS_PROPERTY("DropInPaths", "as", GetProperty, 0, 0),
    SD_BUS_PROPERTY("TriggeredBy", "as", GetProperty, 0, 0),
    SD_BUS_PROPERTY("JobTimeoutUSec", "u", GetProperty, 0, 0), // one the source passes over
    SD_BUS_VTABLE_END,
};

} // namespace

bool FakeServiceManager::Available() {
    return ::access(kDaemon, X_OK) == 0;
}

FakeServiceManager::FakeServiceManager(std::map<std::string, FakeUnit> units,
                                       std::chrono::milliseconds answerDelay)
    : units_(std::move(units)), answerDelay_(answerDelay) {
    const std::string socket = dir_.file("bus");
    address_ = "unix:path=" + socket;
    const std::string config = dir_.file("bus.conf");
    // The policy lets any connection own any name, without which the request for the systemd name
    // at the end of the constructor would be refused.
    WriteFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                      "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                      "busconfig.dtd\">\n<busconfig>\n  <type>custom</type>\n  <listen>" +
                          address_ +
                          "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n"
                          "  </policy>\n</busconfig>\n");
    // The daemon writes its address to this pipe once it listens: its socket file is there from
    // the bind on, before it takes connections, so the file alone is no sign that it is ready.
    int ready[2];
    // Close-on-exec keeps both original ends out of the daemon; it inherits just the write end
    // placed on descriptor 3.
    if (::pipe2(ready, O_CLOEXEC) != 0)
        throw std::runtime_error("fake service manager: pipe failed");
    daemon_ = ::fork();
    if (daemon_ == 0) {
        // It goes with the test, however the test ends, and holds none of its output pipes:
        // its complaints (it cannot raise its descriptor limit in a container) go to a log.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int log = ::open(dir_.file("daemon.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
        // As descriptor 3, without O_CLOEXEC: the daemon keeps it.
        if (ready[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(ready[1], 3);
        const std::string configArgument = "--config-file=" + config;
        ::execl(kDaemon, kDaemon, configArgument.c_str(), "--nofork", "--nopidfile",
                "--print-address=3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    // No child exists here, so closing the read end is all the cleanup there is.
    if (daemon_ < 0) {
        ::close(ready[0]);
        throw std::runtime_error("fake service manager: fork failed");
    }
    // The destructor does not run for a constructor that throws, so the handler below must itself
    // end the daemon and release the bus.
    try {
        // Its address and a line end, or the end of the pipe if it failed to start.
        char c = 0;
        // The end of the pipe can show only because the parent closed its own write end first;
        // otherwise a daemon that exits early would leave this read waiting forever.
        ssize_t got = 0;
        while ((got = ::read(ready[0], &c, 1)) > 0 && c != '\n') {
        }
        ::close(ready[0]);
        if (got <= 0)
            throw std::runtime_error("fake service manager: the bus daemon did not start (see " +
                                     dir_.file("daemon.log") + ")");

        sd_bus* bus = nullptr;
        Must(sd_bus_new(&bus), "new");
        // Stored before the first step that can fail, so that stop() finds it and releases it.
        bus_ = bus;
        Must(sd_bus_set_address(bus, address_.c_str()), "address");
        // Makes the connection introduce itself to the daemon with the Hello call, which it needs
        // before it can own a name.
        Must(sd_bus_set_bus_client(bus, 1), "client");
        Must(sd_bus_start(bus), "start");
        Must(sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/systemd1",
                                      "org.freedesktop.systemd1.Manager", kManagerVtable, this),
             "manager");
        // Covers every path below the prefix. The lookup encodes each unit's name and compares it
        // with the requested path; on a match it returns 1 and hands the entry to GetProperty as
        // userdata, and 0 means there is no such object. Map entries keep their address, so the
        // pointer holds while the entry exists.
        Must(sd_bus_add_fallback_vtable(
                 bus, nullptr, "/org/freedesktop/systemd1/unit", "org.freedesktop.systemd1.Unit",
                 kUnitVtable,
                 [](sd_bus*, const char* path, const char*, void* userdata, void** found,
                    sd_bus_error*) -> int {
                     auto* self = static_cast<FakeServiceManager*>(userdata);
                     for (auto& entry : self->units_)
                         if (ObjectPathOf(entry.first) == path) {
                             *found = &entry;
                             return 1;
                         }
                     return 0;
                 },
                 this),
             "units");
        // Claimed after the objects are registered, so whoever sees the name on the bus finds them
        // in place.
        Must(sd_bus_request_name(bus, "org.freedesktop.systemd1", 0), "name");
    } catch (...) {
        stop();
        throw;
    }
    // Started last: from here the connection is used by this thread alone until stop() has joined
    // it.
    server_ = std::thread([this] { serve(); });
}

// A positive result means something was processed, so it tries again at once; zero means idle, and
// it waits up to 50000 microseconds. Thus an idle loop notices stop_ within about 50 ms.
void FakeServiceManager::serve() {
    while (!stop_) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r > 0)
            continue;
        if (r < 0)
            break;
        sd_bus_wait(bus_, 50000);
    }
}

FakeServiceManager::~FakeServiceManager() {
    stop();
}

// Called by the destructor and by a failed constructor, and harmless when repeated, as each part
// is reset or checked. The thread is joined before the bus is released because it uses it, and the
// daemon outlives the flush so that pending replies can still leave.
void FakeServiceManager::stop() {
    stop_ = true;
    if (server_.joinable())
        server_.join();
    if (bus_)
        sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
    if (daemon_ > 0) {
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
    }
    // Keeps a second call from signalling a process id that has already been reaped.
    daemon_ = -1;
}

} // namespace testsupport
